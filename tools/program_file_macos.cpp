/*
 * Hands macosSystemCalls() to macosExecutablePath and returns its path unchanged.
 */
#include "macos_readers.h"
#include "program_file.h"

std::filesystem::path programFile() { return macosExecutablePath(macosSystemCalls()); }
