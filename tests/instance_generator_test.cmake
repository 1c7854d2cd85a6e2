# Tests of pendrox-instance, one case per CTest test:
#   cmake -DGENERATOR=<pendrox-instance> -DSOURCE_DIR=<repo> -DWORK_DIR=<scratch> -DCASE=<case>
#         -P instance_generator_test.cmake
#
# data/benchmarkinput.ttp is made by this command, which the case regenerates_shipped_instance
# runs and compares byte for byte with the shipped file:
#   pendrox-instance --events 800 --rooms 20 --features 10 --students 400 --attendance 24
#                    --feature-density 50 --seed 1 data/benchmarkinput.ttp
set(SHIPPED_SETTINGS --events 800 --rooms 20 --features 10 --students 400 --attendance 24
                     --feature-density 50 --seed 1)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

# Runs the generator with the given arguments; sets STATUS, OUTPUT (standard output and error
# together), STDOUT and STDERR in the caller.
function(run_generator)
  execute_process(COMMAND "${GENERATOR}" ${ARGN} RESULT_VARIABLE status
                  OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  set(STATUS "${status}" PARENT_SCOPE)
  set(OUTPUT "${stdout}${stderr}" PARENT_SCOPE)
  set(STDOUT "${stdout}" PARENT_SCOPE)
  set(STDERR "${stderr}" PARENT_SCOPE)
endfunction()

set(USAGE "usage: pendrox-instance [--events N] [--rooms N] [--features N] [--students N]
                        [--attendance N] [--feature-density PERCENT] [--seed N] FILE
       pendrox-instance --check FILE
")

# A command-line error: status 2, nothing on standard output, and on standard error the line
# "Error - " with the problem, then the usage.
function(expect_usage_error name problem)
  run_generator(${ARGN})
  if(NOT STATUS STREQUAL "2" OR NOT STDOUT STREQUAL "" OR NOT STDERR STREQUAL
                                                             "Error - ${problem}\n${USAGE}")
    message(FATAL_ERROR "case ${name}: expected status 2 and on standard error only "
                        "'Error - ${problem}' and the usage, got status ${STATUS}, standard "
                        "output:\n${STDOUT}\nstandard error:\n${STDERR}")
  endif()
endfunction()

# Runs the generator and fails unless it ends with the given status and output matching pattern.
function(expect_run name expected_status pattern)
  run_generator(${ARGN})
  if(NOT STATUS STREQUAL expected_status OR NOT OUTPUT MATCHES "${pattern}")
    message(FATAL_ERROR "case ${name}: expected status ${expected_status} and output matching "
                        "'${pattern}', got status ${STATUS} and output:\n${OUTPUT}")
  endif()
endfunction()

# pendrox-instance --check FILE: status 0, exactly the expected profile, nothing on standard error.
function(expect_profile file expected)
  run_generator(--check "${file}")
  if(NOT STATUS STREQUAL "0" OR NOT STDOUT STREQUAL expected OR NOT STDERR STREQUAL "")
    message(FATAL_ERROR "--check ${file}: expected status 0 and the profile\n${expected}got "
                        "status ${STATUS}, standard output:\n${STDOUT}\nstandard error:\n${STDERR}")
  endif()
endfunction()

function(expect_same_bytes name first second)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${first}" "${second}"
                  RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "case ${name}: ${first} and ${second} differ")
  endif()
endfunction()

function(regenerates_shipped_instance)
  expect_run(regenerate 0 "^$" ${SHIPPED_SETTINGS} "${WORK_DIR}/benchmarkinput.ttp")
  expect_same_bytes(regenerate "${SOURCE_DIR}/data/benchmarkinput.ttp"
                    "${WORK_DIR}/benchmarkinput.ttp")
endfunction()

function(profiles_shipped_instance)
  set(file "${SOURCE_DIR}/data/benchmarkinput.ttp")
  set(expected "instance           ${file}
dimensions         events=800 rooms=20 features=10 students=400 places=900
event sizes        min=1 median=10 mean=11.8 max=33
rooms per event    min=1 median=3 mean=5.1 max=20
events per student min=14 median=24 mean=23.6 max=34
conflict density   0.260
single-room events 163
every event has a suitable room: yes
")
  expect_profile(${file} "${expected}")
endfunction()

# A hand-made instance whose profile is worked out by hand. Rooms: r0 seats 2 and has the
# feature, r1 seats 3, r2 seats 1. Events (students; feature): e0 (s0 s1; yes), e1 (s0), e2 (s1 s2),
# e3 (s2; yes), e4 (s1 s2).
#   sizes 2 1 2 1 2                          min 1, median 2, mean 8/5 = 1.6, max 2
#   rooms e0 r0; e1 all; e2 r0 r1; e3 r0; e4 r0 r1   1 3 2 1 2: median 2, mean 9/5 = 1.8
#   events per student 2 3 3                  median 3, mean 8/3 = 2.7
#   conflicts: shared students e0-e1 e0-e2 e0-e4 e2-e3 e2-e4 e3-e4, and e0-e3, both only in r0:
#   7 of the 10 pairs
function(check_profiles_small_instance)
  set(file "${WORK_DIR}/small.ttp")
  file(WRITE "${file}" "5 3 1 3\n2 3 1\n1 1 0 0 0\n1 0 1 0 1\n0 0 1 1 1\n1\n0\n0\n1\n0\n0\n1\n0\n")
  set(expected "instance           ${file}
dimensions         events=5 rooms=3 features=1 students=3 places=135
event sizes        min=1 median=2 mean=1.6 max=2
rooms per event    min=1 median=2 mean=1.8 max=3
events per student min=2 median=3 mean=2.7 max=3
conflict density   0.700
single-room events 2
every event has a suitable room: yes
")
  expect_profile(${file} "${expected}")
endfunction()

# Settings at the edges of what the generator allows: each must give a file that the program
# reads, with a suitable room for every event and no student in more than 45 events, and the
# same file again for the same seed.
function(generates_readable_instances)
  set(tiny --events 1 --rooms 1 --features 0 --students 0 --attendance 0)
  set(every_place_used --events 90 --rooms 2 --features 3 --students 50 --attendance 30)
  # Two events in each slot and sizes that ask for more than 45 places of the one student.
  set(one_student_every_slot --events 90 --rooms 2 --features 0 --students 1 --attendance 45)
  # Rooms with few features: an event asking for features its planted room lacks finds no room.
  set(sparse_features --events 200 --rooms 5 --features 10 --students 100 --attendance 20
                      --feature-density 30)
  set(dense_features --events 120 --rooms 4 --features 8 --students 80 --attendance 12
                     --feature-density 100)
  set(no_features_wanted --events 120 --rooms 4 --features 8 --students 80 --feature-density 0
                         --attendance 45)
  set(at_most_45 "events per student [^\n]* max=([0-9]|[1-3][0-9]|4[0-5])\n")
  foreach(name tiny every_place_used one_student_every_slot sparse_features dense_features
          no_features_wanted)
    set(file "${WORK_DIR}/${name}.ttp")
    expect_run(${name} 0 "^$" ${${name}} --seed 7 "${file}")
    expect_run(${name} 0 "${at_most_45}.*every event has a suitable room: yes" --check "${file}")
    expect_run(${name} 0 "^$" ${${name}} --seed 7 "${file}.again")
    expect_same_bytes(${name} "${file}" "${file}.again")
  endforeach()
  expect_run(other_seed 0 "^$" ${dense_features} --seed 8 "${WORK_DIR}/other_seed.ttp")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK_DIR}/dense_features.ttp"
                          "${WORK_DIR}/other_seed.ttp" RESULT_VARIABLE different)
  if(NOT different)
    message(FATAL_ERROR "case other_seed: seeds 7 and 8 give the same file")
  endif()
endfunction()

function(rejects_bad_settings)
  set(out "${WORK_DIR}/never.ttp")
  expect_usage_error(unknown_option "unknown option or missing value: --colour" --colour 3 "${out}")
  expect_usage_error(missing_value "unknown option or missing value: --seed" "${out}" --seed)
  expect_usage_error(check_without_file "unknown option or missing value: --check" --check)
  expect_usage_error(no_output "no output file given" --events 10)
  expect_usage_error(two_outputs "more than one output file given" "${out}" "${out}.2")
  expect_usage_error(no_rooms "an instance needs at least one event and one room" --rooms 0 "${out}")
  expect_usage_error(too_many_events "more events than rooms x 45 places" --events 91 --rooms 2
                     "${out}")
  expect_usage_error(attendance_above_slots
                     "--attendance exceeds the events or the 45 slots a student can attend"
                     --attendance 46 --events 100 "${out}")
  expect_usage_error(density_above_100 "--feature-density is a percentage" --feature-density 101
                     "${out}")
  expect_usage_error(not_a_number "--rooms needs a whole number from 0 to 1000000" --rooms -3
                     "${out}")
  if(EXISTS "${out}")
    message(FATAL_ERROR "case rejects_bad_settings: a rejected command wrote ${out}")
  endif()
endfunction()

# --help: the usage on standard output, status 0, nothing on standard error.
function(prints_help)
  run_generator(--help)
  if(NOT STATUS STREQUAL "0" OR NOT STDOUT STREQUAL "${USAGE}" OR NOT STDERR STREQUAL "")
    message(FATAL_ERROR "case help: expected status 0 and the usage on standard output, got "
                        "status ${STATUS}, standard output:\n${STDOUT}\nstandard error:\n${STDERR}")
  endif()
endfunction()

# Files that the program rejects: --check ends with status 1 and the reader's message.
function(check_rejects_bad_files)
  file(WRITE "${WORK_DIR}/no_events.ttp" "0 1 0 0\n5\n")
  file(WRITE "${WORK_DIR}/short.ttp" "2 1 0 1\n5\n1\n")
  file(WRITE "${WORK_DIR}/not_integer.ttp" "1 1 0 1\nfive\n")
  # One event needs the one feature that the only room lacks.
  file(WRITE "${WORK_DIR}/no_room.ttp" "1 1 1 1\n5\n1\n0\n1\n")
  # The event has four students, the only room three seats.
  file(WRITE "${WORK_DIR}/too_small.ttp" "1 1 0 4\n3\n1\n1\n1\n1\n")
  set(no_events "at least one event and one room")
  set(short "the header asks for 2 attendance values, but the file holds at most 1")
  set(not_integer "room size section ends early or holds a value that is not an integer")
  set(no_room "event 0 has no suitable room")
  set(too_small "event 0 has no suitable room")
  foreach(name no_events short not_integer no_room too_small)
    expect_run(${name} 1 "${${name}}" --check "${WORK_DIR}/${name}.ttp")
  endforeach()
  expect_run(missing 1 "cannot open the instance file" --check "${WORK_DIR}/missing.ttp")
endfunction()

if(CASE STREQUAL "regenerates_shipped_instance")
  regenerates_shipped_instance()
elseif(CASE STREQUAL "profiles_shipped_instance")
  profiles_shipped_instance()
elseif(CASE STREQUAL "generates_readable_instances")
  generates_readable_instances()
elseif(CASE STREQUAL "rejects_bad_settings")
  rejects_bad_settings()
elseif(CASE STREQUAL "check_profiles_small_instance")
  check_profiles_small_instance()
elseif(CASE STREQUAL "prints_help")
  prints_help()
elseif(CASE STREQUAL "check_rejects_bad_files")
  check_rejects_bad_files()
else()
  message(FATAL_ERROR "unknown case '${CASE}'")
endif()
