// The summary of repeated runs, the numbers pendrox would print for them under its whole-second
// clock, and the verdict on how steady they were, on synthetic figures.
#include "run_summary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A wall time w gives floor(w) * factor or one factor more, and the fraction of w is the chance of
// the larger. For example 22.25 s at factor 12 gives 22 * 12 = 264 or 276, with 0.25 for 276.
TEST(RunSummary, TheClockGivesTheWholeSecondsOrOneMoreWithTheFractionAsItsChance) {
  struct Case {
    double wall;
    int factor;
    ClockNumbers numbers;
    // An even chance goes to the upper number: 22.5 s at factor 12 is expected as 276.
    int mostLikely;
  };
  // The rows cover both sides of one half, the tie, whole seconds and the bottom of the range. A
  // whole second still fills in the upper number, with chance 0, and a negative wall time is
  // treated as zero rather than rounded down to -12.
  const Case cases[] = {
      {22.25, 12, {264, 276, 0.25}, 264}, {22.75, 12, {264, 276, 0.75}, 276},
      {22.5, 12, {264, 276, 0.5}, 276},   {24.9, 12, {288, 300, 0.9}, 300},
      {25.0, 12, {300, 312, 0.0}, 300},   {22.25, 13, {286, 299, 0.25}, 286},
      {29.0, 13, {377, 390, 0.0}, 377},   {0.09, 12, {0, 12, 0.09}, 0},
      {0.0, 12, {0, 12, 0.0}, 0},         {-0.5, 12, {0, 12, 0.0}, 0},
  };
  for (const Case& c : cases) {
    const ClockNumbers numbers = clockNumbers(c.wall, c.factor);
    EXPECT_EQ(numbers.lower, c.numbers.lower) << "case " << c.wall << " x " << c.factor;
    EXPECT_EQ(numbers.upper, c.numbers.upper) << "case " << c.wall << " x " << c.factor;
    // The fraction left after taking off the whole seconds is not exact in binary, so it is
    // compared with a tolerance, while the two numbers must match exactly.
    EXPECT_NEAR(numbers.upperChance, c.numbers.upperChance, 1e-9)
        << "case " << c.wall << " x " << c.factor;
    EXPECT_EQ(mostLikelyNumber(c.wall, c.factor), c.mostLikely)
        << "case " << c.wall << " x " << c.factor;
  }
}

// The lowest number comes from the fastest run rounded down and the highest from the slowest run
// rounded up. The median number is the likeliest one for the median run, and the expected number
// is that run's wall time times the factor, because weighting the two possible numbers by their
// chances gives just that.
TEST(RunSummary, TheRangeRunsFromTheFastestsWholeSecondsToTheSlowestsNextSecond) {
  struct Case {
    const char* name;
    std::vector<RunTimes> runs;
    int factor;
    int lowest;
    int highest;
    int median;
    double expected;
  };
  // In the first row 22.76 s gives 22 * 12 = 264, 23.30 s gives 24 * 12 = 288, and the median
  // 22.79 s is nearer 23, so 276. In the second row the slowest run is exactly 23 s, so the range
  // stops at 276 and not at 288: a number with chance 0 does not widen it.
  const Case cases[] = {
      {"the issue's record",
       {{23.30, 23.2}, {22.79, 22.7}, {22.76, 22.7}},
       12,
       264,
       288,
       276,
       22.79 * 12},
      {"whole seconds at both ends",
       {{22.0, 22.0}, {23.0, 23.0}, {22.5, 22.5}},
       12,
       264,
       276,
       276,
       22.5 * 12},
      {"one run", {{22.25, 22.2}}, 12, 264, 276, 264, 22.25 * 12},
      {"Windows", {{23.83, 23.8}, {22.91, 22.9}, {25.80, 25.7}}, 13, 286, 338, 312, 23.83 * 13},
  };
  for (const Case& c : cases) {
    const RunSummary summary = summarizeRuns(c.runs, c.factor);
    EXPECT_EQ(summary.allowedTimeFactor, c.factor) << "case " << c.name;
    EXPECT_EQ(summary.lowestNumber, c.lowest) << "case " << c.name;
    EXPECT_EQ(summary.highestNumber, c.highest) << "case " << c.name;
    EXPECT_EQ(summary.medianNumber, c.median) << "case " << c.name;
    EXPECT_NEAR(summary.expectedNumber, c.expected, 1e-9) << "case " << c.name;
  }
}

// The runs are given out of order, so the summary has to find the fastest, median and slowest
// itself instead of relying on their positions.
TEST(RunSummary, GivesTheMedianTheSpreadAndWhatPendroxWouldReport) {
  const std::vector<RunTimes> runs = {
      {24.92, 24.8}, {23.60, 23.5}, {24.10, 24.0}, {24.50, 24.4}, {23.90, 23.8}};
  const RunSummary summary = summarizeRuns(runs, 12);
  EXPECT_EQ(summary.runs, 5);
  EXPECT_DOUBLE_EQ(summary.medianWall, 24.10);
  EXPECT_DOUBLE_EQ(summary.fastestWall, 23.60);
  EXPECT_DOUBLE_EQ(summary.slowestWall, 24.92);
  // The spread is slowest minus fastest as a percentage of the median, not of the fastest: 1.32 /
  // 24.10 is about 5.48%, printed as 5.5%. CPU seconds get their own spread over their own median,
  // 24.0.
  EXPECT_NEAR(summary.wallSpreadPercent, (24.92 - 23.60) / 24.10 * 100, 1e-9);
  EXPECT_NEAR(summary.cpuSpreadPercent, (24.8 - 23.5) / 24.0 * 100, 1e-9);
  // The range is 23 * 12 = 276 to 25 * 12 = 300. The median run, 24.10 s, most likely shows 24 *
  // 12 = 288 and averages 24.10 * 12 = 289.2.
  EXPECT_EQ(summaryLines(summary),
            "wall-clock seconds: median 24.10, fastest 23.60, slowest 24.92; spread 5.5%\n"
            "pendrox would report 276 to 300 over the runs; for the median run most likely 288, "
            "on average 289.2\n");
}

// The input is unsorted on purpose: the middle two by value are 2 and 3, while those by position
// are 1 and 3 and would give 2.
TEST(RunSummary, TheMedianOfAnEvenCountIsTheMeanOfTheMiddleTwo) {
  EXPECT_DOUBLE_EQ(medianOf({4, 1, 3, 2}), 2.5);
  EXPECT_DOUBLE_EQ(medianOf({7}), 7);
}

// The lower number is printed first, and its chance is what the upper one leaves: 22.25 s gives
// 75% for 264 and 25% for 276.
TEST(RunSummary, EachRunLineGivesTheNumbersPendroxCouldPrintWithTheirChances) {
  EXPECT_EQ(runLine(1, 3, {22.25, 22.2}, 12),
            "run 1 of 3: wall-clock 22.25 s, CPU 22.20 s; pendrox would print 264 (75%) or 276 "
            "(25%)\n");
  // On a whole second the upper number has no chance, so only 25 * 13 = 325 is printed, without a
  // percentage.
  EXPECT_EQ(runLine(2, 3, {25.0, 24.9}, 13),
            "run 2 of 3: wall-clock 25.00 s, CPU 24.90 s; pendrox would print 325\n");
}

// With a single run there is nothing to compare, so the spread is 0 and the text changes to its
// one-run form. 24.5 s sits on the tie, hence 300 as most likely, although the average is 294.0.
TEST(RunSummary, OneRunIsReportedAsSuchAndNotJudged) {
  const RunSummary summary = summarizeRuns({{24.5, 24.4}}, 12);
  EXPECT_EQ(summary.wallSpreadPercent, 0);
  EXPECT_EQ(summaryLines(summary),
            "wall-clock seconds: 24.50 (one run; --runs N repeats it)\n"
            "pendrox would report 288 to 300 for this run; most likely 300, on average 294.0\n");
  // The empty list and -1 stand for no per-run machine figures and no measure of the load before
  // the runs; neither may add a reason.
  const Steadiness steadiness = judgeRuns({{24.5, 24.4}}, summary, {}, -1);
  EXPECT_FALSE(steadiness.judged);
  EXPECT_STREQ(verdictName(steadiness), "not judged");
  EXPECT_EQ(verdictLine(steadiness), "not judged (one run)\n");
}

// The limits and texts are the rules' (tools/record_rules.txt, held against the program by
// RecordRules): the cases below lie far from the limits, or at them as the rules give them.
std::string percentText(const char* format, double value) {
  // Room for one short formatted number; snprintf cuts off anything longer instead of writing past
  // the end.
  char text[32];
  // The format must take exactly one double, since it is handed straight to snprintf. The cases
  // below use it for seconds as well as percentages.
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// "(steady: at most 5%)", as the spread's reason gives the limit.
std::string steadyLimit() {
  // Building the text from the constant keeps the expected verdicts in step when the limit
  // changes. It is rounded to a whole percent.
  return "(steady: at most " + percentText("%.0f", kSteadySpreadPercent) + "%)";
}

// The limit itself still counts as not busy; only time beyond it does. A wall time below the CPU
// time is not busy, and with no CPU time at all, any wall time above zero is.
TEST(RunSummary, TheMachineWasBusyWhenWallTimeExceedsCpuTimeByMoreThanTheBusyLimit) {
  struct Case {
    double wall;
    double cpu;
    bool busy;
  };
  const double limit = 1 + kBusyPercent / 100;
  const Case cases[] = {
      {24.0, 24.0, false},
      {24.0 * limit, 24.0, false},
      {24.0 * limit + 0.01, 24.0, true},
      {10.0 * limit, 10.0, false},
      {10.0 * limit + 0.01, 10.0, true},
      {9.0, 10.0, false},
      {0.0, 0.0, false},
      {0.5, 0.0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(machineWasBusy(c.wall, c.cpu), c.busy) << "case " << c.wall << " / " << c.cpu;
}

// A cause found in the run times replaces the plain spread reason, which appears only when no such
// cause is found. The machine's state can only add to an unsteady verdict, never create one.
TEST(RunSummary, TheVerdictNamesEveryReasonFoundInTheFiguresAndTheStateThatExplainsThem) {
  struct Case {
    const char* name;
    std::vector<RunTimes> runs;
    // Each entry holds one run's seconds of steal, then its throttling events, in the order of the
    // runs.
    std::vector<RunMachine> machine;
    double busyBefore;
    std::string verdict;
  };
  // One entry for each of three runs, so it fits only the cases with three runs.
  const std::vector<RunMachine> quiet = {{0, 0}, {0, 0}, {0, 0}};
  const double limit = 1 + kSteadySpreadPercent / 100;
  // A first run slower than the later runs' median (20.01 s) by more than the steady spread,
  // though not by the steady spread of their mean or of their slowest: only the median rule calls
  // it a warm-up. The CPU seconds spread by half the steady spread.
  const double warmUp = 20.01 * limit + 0.04;
  // Cases meant not to look busy have wall times up to 8.8% above CPU time (26.0 against 23.9), so
  // kBusyPercent must stay above that. In the warm-up case the later runs' median is (20.0 +
  // 20.02) / 2 = 20.01, while the 20.0 * limit run pulls their mean up to hide the slow start. For
  // heat, runs 2 and 3 tie at 41 events and the earlier one is named. A single run is judged after
  // all when its wall time shows it was busy.
  const Case cases[] = {
      {"steady", {{24.0, 23.9}, {24.3, 24.2}, {24.1, 24.0}}, quiet, 2, "steady\n"},
      {"one run only", {{24.0, 23.9}}, {{0, 0}}, 2, "not judged (one run)\n"},
      {"a spread within the steady spread",
       {{20.0, 20.0}, {20.0 * (1 + kSteadySpreadPercent / 200), 20.0}, {20.0, 20.0}},
       {},
       -1,
       "steady\n"},
      {"a spread just past the steady spread",
       {{20.0, 20.0}, {20.0 * limit + 0.02, 20.0}, {20.0, 20.0}},
       {},
       -1,
       "unsteady: the wall-clock times spread by " +
           percentText("%.1f", kSteadySpreadPercent + 0.1) + "% " + steadyLimit() + "\n"},
      {"busy: wall-clock time above CPU time",
       {{24.0, 23.9}, {30.0, 24.0}, {24.1, 24.0}},
       quiet,
       -1,
       "unsteady: other programs took the processor (wall-clock time above CPU time in run 2)\n"},
      {"busy in two runs",
       {{29.0, 24.0}, {30.0, 24.0}},
       {},
       -1,
       "unsteady: other programs took the processor (wall-clock time above CPU time in runs 1, "
       "2)\n"},
      {"one busy run is judged",
       {{30.0, 24.0}},
       {},
       -1,
       "unsteady: other programs took the processor (wall-clock time above CPU time in run 1)\n"},
      {"the processor's speed changed between runs",
       {{24.0, 23.9}, {28.0, 27.9}, {24.1, 24.0}},
       quiet,
       -1,
       "unsteady: the processor's speed changed between runs (CPU seconds spread by 16.7%)\n"},
      {"a slow first run",
       {{27.0, 26.9}, {24.0, 23.9}, {24.1, 24.0}, {24.0, 23.9}},
       {},
       -1,
       "unsteady: the processor's speed changed between runs (CPU seconds spread by 12.5%); "
       "the "
       "first run was slower than the others (warm-up: 27.00 s against a median of 24.00 s)\n"},
      {"a warm-up that only the later runs' median shows",
       {{warmUp, 20.0 * (1 + kSteadySpreadPercent / 200)},
        {20.0, 20.0},
        {20.0, 20.0},
        {20.02, 20.0},
        {20.0 * limit, 20.0}},
       {},
       -1,
       "unsteady: the first run was slower than the others (warm-up: " +
           percentText("%.2f", warmUp) + " s against a median of 20.01 s)\n"},
      {"a first run slower by less than the steady spread",
       {{24.5, 24.4}, {24.0, 23.9}, {24.1, 24.0}},
       {},
       -1,
       "steady\n"},
      {"wall-clock times that spread with no cause in the figures",
       {{24.0, 23.0}, {26.0, 23.9}, {24.1, 23.2}},
       {},
       -1,
       "unsteady: the wall-clock times spread by 8.3% " + steadyLimit() + "\n"},
      {"heat throttling explains a change of speed, the run with the most events named",
       {{24.0, 23.9}, {28.0, 27.9}, {24.1, 24.0}},
       {{0, 3}, {0, 41}, {0, 41}},
       -1,
       "unsteady: the processor's speed changed between runs (CPU seconds spread by "
       "16.7%); the "
       "processor was throttled for heat (41 events in run 2)\n"},
      {"steal explains wall-clock times that spread",
       {{24.0, 23.0}, {26.0, 23.9}, {24.1, 23.2}},
       {{0.01, 0}, {1.5, 0}, {0.02, 0}},
       -1,
       "unsteady: the wall-clock times spread by 8.3% " + steadyLimit() +
           "; a hypervisor took time (1.50 s of steal in run 2)\n"},
      {"steal below its share of its run explains nothing",
       {{24.0, 23.0}, {26.0, 23.9}, {24.1, 23.2}},
       {{0.1, 0}, {26.0 * kStealSharePercent / 100 - 0.01, 0}, {0.02, 0}},
       -1,
       "unsteady: the wall-clock times spread by 8.3% " + steadyLimit() + "\n"},
      {"programs busy before the runs, past their limit",
       {{24.0, 23.9}, {30.0, 24.0}, {24.1, 24.0}},
       quiet,
       52.4,
       "unsteady: other programs took the processor (wall-clock time above CPU time "
       "in run 2); "
       "other programs were busy before the runs (52% of the processor)\n"},
      {"programs busy before the runs, at their limit",
       {{24.0, 23.9}, {30.0, 24.0}, {24.1, 24.0}},
       quiet,
       kBusyBeforeRunsPercent,
       "unsteady: other programs took the processor (wall-clock time above CPU time in run 2)\n"},
      {"steady runs stay steady whatever the state",
       {{24.0, 23.9}, {24.3, 24.2}, {24.1, 24.0}},
       {{2.0, 0}, {2.0, 9}, {2.0, 0}},
       80,
       "steady\n"},
  };
  for (const Case& c : cases) {
    const RunSummary summary = summarizeRuns(c.runs, 12);
    const Steadiness steadiness = judgeRuns(c.runs, summary, c.machine, c.busyBefore);
    EXPECT_EQ(verdictLine(steadiness), c.verdict) << "case " << c.name;
    // rfind from position 0 tests for a prefix, so both "steady" and "not judged" must come with
    // no reasons, and every "unsteady" with at least one.
    EXPECT_EQ(steadiness.reasons.empty(), c.verdict.rfind("unsteady", 0) != 0) << "case " << c.name;
  }
}

// Builds a state from the three settings the cases vary; fields not set here keep their
// value-initialized defaults.
MachineState stateOf(const std::string& powerSource, const std::vector<std::string>& preferences,
                     const std::string& powerPlan) {
  MachineState state{};
  state.powerSource = powerSource;
  state.energyPreferences = preferences;
  state.boost = -1;
  state.powerPlan = powerPlan;
  // The saving flag is derived from the plan's name, so a case cannot give a name and a flag that
  // disagree.
  state.powerPlanSaving = powerPlan == "Power saver";
  state.busyPercentBeforeRuns = -1;
  return state;
}

// Whether the number counts apart from whether the runs agreed: the verdict and the reasons why it
// does not count, in their order.
TEST(RunSummary, WhetherANumberCountsIsJudgedApartFromTheVerdict) {
  struct Case {
    const char* name;
    std::vector<RunTimes> runs;
    RunConditions conditions;
    MachineState state;
    std::vector<RunMachine> machine;
    const char* verdict;
    std::vector<std::string> countReasons;
  };
  const std::vector<RunTimes> steady = {{24.0, 23.9}, {24.3, 24.2}, {24.1, 24.0}};
  // The wall times spread by 2.0 / 24.1, about 8.3%, but no run looks busy and CPU time spreads by
  // only about 3.9%, so the runs are unsteady without a cause in the figures.
  const std::vector<RunTimes> spread = {{24.0, 23.0}, {26.0, 23.9}, {24.1, 23.2}};
  const RunConditions release{true, true, ""};
  const MachineState mains = stateOf("mains", {"balance_performance"}, "");
  // Battery, emulator and power saving leave the verdict at "steady" and show up only among the
  // count reasons. Energy preferences are quoted as the whole list joined by commas, not just the
  // saving one. The last case fixes the order: how the run was made, then the machine's power,
  // then the verdict.
  const Case cases[] = {
      {"steady, verified, release, on mains", steady, release, mains, {}, "steady", {}},
      {"steady but on battery",
       steady,
       release,
       stateOf("battery", {"balance_performance"}, ""),
       {},
       "steady",
       {"on battery power"}},
      {"steady under an emulator",
       steady,
       {true, true, "Wine 8.0"},
       stateOf("", {}, ""),
       {},
       "steady",
       {"run under an emulator (Wine 8.0)"}},
      {"steady under Windows' x86-64 emulation on an ARM64 machine",
       steady,
       {true, true, "x86-64 emulation on ARM64"},
       stateOf("mains", {}, "Balanced"),
       {},
       "steady",
       {"run under an emulator (x86-64 emulation on ARM64)"}},
      {"steady with the energy preference power",
       steady,
       release,
       stateOf("mains", {"balance_power", "power"}, ""),
       {},
       "steady",
       {"a power-saving frequency policy (balance_power,power)"}},
      {"steady under Windows' Power saver plan",
       steady,
       release,
       stateOf("mains", {}, "Power saver"),
       {},
       "steady",
       {"a power-saving power plan (Power saver)"}},
      {"unsteady from steal",
       spread,
       release,
       mains,
       {{0.01, 0}, {1.5, 0}, {0.02, 0}},
       "unsteady",
       {"unsteady"}},
      {"not judged", {{24.0, 23.9}}, release, mains, {}, "not judged", {"not judged (one run)"}},
      {"everything at once, in order",
       spread,
       {false, false, "Wine 8.0"},
       stateOf("battery", {"power"}, ""),
       {},
       "unsteady",
       {"not verified against the reference", "not a release build (make release)",
        "run under an emulator (Wine 8.0)", "on battery power",
        "a power-saving frequency policy (power)", "unsteady"}},
  };
  for (const Case& c : cases) {
    // The machine's state is not passed here, only to countReasons, which is what keeps the
    // verdict independent of it.
    const Steadiness steadiness = judgeRuns(c.runs, summarizeRuns(c.runs, 12), c.machine, -1);
    EXPECT_STREQ(verdictName(steadiness), c.verdict) << "case " << c.name;
    EXPECT_EQ(countReasons(c.conditions, c.state, steadiness), c.countReasons) << "case " << c.name;
  }
}

}  // namespace
