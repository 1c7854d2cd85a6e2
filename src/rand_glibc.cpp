// The generator file of a build on glibc: std::rand() is glibc's own, and the work glibc's.
#include <cstdlib>  // which defines __GLIBC__ with glibc

#include "randomwork.h"

#ifndef __GLIBC__
#error "src/rand_glibc.cpp is for a C library that is glibc (CMakeLists.txt chooses the file)"
#endif

RandomWork randomWorkOfThisBuild() { return RandomWork::glibc; }

const char* randomGeneratorName() { return "glibc's rand()"; }
