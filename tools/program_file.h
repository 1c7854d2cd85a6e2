// This program's own file, named in one place per platform (program_file_<platform>.cpp, chosen by
// CMake): the record's checksum reads it (programSha256) and --verify starts it again for each run
// (runThisProgram). Linux: /proc/self/exe, which names the program's file (under qemu-user too,
// the emulated program's). macOS: the path that dyld's _NSGetExecutablePath gives (the reader is
// in macos_readers.cpp). Windows: the module's file (GetModuleFileNameW), by its wide name, which
// the ANSI code page may not spell. Empty when unknown.
#ifndef PENDROX_TOOLS_PROGRAM_FILE_H
#define PENDROX_TOOLS_PROGRAM_FILE_H

#include <filesystem>

std::filesystem::path programFile();

#endif  // PENDROX_TOOLS_PROGRAM_FILE_H
