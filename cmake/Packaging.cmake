# The release archives' contents. `make release` (packaging/release.sh) installs each platform's
# build into a folder and packs it reproducibly; cpack in a build folder packs the same contents
# quickly, with the time stamps and owners of the moment:
# pendrox-<version>-<linux|windows|macos>-<processor> holding the program, pendrox-trace, the
# shipped instance beside them and README.txt for contestants. macOS's processor is "universal":
# release.sh joins the Apple silicon and Intel builds into universal programs (llvm-lipo-14) and
# packs them with this README, which each of the two builds writes alike.
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" pendrox_processor)
if(pendrox_processor STREQUAL "amd64")
  set(pendrox_processor x86_64)
elseif(pendrox_processor STREQUAL "arm64")
  set(pendrox_processor aarch64)
endif()

# The factor is the one in src/application.cpp; the README states it.
if(WIN32)
  set(pendrox_platform windows)
  set(CPACK_GENERATOR ZIP)
  set(PENDROX_SYSTEM "Windows (${pendrox_processor})")
  set(PENDROX_PROGRAM pendrox.exe)
  set(PENDROX_TRACE_PROGRAM pendrox-trace.exe)
  set(PENDROX_VERIFY_COMMAND "pendrox-trace.exe --verify")
  # A console window that a double-click opens closes when the program ends, with the result
  # (after Enter) or a message in it. A browser marks what it downloads as from the internet (the
  # mark of the web), Extract All passes the mark on, and the programs carry no publisher's
  # signature: SmartScreen may stop them.
  set(PENDROX_HOW_TO_START
      "Open a Command Prompt in this folder (in File Explorer, type cmd in this folder's address
     bar and press Enter) and type pendrox.exe. Do not start it by double-clicking: the window
     that opens then closes as soon as the program ends, and a message or the result goes with
     it. If Windows says that it protected your PC (SmartScreen: the programs carry no
     publisher's signature, and a downloaded zip marks the files unpacked from it as from the
     internet), click More info, then Run anyway.")
  # configure_file gives the template's own lines the platform's line ends, but writes a value's
  # line ends as they are.
  string(REPLACE "\n" "\r\n" PENDROX_HOW_TO_START "${PENDROX_HOW_TO_START}")
  set(PENDROX_SHELL "a Command Prompt")
  set(PENDROX_CHECK_WHERE "in the folder that holds the downloaded archive (in File Explorer,
     type cmd in its address bar)")
  string(REPLACE "\n" "\r\n" PENDROX_CHECK_WHERE "${PENDROX_CHECK_WHERE}")
  set(PENDROX_CHECK_COMMAND
      "certutil -hashfile pendrox-${PROJECT_VERSION}-windows-${pendrox_processor}.zip SHA256")
  set(PENDROX_CHECK_RESULT
      "The number it prints must be the one on the archive's line in SHA256SUMS, a file without
     an extension: type notepad SHA256SUMS to open it.")
  string(REPLACE "\n" "\r\n" PENDROX_CHECK_RESULT "${PENDROX_CHECK_RESULT}")
  set(PENDROX_FACTOR 13)
  set(pendrox_newline WIN32)
elseif(APPLE)
  set(pendrox_platform macos)
  set(pendrox_processor universal)
  set(CPACK_GENERATOR TGZ)
  set(PENDROX_SYSTEM "macOS 11 or later (Apple silicon and Intel)")
  set(PENDROX_PROGRAM pendrox)
  set(PENDROX_TRACE_PROGRAM pendrox-trace)
  set(PENDROX_VERIFY_COMMAND "./pendrox-trace --verify")
  # macOS holds a program that a browser downloaded (the quarantine attribute, which unpacking
  # passes on) until it is allowed; the programs carry an ad-hoc signature, not Apple's. Terminal
  # set to open under Rosetta starts the Intel code of a universal program on Apple silicon.
  set(PENDROX_HOW_TO_START
      "Open Terminal (in Applications, Utilities), type cd and a space, drag this folder
     from Finder onto the Terminal window, press Enter, then type ./pendrox and press Enter.
     macOS holds a program that a browser downloaded until you allow it: if it says that
     pendrox cannot be opened, or that Apple cannot check it, type in Terminal, in this folder:
       xattr -dr com.apple.quarantine .
     (the dot is this folder, whatever its name), which allows both programs of this folder,
     and type ./pendrox again. Or open System Settings, Privacy & Security (on macOS 11 and 12:
     System Preferences, Security & Privacy, General), click Open Anyway beside pendrox, and
     start it again. Use Terminal as it comes:
     with Open using Rosetta ticked in its Get Info window, a Mac with Apple silicon runs the
     programs' Intel code, which is slower.")
  set(PENDROX_SHELL "Terminal")
  set(PENDROX_CHECK_WHERE "in the folder that holds the downloaded archive and SHA256SUMS")
  set(PENDROX_CHECK_COMMAND "shasum -a 256 -c --ignore-missing SHA256SUMS")
  set(PENDROX_CHECK_RESULT "It must print the archive's name followed by OK.")
  set(PENDROX_FACTOR 12)
  set(pendrox_newline UNIX)
else()
  set(pendrox_platform linux)
  set(CPACK_GENERATOR TGZ)
  set(PENDROX_SYSTEM "Linux (${pendrox_processor})")
  set(PENDROX_PROGRAM pendrox)
  set(PENDROX_TRACE_PROGRAM pendrox-trace)
  set(PENDROX_VERIFY_COMMAND "./pendrox-trace --verify")
  set(PENDROX_HOW_TO_START "Open a terminal in this folder and type ./pendrox")
  set(PENDROX_SHELL "a terminal")
  set(PENDROX_CHECK_WHERE "in the folder that holds the downloaded archive and SHA256SUMS")
  set(PENDROX_CHECK_COMMAND "sha256sum -c --ignore-missing SHA256SUMS")
  set(PENDROX_CHECK_RESULT "It must print the archive's name followed by OK.")
  set(PENDROX_FACTOR 12)
  set(pendrox_newline UNIX)
endif()
math(EXPR PENDROX_EXAMPLE "10 * ${PENDROX_FACTOR}")

configure_file(${PROJECT_SOURCE_DIR}/packaging/README.txt.in README.txt @ONLY
               NEWLINE_STYLE ${pendrox_newline})
install(TARGETS pendrox pendrox-trace RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/data/benchmarkinput.ttp ${PROJECT_BINARY_DIR}/README.txt
        DESTINATION .)

set(CPACK_PACKAGE_FILE_NAME
    ${PROJECT_NAME}-${PROJECT_VERSION}-${pendrox_platform}-${pendrox_processor})
set(CPACK_STRIP_FILES ON)
include(CPack)
