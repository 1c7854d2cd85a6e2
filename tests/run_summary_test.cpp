// The summary of repeated runs and the verdict on how steady they were, on synthetic figures.
#include "run_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RunSummary, GivesTheMedianTheSpreadAndWhatPendroxWouldReport) {
  const std::vector<RunTimes> runs = {
      {24.92, 24.8}, {23.60, 23.5}, {24.10, 24.0}, {24.50, 24.4}, {23.90, 23.8}};
  const RunSummary summary = summarizeRuns(runs, 12);
  EXPECT_EQ(summary.runs, 5);
  EXPECT_DOUBLE_EQ(summary.medianWall, 24.10);
  EXPECT_DOUBLE_EQ(summary.fastestWall, 23.60);
  EXPECT_DOUBLE_EQ(summary.slowestWall, 24.92);
  EXPECT_NEAR(summary.wallSpreadPercent, (24.92 - 23.60) / 24.10 * 100, 1e-9);
  EXPECT_EQ(summary.medianNumber, 288);
  EXPECT_EQ(summary.fastestNumber, 276);
  EXPECT_EQ(summary.slowestNumber, 288);
  EXPECT_EQ(summaryLines(summary),
            "wall-clock seconds: median 24.10, fastest 23.60, slowest 24.92; spread 5.5%\n"
            "pendrox would report 288 for the median run (276 to 288 over the runs)\n");
  EXPECT_EQ(summarizeRuns(runs, 13).medianNumber, 312);
}

TEST(RunSummary, TheMedianOfAnEvenCountIsTheMeanOfTheMiddleTwo) {
  EXPECT_DOUBLE_EQ(medianOf({4, 1, 3, 2}), 2.5);
  EXPECT_DOUBLE_EQ(medianOf({7}), 7);
}

TEST(RunSummary, OneRunIsReportedAsSuch) {
  const RunSummary summary = summarizeRuns({{24.5, 24.4}}, 12);
  EXPECT_EQ(summary.wallSpreadPercent, 0);
  EXPECT_EQ(summaryLines(summary),
            "wall-clock seconds: 24.50 (one run; --runs N repeats it)\n"
            "pendrox would report 288 for this run\n");
  EXPECT_EQ(runLine(1, 1, {24.5, 24.4}), "run 1 of 1: wall-clock 24.50 s, CPU 24.40 s\n");
}

TEST(RunSummary, TheVerdictNamesEveryReasonFoundInTheFigures) {
  struct Case {
    const char* name;
    std::vector<RunTimes> runs;
    bool releaseBuild;
    std::string verdict;
  };
  const Case cases[] = {
      {"steady", {{24.0, 23.9}, {24.3, 24.2}, {24.1, 24.0}}, true, "steady\n"},
      {"one run only", {{24.0, 23.9}}, true, "steady\n"},
      {"busy: wall-clock time above CPU time",
       {{24.0, 23.9}, {30.0, 24.0}, {24.1, 24.0}},
       true,
       "unsteady: other programs took the processor (wall-clock time above CPU time in run 2)\n"},
      {"busy in two runs, one run only busy too",
       {{29.0, 24.0}, {30.0, 24.0}},
       true,
       "unsteady: other programs took the processor (wall-clock time above CPU time in runs 1, "
       "2)\n"},
      {"the processor's speed changed between runs",
       {{24.0, 23.9}, {28.0, 27.9}, {24.1, 24.0}},
       true,
       "unsteady: the processor's speed changed between runs (CPU seconds spread by 16.7%)\n"},
      {"a slow first run",
       {{27.0, 26.9}, {24.0, 23.9}, {24.1, 24.0}, {24.0, 23.9}},
       true,
       "unsteady: the processor's speed changed between runs (CPU seconds spread by 12.5%); the "
       "first run was slower than the others (warm-up: 27.00 s against a median of 24.00 s)\n"},
      {"a first run slower by less than the steady spread",
       {{24.5, 24.4}, {24.0, 23.9}, {24.1, 24.0}},
       true,
       "steady\n"},
      {"wall-clock times that spread with no cause in the figures",
       {{24.0, 23.0}, {26.0, 23.9}, {24.1, 23.2}},
       true,
       "unsteady: the wall-clock times spread by 8.3% (steady: at most 5%)\n"},
      {"not a release build",
       {{24.0, 23.9}, {24.3, 24.2}},
       false,
       "unsteady: not a release build (make release): its number does not count\n"},
  };
  for (const Case& c : cases) {
    const RunSummary summary = summarizeRuns(c.runs, 12);
    const Steadiness steadiness = judgeRuns(c.runs, summary, c.releaseBuild);
    EXPECT_EQ(verdictLine(steadiness), c.verdict) << "case " << c.name;
    EXPECT_EQ(steadiness.steady, c.verdict == "steady\n") << "case " << c.name;
  }
}

}  // namespace
