// The project's copy of glibc's generator (src/glibc_random.cpp) against glibc's own rand(): on a
// glibc machine draw for draw over millions of draws, and everywhere against glibc's known
// sequence. The known values are glibc 2.36's rand() on x86_64, printed by a C program that calls
// srand(SEED) and then rand() five times, for each seed (and three times before any srand());
// 1804289383 is the well-known first draw of glibc's rand().
#include "glibc_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <thread>
#include <vector>

namespace {

// Drawn while the program starts, before any glibcSrandom(): glibc's state is that of seed 1.
const std::vector<int> drawsBeforeAnySrandom = {glibcRandom(), glibcRandom(), glibcRandom()};

std::vector<int> copysDraws(int count) {
  std::vector<int> drawn;
  for (int i = 0; i < count; i++) drawn.push_back(glibcRandom());
  return drawn;
}

struct SequenceCase {
  unsigned seed;
  const char* why;
  std::vector<int> first;  // the first five draws after srand(seed)
};

const SequenceCase kSequences[] = {
    {1, "glibc's own start", {1804289383, 846930886, 1681692777, 1714636915, 1957747793}},
    {0, "seed 0 is taken as 1", {1804289383, 846930886, 1681692777, 1714636915, 1957747793}},
    {200480, "the benchmark's seed", {952395566, 1932002682, 1788479222, 547992088, 159752943}},
    {2147483647,
     "the largest seed below 2^31, whose words start at the modulus",
     {1065668062, 2142264300, 1066566375, 1064012770, 2141034222}},
    {4294967295u,
     "a seed that is negative as a signed word",
     {254925627, 1205188300, 366127624, 1401405153, 76053476}},
};

TEST(GlibcRandom, DrawsGlibcsKnownSequence) {
  for (const SequenceCase& c : kSequences) {
    glibcSrandom(c.seed);
    EXPECT_EQ(copysDraws(static_cast<int>(c.first.size())), c.first)
        << "seed " << c.seed << " (" << c.why << ")";
  }
}

TEST(GlibcRandom, StartsAsAfterSeedOne) {
  EXPECT_EQ(drawsBeforeAnySrandom, (std::vector<int>{1804289383, 846930886, 1681692777}));
}

// The copy and glibc's rand() (the C library's: this test program's generator file is
// src/rand_glibc.cpp on glibc) from the same seed, draw for draw; a second seeding in the middle
// of a sequence must start both afresh. 2 x 10^6 draws a seed take about half a second here.
TEST(GlibcRandom, MatchesGlibcsRandDrawForDraw) {
#ifndef __GLIBC__
  GTEST_SKIP() << "the C library is not glibc: there is no glibc rand() to compare with (the "
                  "known sequence above still holds the copy to it)";
#else
  constexpr int kDraws = 2000000;
  struct Case {
    unsigned seed;
    unsigned secondSeed;  // seeded again after half the draws
  };
  const Case cases[] = {{200480, 7}, {0, 200480}, {1, 0}, {2147483647, 1}, {4294967295u, 12345}};
  for (const Case& c : cases) {
    std::srand(c.seed);
    glibcSrandom(c.seed);
    int mismatches = 0;
    for (int i = 0; i < kDraws; i++) {
      if (i == kDraws / 2) {
        std::srand(c.secondSeed);
        glibcSrandom(c.secondSeed);
      }
      const int expected = std::rand();
      const int drawn = glibcRandom();
      if (drawn != expected && mismatches++ == 0)
        ADD_FAILURE() << "seed " << c.seed << " then " << c.secondSeed << ": draw " << i << " is "
                      << drawn << ", glibc's " << expected;
    }
    EXPECT_EQ(mismatches, 0) << "seed " << c.seed << " then " << c.secondSeed;
  }
#endif
}

// Threads that draw at once, as a program may call glibc's rand() from several: the lock lets one
// step of the generator run at a time, so that together they draw the first draws of the sequence,
// each once. A lock that does not exclude (taken by a plain store) lets two steps read the same
// words and lose one of their updates, which here repeats or skips draws in every run: the threads
// start together and draw in a loop of nothing else, so they meet in the step all the time.
TEST(GlibcRandom, ThreadsDrawingAtOnceShareTheSequence) {
  constexpr int kThreads = 4;
  constexpr int kDraws = 50000;  // each
  glibcSrandom(200480);
  std::vector<int> expected = copysDraws(kThreads * kDraws);
  std::sort(expected.begin(), expected.end());
  glibcSrandom(200480);
  std::vector<std::vector<int>> drawn(kThreads);
  std::atomic<int> waiting{kThreads};
  std::vector<std::thread> threads;
  for (std::vector<int>& mine : drawn) {
    threads.emplace_back([&waiting, &mine] {
      mine.reserve(kDraws);
      waiting--;
      while (waiting.load() > 0) std::this_thread::yield();
      for (int i = 0; i < kDraws; i++) mine.push_back(glibcRandom());
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::vector<int> all;
  for (const std::vector<int>& mine : drawn) all.insert(all.end(), mine.begin(), mine.end());
  std::sort(all.begin(), all.end());
  std::vector<int> unexpected;
  std::set_difference(all.begin(), all.end(), expected.begin(), expected.end(),
                      std::back_inserter(unexpected));
  EXPECT_TRUE(all == expected) << unexpected.size() << " of the " << all.size()
                               << " draws are not among the sequence's first " << expected.size()
                               << " (or repeat one)";
}

}  // namespace
