// Tests of the checks behind pendrox-trace --verify: the comparison with a reference trace, the
// timing report and its busy-machine note, and the reference of each work.
#include "trace_verify.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "test_util.h"

namespace {

// Feeds short hand-written traces to the verdict functions and pins both the exit status and the
// exact wording: 0 for an equal trace, 1 for a differing one, 2 when there is no reference. Two
// further tests use the real build instead: one compares its built-in reference with a golden file
// on disk, the other burns processor time to see the clock advance. The tests share only this
// three-line constant, so a change to it must be carried into the expected texts below.
const char* const kReference =
    "instance events=3 rooms=1 features=0 students=2\n"
    "generations 0\n"
    "fingerprint 4242\n";

TEST(TraceVerify, AnEqualTraceIsVerifiedWithItsFingerprint) {
  const CheckOutcome outcome = checkTrace(kReference, {"glibc", kReference});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.text, "verified: this build does the reference work (fingerprint 4242)\n");
}

TEST(TraceVerify, NamesTheFirstLineThatDiffers) {
  struct Case {
    const char* name;
    std::string trace;
    std::string text;
  };
  const Case cases[] = {
      {"first line", "instance events=4 rooms=1 features=0 students=2\ngenerations 1\n",
       "not verified: line 1 of the trace differs from the glibc reference\n"
       "  expected: instance events=3 rooms=1 features=0 students=2\n"
       "  got:      instance events=4 rooms=1 features=0 students=2\n"},
      {"last line",
       "instance events=3 rooms=1 features=0 students=2\ngenerations 0\nfingerprint 7\n",
       "not verified: line 3 of the trace differs from the glibc reference\n"
       "  expected: fingerprint 4242\n"
       "  got:      fingerprint 7\n"},
      {"trace ends early", "instance events=3 rooms=1 features=0 students=2\ngenerations 0\n",
       "not verified: line 3 of the trace differs from the glibc reference\n"
       "  expected: fingerprint 4242\n"
       "  got:      (the trace ends)\n"},
      {"empty trace", "",
       "not verified: line 1 of the trace differs from the glibc reference\n"
       "  expected: instance events=3 rooms=1 features=0 students=2\n"
       "  got:      (the trace ends)\n"},
      {"a line more", std::string(kReference) + "event 2 is not placed\n",
       "not verified: line 4 of the trace differs from the glibc reference\n"
       "  expected: (the trace ends)\n"
       "  got:      event 2 is not placed\n"},
  };
  for (const Case& c : cases) {
    const CheckOutcome outcome = checkTrace(c.trace, {"glibc", kReference});
    EXPECT_EQ(outcome.status, 1) << "case " << c.name;
    EXPECT_EQ(outcome.text, c.text) << "case " << c.name;
  }
}

// The work decides the reference and the factor, not the platform: the Linux test programs
// pendrox-trace-msvcrt and pendrox_microsoft_rand_tests do Microsoft's work, and a build with the
// project's copy of glibc's generator glibc's work wherever it runs.
TEST(TraceVerify, TheReferenceAndTheFactorFollowTheWork) {
  struct Case {
    RandomWork work;
    const char* library;
    const char* golden;
    int factor;
  };
  const Case cases[] = {
      {RandomWork::glibc, "glibc", "benchmarkinput.trace", 12},
      {RandomWork::microsoft, "Microsoft C runtime", "benchmarkinput.windows.trace", 13},
  };
  for (const Case& c : cases) {
    const TraceReference reference = referenceFor(c.work);
    EXPECT_STREQ(reference.library, c.library) << "case " << c.golden;
    const std::string goldenTrace = readFile(std::string(PENDROX_GOLDEN_DIR "/") + c.golden);
    EXPECT_NE(goldenTrace, "") << "case " << c.golden;
    EXPECT_EQ(reference.trace, goldenTrace) << "case " << c.golden;
    EXPECT_EQ(allowedTimeFactorFor(c.work), c.factor) << "case " << c.golden;
  }
}

TEST(TraceVerify, TheReferenceOfThisBuildIsThatOfItsWork) {
  const TraceReference reference = referenceOfThisBuild();
  const TraceReference ofTheWork = referenceFor(randomWorkOfThisBuild());
  EXPECT_STREQ(reference.library, ofTheWork.library);
  EXPECT_EQ(reference.trace, ofTheWork.trace);
}

TEST(TraceVerify, ProcessCpuSecondsGrowWithWork) {
  const double before = processCpuSeconds();
  EXPECT_GE(before, 0.0);
  // A busy loop until a twentieth of a second of processor time has passed, or 30 seconds of
  // wall-clock time on a very busy machine.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Volatile keeps the compiler from dropping the additions, whose result is never used.
  volatile unsigned spins = 0;
  while (processCpuSeconds() - before < 0.05 && std::chrono::steady_clock::now() < deadline)
    spins = spins + 1;
  // Fails if the loop ended at the deadline with too little processor time counted.
  EXPECT_GE(processCpuSeconds() - before, 0.05);
}

}  // namespace
