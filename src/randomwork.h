// The work a build does: the sequence of rand() draws that its generator gives, glibc's or the
// Microsoft C runtime's. The work decides the reference that pendrox-trace --verify compares a
// run with and the factor that pendrox multiplies the seconds by, wherever the program runs.
//
// randomWorkOfThisBuild() and randomGeneratorName() are defined by the generator file that each
// program links (CMake chooses it, see CONTRIBUTING.md): src/rand_glibc.cpp where the C library
// is glibc, src/rand_msvcrt.cpp on Windows, src/rand_glibc_copy.cpp on any other C library
// (which takes the place of its rand() by the project's copy of glibc's generator), and
// tests/microsoft_rand/microsoft_rand.cpp in the Linux test programs that do the Windows work.
#ifndef PENDROX_RANDOMWORK_H
#define PENDROX_RANDOMWORK_H

enum class RandomWork { glibc, microsoft };

// The work of this program's generator, and the generator's name, e.g. "glibc's rand()".
RandomWork randomWorkOfThisBuild();
const char* randomGeneratorName();

// The factor of the report: 12 for glibc's work (the Linux programs), 13 for Microsoft's.
int allowedTimeFactorFor(RandomWork work);

#endif  // PENDROX_RANDOMWORK_H
