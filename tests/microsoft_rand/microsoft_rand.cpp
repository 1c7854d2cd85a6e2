// The Microsoft C runtime's rand() and srand(), for Linux test programs that do the work of the
// Windows programs natively: their generator file (src/randomwork.h). Linked into a program as an
// object of its own, these definitions take the place of the C library's: every std::rand() and
// std::srand() of the program, those in the pendrox_core library included, reach them, and none
// reaches glibc's generator.
//
// The runtime's published definition: a linear congruential generator on 32 bits,
//   state = state * 214013 + 2531011   (modulo 2^32)
//   rand() returns (state >> 16) & 0x7FFF, so RAND_MAX is 32767,
// srand(seed) sets the state to seed, and before any srand() the state is 1. The workload never
// uses RAND_MAX, so the program's glibc headers (RAND_MAX 2147483647) change nothing.
//
// <cstdlib> is not included: glibc declares rand() and srand() there as not throwing (__THROW),
// which these definitions would have to repeat.
#include <cstdint>

#include "randomwork.h"

namespace {

std::uint32_t state = 1;

}  // namespace

extern "C" int rand(void) {
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7FFFu);
}

extern "C" void srand(unsigned int seed) { state = seed; }

RandomWork randomWorkOfThisBuild() { return RandomWork::microsoft; }

const char* randomGeneratorName() {
  return "the test programs' copy of the Microsoft C runtime's rand()";
}
