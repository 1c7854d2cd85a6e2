// The generator file of a build whose C library is neither glibc nor the Microsoft C runtime
// (macOS, musl, the BSDs): these rand() and srand() take the place of the C library's, as an
// object of the program, so that every std::rand() and std::srand() of the program, those in the
// pendrox_core library included, reach the project's copy of glibc's generator, and the program
// does glibc's work (the Linux work) at glibc's cost.
//
// <cstdlib> is not included: a C library may declare rand() and srand() as not throwing (glibc's
// __THROW), which these definitions would have to repeat.
#include "glibc_random.h"
#include "randomwork.h"

extern "C" int rand(void) { return glibcRandom(); }

extern "C" void srand(unsigned int seed) { glibcSrandom(seed); }

RandomWork randomWorkOfThisBuild() { return RandomWork::glibc; }

const char* randomGeneratorName() { return "the project's copy of glibc's generator"; }
