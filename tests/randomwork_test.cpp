// The work of a build: the factor by work, and the work that CMake's choice of generator file
// gives this test program.
#include "randomwork.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RandomWork, TheFactorFollowsTheWork) {
  EXPECT_EQ(allowedTimeFactorFor(RandomWork::glibc), 12) << "the Linux work";
  EXPECT_EQ(allowedTimeFactorFor(RandomWork::microsoft), 13) << "the Windows work";
}

// Windows builds link src/rand_msvcrt.cpp; every other build does the Linux work, with glibc's
// rand() (src/rand_glibc.cpp) or, on any other C library, with the project's copy of glibc's
// generator (src/rand_glibc_copy.cpp).
TEST(RandomWork, ThisBuildDoesTheWorkOfItsGeneratorFile) {
#if defined(_WIN32)
  EXPECT_EQ(randomWorkOfThisBuild(), RandomWork::microsoft);
  EXPECT_EQ(std::string(randomGeneratorName()), "the Microsoft C runtime's rand()");
#elif defined(__GLIBC__)
  EXPECT_EQ(randomWorkOfThisBuild(), RandomWork::glibc);
  EXPECT_EQ(std::string(randomGeneratorName()), "glibc's rand()");
#else
  EXPECT_EQ(randomWorkOfThisBuild(), RandomWork::glibc);
  EXPECT_EQ(std::string(randomGeneratorName()), "the project's copy of glibc's generator");
#endif
}

}  // namespace
