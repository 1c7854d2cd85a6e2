// Repeated runs of the workload: their times, the summary of the times, what pendrox would print
// for them and the verdict on how steady they were. All times are seconds.
//
// pendrox reads the wall clock in whole seconds (time()) before and after the workload and prints
// the difference times its factor. The start falls anywhere within a second, so a workload of w
// seconds prints floor(w) x factor with the chance 1 - frac(w) and (floor(w) + 1) x factor with
// the chance frac(w). Every number below follows from the measured wall-clock seconds by that
// model.
#ifndef PENDROX_TOOLS_RUN_SUMMARY_H
#define PENDROX_TOOLS_RUN_SUMMARY_H

#include <string>
#include <vector>

#include "machine_state.h"
#include "record_rules.h"

// The wall-clock and CPU seconds of one run of the workload.
struct RunTimes {
  double wallSeconds;
  double cpuSeconds;
};

// A run was busy when its wall-clock time exceeds its CPU time by more than kBusyPercent
// (record_rules.h, where the verdict's limits and reason texts are, with why).
bool machineWasBusy(double wallSeconds, double cpuSeconds);

// What pendrox prints for a workload of wallSeconds: lower with the chance 1 - upperChance,
// upper with the chance upperChance (0 when the workload took whole seconds).
struct ClockNumbers {
  int lower;
  int upper;
  double upperChance;
};
ClockNumbers clockNumbers(double wallSeconds, int allowedTimeFactor);
// The more likely of the two numbers; the upper one at a chance of exactly one half.
int mostLikelyNumber(double wallSeconds, int allowedTimeFactor);

// The figures of repeated runs; spreads are in percent. The numbers are what pendrox would print:
// lowestNumber and highestNumber bound every number the runs could give (floor(fastest) and
// ceil(slowest), times the factor); for the median run, its most likely number and the expected
// one (median x factor, the mean over many starts).
struct RunSummary {
  int runs;
  int allowedTimeFactor;
  double medianWall;
  double fastestWall;
  double slowestWall;
  double wallSpreadPercent;
  double cpuSpreadPercent;
  int medianNumber;
  double expectedNumber;
  int lowestNumber;
  int highestNumber;
};

// Requires: at least one run.
RunSummary summarizeRuns(const std::vector<RunTimes>& runs, int allowedTimeFactor);

// What the machine did during one run, read before and after it: the seconds a hypervisor took
// (steal) and the thermal throttle events; -1 where unknown.
struct RunMachine {
  double stealSeconds;
  long long throttleEvents;
};

// The verdict says only whether the runs agreed: steady, unsteady with every reason found in the
// times (and then those of the machine's state that explain it: throttling, steal, programs busy
// before the runs), or not judged (one run, no reason).
struct Steadiness {
  bool steady;
  bool judged;
  std::vector<std::string> reasons;
};
// machine holds one element per run (or none when nothing was read); busyPercentBeforeRuns is -1
// when unknown.
Steadiness judgeRuns(const std::vector<RunTimes>& runs, const RunSummary& summary,
                     const std::vector<RunMachine>& machine, double busyPercentBeforeRuns);

// What a record's number is made with beside its runs: a run not verified against the reference,
// a build that make release did not make, or a program under an emulator gives a number that does
// not count.
struct RunConditions {
  bool verified;
  bool releaseBuild;
  std::string emulator;       // empty on the machine itself
  bool emulatorKnown = true;  // false where the system cannot tell whether an emulator runs the
                              // program (MachineIdentity's emulator unknown); emulator is empty
};

// Why the number does not count: the texts of the counting rules that hold (kCountRules, from
// tools/record_rules.txt), in the file's order; empty when it counts. An unknown emulator does
// not count either. The state adds battery
// power and a power-saving frequency policy or power plan; the verdict adds unsteady or not
// judged.
std::vector<std::string> countReasons(const RunConditions& conditions, const MachineState& state,
                                      const Steadiness& steadiness);

// "steady", "unsteady" or "not judged".
const char* verdictName(const Steadiness& steadiness);

// The lines that pendrox-trace prints: one run with the numbers pendrox could print for it, the
// summary, and the verdict ("steady", "not judged (one run)", or "unsteady: " and the reasons
// separated by "; ").
std::string runLine(int run, int runs, const RunTimes& times, int allowedTimeFactor);
std::string summaryLines(const RunSummary& summary);
std::string verdictLine(const Steadiness& steadiness);

// The median of values; requires at least one.
double medianOf(std::vector<double> values);

#endif  // PENDROX_TOOLS_RUN_SUMMARY_H
