// The project's copy of glibc's default random() generator, which draws the sequence of glibc's
// rand() on any C library: src/rand_glibc_copy.cpp puts it in the place of rand() and srand()
// where the C library is neither glibc nor the Microsoft C runtime.
//
// One process-wide generator, as the C library's: before any glibcSrandom() it draws as after
// glibcSrandom(1). Safe to call from several threads, as glibc's random() is.
#ifndef PENDROX_GLIBC_RANDOM_H
#define PENDROX_GLIBC_RANDOM_H

// Seeds the generator as glibc's srand(seed) and srandom(seed) do; a seed of 0 is taken as 1.
void glibcSrandom(unsigned int seed);

// The next draw, from 0 to 2147483647, as glibc's rand() and random() give it.
int glibcRandom();

#endif  // PENDROX_GLIBC_RANDOM_H
