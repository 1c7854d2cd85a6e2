// The traced workload and its repetition: runs whose traces differ are caught, the first differing
// line named; the trace itself is the golden one.
#include "workload_trace.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

const std::string kFirst = "instance events=3\npopulation hash=aa\ngenerations 0\nfingerprint 7\n";

TEST(WorkloadTrace, ALaterRunIsComparedWithTheFirstLineByLine) {
  struct Case {
    const char* name;
    std::string later;
    std::string report;
  };
  const Case cases[] = {
      {"the same trace", kFirst, ""},
      {"a line that differs",
       "instance events=3\npopulation hash=ab\ngenerations 0\nfingerprint 7\n",
       "not repeated: line 2 of run 3 differs from run 1 (state left over from an earlier run)\n"
       "  run 1: population hash=aa\n  run 3: population hash=ab\n"},
      {"a shorter trace", "instance events=3\npopulation hash=aa\n",
       "not repeated: line 3 of run 3 differs from run 1 (state left over from an earlier run)\n"
       "  run 1: generations 0\n  run 3: (the trace ends)\n"},
      {"a longer trace", kFirst + "fingerprint 8\n",
       "not repeated: line 5 of run 3 differs from run 1 (state left over from an earlier run)\n"
       "  run 1: (the trace ends)\n  run 3: fingerprint 8\n"},
  };
  for (const Case& c : cases) {
    const CheckOutcome outcome = compareWithFirstRun(kFirst, c.later, 3);
    EXPECT_EQ(outcome.text, c.report) << "case " << c.name;
    EXPECT_EQ(outcome.status, c.report.empty() ? 0 : 1) << "case " << c.name;
  }
}

// A repetition of four runs in both modes, where the run named by badRun gives another trace:
// the repetition stops at that run, after its line, with the check's report; every run is
// checked, the last included.
TEST(WorkloadTrace, TheRepetitionStopsAtTheFirstRunWhoseCheckFails) {
  const std::string reference = kFirst;
  const TraceReference glibc{"glibc", reference.c_str()};
  struct Case {
    const char* mode;
    CheckRun (*check)(const TraceReference&);
    int badRun;  // 0: none
  };
  const auto firstRun = [](const TraceReference&) { return checkAgainstFirstRun(); };
  const Case cases[] = {
      {"first run", firstRun, 0},
      {"first run", firstRun, 2},
      {"first run", firstRun, 4},
      {"reference", checkAgainstReference, 0},
      {"reference", checkAgainstReference, 1},
      {"reference", checkAgainstReference, 3},
      {"reference", checkAgainstReference, 4},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    const CheckRun check = c.check(glibc);
    const Repetition repetition = repeatRuns(
        4, 12,
        [&](int run) {
          return MeasuredRun{{1.0 + run, 0.5 + run},
                             100L + run,
                             run == c.badRun ? kFirst + "gen 1\n" : kFirst,
                             {"", 0}};
        },
        check, out);
    const size_t made = c.badRun == 0 ? 4 : static_cast<size_t>(c.badRun);
    const std::string name = std::string(c.mode) + ", bad run " + std::to_string(c.badRun);
    ASSERT_EQ(repetition.times.size(), made) << name;
    ASSERT_EQ(repetition.processIds.size(), made) << name;
    EXPECT_EQ(repetition.times.back().wallSeconds, 1.0 + static_cast<double>(made)) << name;
    EXPECT_EQ(repetition.processIds.back(), 100L + static_cast<long>(made)) << name;
    EXPECT_EQ(repetition.firstTrace, c.badRun == 1 ? kFirst + "gen 1\n" : kFirst) << name;
    EXPECT_EQ(repetition.failure.status, c.badRun == 0 ? 0 : 1) << name;
    const std::string report =
        c.mode[0] == 'f' ? "not repeated: line 5 of run " : "not verified: line 5 of the trace";
    if (c.badRun != 0) {
      EXPECT_EQ(repetition.failure.text.rfind(report, 0), 0u) << name;
    }
    std::string expected;
    for (size_t run = 1; run <= made; run++)
      expected += runLine(static_cast<int>(run), 4,
                          {1.0 + static_cast<double>(run), 0.5 + static_cast<double>(run)}, 12);
    if (repetition.failure.status != 0) expected += repetition.failure.text;
    EXPECT_EQ(out.str(), expected) << name;
  }
}

// A run that gives no result (its process failed) prints its text in place of its line and ends
// the repetition; the runs before it keep their figures.
TEST(WorkloadTrace, ARunWithoutAResultEndsTheRepetitionWithItsText) {
  std::ostringstream out;
  const Repetition repetition = repeatRuns(
      3, 12,
      [](int run) {
        if (run == 2) return MeasuredRun{{0, 0}, 0, "", {"Error - run 2 of 3 ended\n", 1}};
        return MeasuredRun{{20.5, 20.4}, 7, kFirst, {"", 0}};
      },
      checkAgainstFirstRun(), out);
  EXPECT_EQ(repetition.failure.status, 1);
  ASSERT_EQ(repetition.times.size(), 1u);
  EXPECT_EQ(out.str(), runLine(1, 3, {20.5, 20.4}, 12) + "Error - run 2 of 3 ended\n");
}

// The same instance, seed and generations in one process: the same trace every time, and it is
// the golden one.
TEST(WorkloadTrace, RunsOfOneProcessGiveTheGoldenTraceEachTime) {
#ifdef _WIN32
  GTEST_SKIP() << "the golden traces of small instances hold for glibc's rand() only";
#endif
  const std::string instance = std::string(PENDROX_GOLDEN_DIR "/") + "singleroom90.ttp";
  const TraceOptions options{12345, 5, false, instance.c_str()};
  const std::string golden = readFile(PENDROX_GOLDEN_DIR "/singleroom90.12345.g5.trace");
  for (int run = 1; run <= 2; run++) {
    std::ostringstream trace;
    const PhaseTimes times = traceWorkload(options, trace, Progress{});
    EXPECT_EQ(trace.str(), golden) << "run " << run;
    EXPECT_GE(times.total, times.construction + times.generations);
  }
}

}  // namespace
