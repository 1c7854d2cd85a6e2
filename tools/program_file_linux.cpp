/*
 * Returns the kernel's link itself, unresolved, so never an empty path.
 */
#include "program_file.h"

std::filesystem::path programFile() { return "/proc/self/exe"; }
