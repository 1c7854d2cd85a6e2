// The generator follows glibc's published description of the default state of random() (TYPE_3):
// an additive feedback generator of degree 31 and separation 3 over 32-bit words,
//   r[i] = r[i-31] + r[i-3]  (modulo 2^32),  the output r[i] >> 1,
// whose 31 words are seeded from the seed s (0 taken as 1) by r[0] = s and
// r[i] = 16807 r[i-1] mod 2147483647 (Schrage's method on signed 32-bit words, as published),
// after which the first 310 outputs (10 x 31) are discarded. The words form a ring that a front
// pointer, 3 words ahead, and a rear pointer walk through; each step adds the rear word to the
// front word.
//
// Its cost is glibc's, step for step, because the cost of the draws decides a contestant's
// number: a program that does the Linux work with a cheaper generator would report a faster
// machine than Linux would. glibc's rand() calls random(), which takes the generator's lock with
// an atomic compare-and-exchange (acquire), calls random_r() on the state (which checks its
// arguments and walks front, rear and end pointers), and releases the lock with an atomic exchange
// (release); srand() takes the lock around srandom_r() in the same way. Here rand() calls
// glibcRandom(), which takes the same kind of lock around glibcRandomStep(); glibcSrandom() takes
// it around glibcSeedStep(). No step is inlined into another or specialised for its caller, as none
// of glibc's is: they are separate functions of the C library. CMake compiles this file and
// rand_glibc_copy.cpp as glibc is built: random() behind the stack protector's guard, rand()
// calling it rather than jumping to it. The two atomic read-modify-write operations are most of
// the cost (docs/workload.md has the figures).
#include "glibc_random.h"

#include <atomic>
#include <cstdint>
#include <thread>

// A step that the compiler keeps as a function of its own: never inlined, and not specialised
// for its callers (GCC's noipa; clang does neither to a function with external linkage that is
// not inlined).
#if defined(__clang__)
#define PENDROX_SEPARATE_STEP [[gnu::noinline]]
#else
#define PENDROX_SEPARATE_STEP [[gnu::noipa]]
#endif

namespace {

constexpr int kDegree = 31;
constexpr int kSeparation = 3;
constexpr int kDiscardedOutputs = 10 * kDegree;

}  // namespace

// The state and its two steps have external linkage, so that no compiler changes how the steps
// are called. Each step returns 0, or -1 for a null argument, as glibc's random_r() and
// srandom_r() do (which also set errno to EINVAL; the callers here ignore the result, as glibc's
// random() and srandom() do).

// The state as random_r() works on it: the ring of words and the pointers into it.
struct GlibcRandomState {
  std::uint32_t* front;
  std::uint32_t* rear;
  std::uint32_t* words;  // the first word of the ring
  std::uint32_t* end;    // one past its last word
};

// One output of the generator into result; advances the front and rear pointers around the ring.
PENDROX_SEPARATE_STEP constexpr int glibcRandomStep(GlibcRandomState* state, std::int32_t* result) {
  if (state == nullptr || result == nullptr) return -1;
  std::uint32_t* front = state->front;
  std::uint32_t* rear = state->rear;
  const std::uint32_t sum = *front + *rear;
  *front = sum;
  *result = static_cast<std::int32_t>(sum >> 1);
  ++front;
  if (front >= state->end) {
    front = state->words;
    ++rear;
  } else {
    ++rear;
    if (rear >= state->end) rear = state->words;
  }
  state->front = front;
  state->rear = rear;
  return 0;
}

// Seeds the words from seed, puts the pointers at their start and discards the first outputs.
PENDROX_SEPARATE_STEP constexpr int glibcSeedStep(unsigned int seed, GlibcRandomState* state) {
  if (state == nullptr) return -1;
  if (seed == 0) seed = 1;
  std::uint32_t* words = state->words;
  words[0] = seed;
  // r[i] = 16807 r[i-1] mod (2^31 - 1), computed by Schrage's method so that no product leaves
  // 32 bits: 2147483647 = 16807 x 127773 + 2836.
  std::int32_t word = static_cast<std::int32_t>(seed);
  for (int i = 1; i < kDegree; i++) {
    const std::int32_t high = word / 127773;
    const std::int32_t low = word % 127773;
    word = 16807 * low - 2836 * high;
    if (word < 0) word += 2147483647;
    words[i] = static_cast<std::uint32_t>(word);
  }
  state->front = words + kSeparation;
  state->rear = words;
  for (int i = 0; i < kDiscardedOutputs; i++) {
    std::int32_t discarded = 0;
    glibcRandomStep(state, &discarded);
  }
  return 0;
}

namespace {

// The ring as glibcSeedStep() leaves it after a seed of 1, computed when the program is compiled:
// the state before any glibcSrandom(), as glibc's before any srand().
struct SeededRing {
  std::uint32_t words[kDegree];
  int front;
  int rear;
};

constexpr SeededRing ringAfterSeed(unsigned int seed) {
  SeededRing ring{};
  GlibcRandomState state{ring.words, ring.words, ring.words, ring.words + kDegree};
  glibcSeedStep(seed, &state);
  ring.front = static_cast<int>(state.front - ring.words);
  ring.rear = static_cast<int>(state.rear - ring.words);
  return ring;
}

constexpr SeededRing kUnseededRing = ringAfterSeed(1);

SeededRing ring = kUnseededRing;
GlibcRandomState generator = {ring.words + kUnseededRing.front, ring.words + kUnseededRing.rear,
                              ring.words, ring.words + kDegree};

// The lock as glibc's: 0 free, 1 taken, 2 taken while another thread waits for it. It is taken
// by a compare-and-exchange from 0 to 1; when that fails (the lock is taken, or a spurious failure
// of compare_exchange_weak where atomic operations are load-linked and store-conditional pairs),
// the thread marks the lock 2 and waits. Its release exchanges 0 in and lets a waiter run when the
// old value says there is one. Where glibc's waiters sleep in the kernel until woken, these poll,
// yielding the processor. A single-threaded program never waits.
std::atomic<int> generatorLock{0};

[[gnu::noinline]] void waitForGeneratorLock() {
  while (generatorLock.exchange(2, std::memory_order_acquire) != 0) std::this_thread::yield();
}

void takeGeneratorLock() {
  int expected = 0;
  if (!generatorLock.compare_exchange_weak(expected, 1, std::memory_order_acquire))
    waitForGeneratorLock();
}

void releaseGeneratorLock() {
  if (generatorLock.exchange(0, std::memory_order_release) > 1) std::this_thread::yield();
}

}  // namespace

PENDROX_SEPARATE_STEP void glibcSrandom(unsigned int seed) {
  takeGeneratorLock();
  glibcSeedStep(seed, &generator);
  releaseGeneratorLock();
}

PENDROX_SEPARATE_STEP int glibcRandom() {
  std::int32_t result = 0;
  takeGeneratorLock();
  glibcRandomStep(&generator, &result);
  releaseGeneratorLock();
  return result;
}
