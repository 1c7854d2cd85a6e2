# The Linux test suite in a cross build (included by tests/CMakeLists.txt): GoogleTest built with
# the cross compiler, and the programs that the tests start run through the emulator.

# No host GoogleTest links into a program for another architecture: build it from the sources
# that Debian's libgtest-dev ships.
set(PENDROX_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for a cross build")
if(NOT EXISTS ${PENDROX_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${PENDROX_GTEST_SOURCE_DIR}; "
                      "install libgtest-dev or set PENDROX_GTEST_SOURCE_DIR")
endif()
set(BUILD_GMOCK OFF)
set(INSTALL_GTEST OFF)
add_subdirectory(${PENDROX_GTEST_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/googletest
                 EXCLUDE_FROM_ALL)
# GoogleTest sets its own warnings; ours (with -Werror in CI) are for the project's code.
set_target_properties(gtest gtest_main PROPERTIES COMPILE_OPTIONS "")

# The tests start pendrox, pendrox-trace and pendrox-instance by path, through a shell or exec,
# where no emulator steps in (binfmt_misc may be missing): each is started through a script that
# runs it under CMAKE_CROSSCOMPILING_EMULATOR.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(FATAL_ERROR "A cross build runs its tests under CMAKE_CROSSCOMPILING_EMULATOR; "
                      "the toolchain file sets none")
endif()
if(CMAKE_VERSION VERSION_LESS 3.22)
  message(FATAL_ERROR "The tests of a cross build need CMake 3.22 or later")
endif()
set(emulator "")
foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
  string(APPEND emulator "'${word}' ")
endforeach()
foreach(program pendrox pendrox-trace pendrox-instance)
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/emulated/${program}
       CONTENT "#!/bin/sh\nexec ${emulator}'$<TARGET_FILE:${program}>' \"$@\"\n"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE)
endforeach()
set(PENDROX_TEST_PROGRAM ${CMAKE_CURRENT_BINARY_DIR}/emulated/pendrox)
set(PENDROX_TEST_TRACE_PROGRAM ${CMAKE_CURRENT_BINARY_DIR}/emulated/pendrox-trace)
set(PENDROX_TEST_INSTANCE_PROGRAM ${CMAKE_CURRENT_BINARY_DIR}/emulated/pendrox-instance)

# Under the emulator the workload takes about 4 to 5.5 times the CPU seconds it takes natively.
# Left out: the audit of 100 members of 22223 rooms: 51 CPU seconds natively and 201 under
# qemu-aarch64 (where it passes); nothing in it depends on the architecture.
#
# The tests whose programs start their own file again (--verify's runs, the test program itself)
# start a program that the host runs only where binfmt_misc hands it to an emulator: they run apart, each through
# tests/emulation/binfmt_run.sh, which registers the static qemu-aarch64 (make emulator fetches it
# into build-emulation/) in a binfmt_misc of a user namespace's own. Where the kernel refuses that,
# they are skipped with its reason, and fail under CI=true.
set(PENDROX_BINFMT_TESTS
    SeparateRun.ThisProgramStartsAgainInAProcessOfItsOwn
    Trace.VerifyNamesTheFirstDifferingLineOfAnotherInstance
    Trace.VerifyReportsARunWhoseProcessWasKilled RunRecord.VerifiedRunsEachRunInAProcessOfItsOwn
    RecordEndToEnd.*)
string(REPLACE ";" ":" binfmt_filter "${PENDROX_BINFMT_TESTS}")
set(PENDROX_LEFT_OUT_TESTS TEST_FILTER
                           -Trace.AnEventOpenToMoreThan999999PlacesIsPlaced:${binfmt_filter})
message(STATUS "Cross build: Trace.AnEventOpenToMoreThan999999PlacesIsPlaced is left out "
               "(51 CPU seconds natively, 201 under the emulator; nothing in it depends on the "
               "architecture)")

set(PENDROX_STATIC_QEMU ${PROJECT_SOURCE_DIR}/build-emulation/qemu-aarch64-static
    CACHE FILEPATH "The static qemu-aarch64 that binfmt_run.sh registers (make emulator)")
set(binfmt_run bash ${CMAKE_CURRENT_SOURCE_DIR}/emulation/binfmt_run.sh --emulator
               ${PENDROX_STATIC_QEMU} --)
foreach(test IN LISTS PENDROX_BINFMT_TESTS)
  string(REPLACE ".*" "" name ${test})
  add_test(NAME BinfmtMisc.${name}
           COMMAND ${binfmt_run} ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:pendrox_tests>
                   --gtest_filter=${test})
  # A filter that matches no test, and a test that skips itself, pass in GoogleTest: here they
  # fail.
  set_tests_properties(
    BinfmtMisc.${name}
    PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900
               FAIL_REGULAR_EXPRESSION "\\] 0 tests from 0 test suites ran|\\[  SKIPPED \\]")
endforeach()
# The tool itself: the foreign program that starts itself passes through it, nothing leaks, and a
# refusal gives its reason.
add_test(NAME BinfmtMisc.binfmt_run
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/emulation/binfmt_run_test.sh
                 $<TARGET_FILE:pendrox-trace> ${PENDROX_STATIC_QEMU})
set_tests_properties(BinfmtMisc.binfmt_run PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
