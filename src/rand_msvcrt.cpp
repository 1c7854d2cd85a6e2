// The generator file of a Windows build: std::rand() is the Microsoft C runtime's own, and the
// work Microsoft's.
#include "randomwork.h"

#ifndef _WIN32
#error "src/rand_msvcrt.cpp is for the Microsoft C runtime (CMakeLists.txt chooses the file)"
#endif

RandomWork randomWorkOfThisBuild() { return RandomWork::microsoft; }

const char* randomGeneratorName() { return "the Microsoft C runtime's rand()"; }
