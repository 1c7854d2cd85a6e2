// The Microsoft C runtime's generator of the test programs (microsoft_rand.cpp) against its known
// sequence. The expected values were computed apart from the implementation, from the runtime's
// published definition, with
//   python3 -c "s=SEED
//   for _ in range(10): s=(s*214013+2531011)&0xffffffff; print((s>>16)&0x7fff)"
// The first values after seed 1 (41, 18467, 6334, 26500) are the well-known start of the
// runtime's sequence. The test calls std::rand() and std::srand() through <cstdlib>, as the
// workload does: a value from glibc's generator fails it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "application.h"
#include "trace_verify.h"

namespace {

// Drawn while the program starts, before any srand(): the runtime's state starts at 1.
const std::vector<int> drawsBeforeAnySrand = {std::rand(), std::rand(), std::rand()};

struct SequenceCase {
  unsigned seed;
  const char* why;
  std::vector<int> first;  // the first ten draws after srand(seed)
};

const SequenceCase kSequences[] = {
    {1,
     "the runtime's own start",
     {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}},
    {200480,
     "the benchmark's seed",
     {32129, 24552, 19005, 12310, 17326, 24170, 24286, 14328, 30711, 1545}},
    {0, "seed 0", {38, 7719, 21238, 2437, 8855, 11797, 8365, 32285, 10450, 30612}},
    {4294967295u,
     "the largest seed: the state wraps at once",
     {35, 29739, 3374, 11141, 31308, 7870, 5253, 2445, 26706, 3992}},
};

TEST(MicrosoftRand, DrawsTheRuntimesSequence) {
  for (const SequenceCase& c : kSequences) {
    std::srand(c.seed);
    std::vector<int> drawn;
    for (size_t i = 0; i < c.first.size(); i++) drawn.push_back(std::rand());
    EXPECT_EQ(drawn, c.first) << "seed " << c.seed << " (" << c.why << ")";
  }
}

TEST(MicrosoftRand, StartsAsAfterSeedOne) {
  EXPECT_EQ(drawsBeforeAnySrand, (std::vector<int>{41, 18467, 6334}));
}

// This Linux program does the Windows work: its reference and its factor are the Windows ones,
// whatever the platform.
TEST(MicrosoftRand, TheWindowsWorkIsHeldToTheWindowsReferenceAndFactor) {
  EXPECT_EQ(randomWorkOfThisBuild(), RandomWork::microsoft);
  const TraceReference reference = referenceOfThisBuild();
  EXPECT_STREQ(reference.library, "Microsoft C runtime");
  std::ifstream golden(PENDROX_GOLDEN_DIR "/benchmarkinput.windows.trace", std::ios::binary);
  const std::string goldenTrace{std::istreambuf_iterator<char>(golden),
                                std::istreambuf_iterator<char>()};
  EXPECT_NE(goldenTrace, "");
  EXPECT_EQ(reference.trace, goldenTrace);
  EXPECT_EQ(makeRunParameters().allowedTimeFactor, 13);
}

}  // namespace
