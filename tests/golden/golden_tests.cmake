# add_golden_trace_tests(PREFIX PROGRAM KIND): one test PREFIX.CASE for every golden trace of
# tests/golden of KIND (glibc: NAME.SEED[.gN].trace; windows: NAME.SEED[.gN].windows.trace) but
# that of the shipped instance, which runs PROGRAM with the options the name gives, as
# tests/golden/record.sh reads them (25 generations without .gN), and compares its trace with the
# golden one byte for byte (tests/microsoft_rand/trace_test.sh).
function(add_golden_trace_tests prefix program kind)
  set(golden ${PROJECT_SOURCE_DIR}/tests/golden)
  if(kind STREQUAL "windows")
    set(suffix "\\.windows\\.trace")
    file(GLOB traces CONFIGURE_DEPENDS RELATIVE ${golden} ${golden}/*.windows.trace)
  else()
    set(suffix "\\.trace")
    file(GLOB traces CONFIGURE_DEPENDS RELATIVE ${golden} ${golden}/*.trace)
    list(FILTER traces EXCLUDE REGEX "\\.windows\\.trace$")
  endif()
  list(FILTER traces EXCLUDE REGEX "^benchmarkinput\\.")
  foreach(trace IN LISTS traces)
    if(NOT trace MATCHES "^([a-z0-9]+)\\.([0-9]+)(\\.g([0-9]+))?${suffix}$")
      message(FATAL_ERROR "tests/golden/${trace}: no options can be read from the name "
                          "(NAME.SEED.trace or NAME.SEED.gN.trace; NAME.SEED[.gN].windows.trace for the Windows work)")
    endif()
    set(instance ${CMAKE_MATCH_1})
    set(seed ${CMAKE_MATCH_2})
    set(generations 25)
    if(NOT "${CMAKE_MATCH_4}" STREQUAL "")
      set(generations ${CMAKE_MATCH_4})
    endif()
    string(REGEX REPLACE "${suffix}$" "" case ${trace})
    add_test(NAME ${prefix}.${case}
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/microsoft_rand/trace_test.sh ${program}
                     ${golden}/${trace} --seed ${seed} --generations ${generations}
                     ${golden}/${instance}.ttp)
    set_tests_properties(${prefix}.${case} PROPERTIES TIMEOUT 300)
  endforeach()
endfunction()
