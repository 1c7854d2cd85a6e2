// Repeated runs of the workload: their times, the summary of the times and the verdict on how
// steady they were. All times are seconds; the wall-clock time is what pendrox reports.
#ifndef PENDROX_TOOLS_RUN_SUMMARY_H
#define PENDROX_TOOLS_RUN_SUMMARY_H

#include <string>
#include <vector>

// The wall-clock and CPU seconds of one run of the workload.
struct RunTimes {
  double wallSeconds;
  double cpuSeconds;
};

// The largest spread ((slowest - fastest) / median) of steady runs, in percent. One second is one
// step of pendrox's number and 4.2% of a 24-second run: runs that spread by more than 5% give
// numbers more than a step apart.
const double kSteadySpreadPercent = 5.0;

// The figures of repeated runs; spreads are in percent, the numbers are what pendrox would print
// for a run of that many wall-clock seconds (whole seconds times allowedTimeFactor).
struct RunSummary {
  int runs;
  double medianWall;
  double fastestWall;
  double slowestWall;
  double wallSpreadPercent;
  double cpuSpreadPercent;
  int medianNumber;
  int fastestNumber;
  int slowestNumber;
};

// Requires: at least one run.
RunSummary summarizeRuns(const std::vector<RunTimes>& runs, int allowedTimeFactor);

// Whether the runs were steady, and every reason found in the figures when they were not.
struct Steadiness {
  bool steady;
  std::vector<std::string> reasons;
};
Steadiness judgeRuns(const std::vector<RunTimes>& runs, const RunSummary& summary,
                     bool releaseBuild);

// The lines that pendrox-trace prints: one run, the summary, and the verdict ("steady", or
// "unsteady: " and the reasons separated by "; ").
std::string runLine(int run, int runs, const RunTimes& times);
std::string summaryLines(const RunSummary& summary);
std::string verdictLine(const Steadiness& steadiness);

// The median of values; requires at least one.
double medianOf(std::vector<double> values);

#endif  // PENDROX_TOOLS_RUN_SUMMARY_H
