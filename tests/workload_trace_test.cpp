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
    const Verdict verdict = compareWithFirstRun(kFirst, c.later, 3);
    EXPECT_EQ(verdict.text, c.report) << "case " << c.name;
    EXPECT_EQ(verdict.status, c.report.empty() ? 0 : 1) << "case " << c.name;
  }
}

// Runs that leave state behind: from the given run on, the trace changes. The repetition stops at
// that run, after its line, with the comparison's report.
TEST(WorkloadTrace, TheRepetitionStopsAtTheFirstRunThatDiffersFromTheFirst) {
  for (const int leakingRun : {2, 3, 0}) {
    std::string first;
    std::ostringstream out;
    const Repetition repetition = repeatRuns(
        4,
        [&](int run, std::string& trace) {
          trace = run == leakingRun ? kFirst + "gen 1\n" : kFirst;
          return RunTimes{1.0 + run, 0.5 + run};
        },
        [&](int run, const std::string& trace) {
          if (run == 1) first = trace;
          return run == 1 ? Verdict{"", 0} : compareWithFirstRun(first, trace, run);
        },
        out);
    const size_t made = leakingRun == 0 ? 4 : static_cast<size_t>(leakingRun);
    ASSERT_EQ(repetition.times.size(), made) << "leaking run " << leakingRun;
    EXPECT_EQ(repetition.times.back().wallSeconds, 1.0 + static_cast<double>(made));
    EXPECT_EQ(repetition.firstTrace, kFirst);
    EXPECT_EQ(repetition.failure.status, leakingRun == 0 ? 0 : 1) << "leaking run " << leakingRun;
    std::string expected;
    for (size_t run = 1; run <= made; run++)
      expected += runLine(static_cast<int>(run), 4,
                          {1.0 + static_cast<double>(run), 0.5 + static_cast<double>(run)});
    expected += repetition.failure.text;
    EXPECT_EQ(out.str(), expected) << "leaking run " << leakingRun;
  }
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
