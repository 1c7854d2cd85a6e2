# Release archives with CPack (cpack in the build folder, or `make package` for both platforms):
# pendrox-<version>-linux-x86_64.tar.gz from a Linux build and pendrox-<version>-windows-x86_64.zip
# from the mingw-w64 build, each holding one folder with the program, the shipped instance beside
# it and README.txt for contestants.
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" pendrox_processor)
if(pendrox_processor STREQUAL "amd64")
  set(pendrox_processor x86_64)
endif()

# The factor is the one in src/application.cpp; the README states it.
if(WIN32)
  set(pendrox_platform windows)
  set(CPACK_GENERATOR ZIP)
  set(PENDROX_SYSTEM Windows)
  set(PENDROX_PROGRAM pendrox.exe)
  set(PENDROX_HOW_TO_START
      "Double-click pendrox.exe, or open a Command Prompt in this folder and type pendrox.exe")
  set(PENDROX_FACTOR 13)
  set(pendrox_newline WIN32)
else()
  set(pendrox_platform linux)
  set(CPACK_GENERATOR TGZ)
  set(PENDROX_SYSTEM Linux)
  set(PENDROX_PROGRAM pendrox)
  set(PENDROX_HOW_TO_START "Open a terminal in this folder and type ./pendrox")
  set(PENDROX_FACTOR 12)
  set(pendrox_newline UNIX)
endif()
math(EXPR PENDROX_EXAMPLE "10 * ${PENDROX_FACTOR}")

configure_file(${PROJECT_SOURCE_DIR}/packaging/README.txt.in README.txt @ONLY
               NEWLINE_STYLE ${pendrox_newline})
install(TARGETS pendrox RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/data/benchmarkinput.ttp ${PROJECT_BINARY_DIR}/README.txt
        DESTINATION .)

set(CPACK_PACKAGE_FILE_NAME
    ${PROJECT_NAME}-${PROJECT_VERSION}-${pendrox_platform}-${pendrox_processor})
set(CPACK_STRIP_FILES ON)
include(CPack)
