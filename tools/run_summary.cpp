/*
 * Turns the wall-clock and CPU times of repeated runs into figures, a verdict and the lines that
 * report them. summarizeRuns comes first, since judgeRuns takes its RunSummary; the Steadiness
 * that judgeRuns returns then goes to countReasons, verdictName and verdictLine. Underneath,
 * clockNumbers models a clock that counts whole seconds, and the possible numbers and their
 * chances come from it. Lists of reasons carry the decisions as well as the explanations: runs
 * without a timing reason are steady.
 */
#include "run_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "record_rules_data.h"

namespace {

// (largest - smallest) / median of values, in percent; 0 for a median of 0.
double spreadPercentOf(const std::vector<double>& values) {
  // Times of 10, 11 and 12 s give (12 - 10) / 11, about 18.2%. medianOf reads the first element or
  // more, so values must not be empty.
  const double median = medianOf(values);
  // CPU times can be 0 for very short runs; this avoids dividing by it.
  if (median <= 0) return 0;
  const auto [smallest, largest] = std::minmax_element(values.begin(), values.end());
  return (*largest - *smallest) / median * 100;
}

// Takes up to three doubles. A format with fewer conversions ignores the rest, as printf allows;
// integers must go through std::to_string instead. Text beyond 199 characters is cut.
std::string formatted(const char* format, double first, double second = 0, double third = 0) {
  char text[200];
  std::snprintf(text, sizeof text, format, first, second, third);
  return text;
}

// A figure as the reasons write it: "%.2f" for seconds, "%.1f" or "%.0f" for percents.
std::string figure(const char* format, double value) { return formatted(format, value); }

std::string busyReason(const std::vector<RunTimes>& runs) {
  // Collects the numbers of the busy runs, counted from 1, with a leading space: runs 1 and 3 give
  // " 1, 3", which becomes "runs 1, 3", and run 2 alone becomes "run 2".
  std::string slowed;
  for (size_t i = 0; i < runs.size(); i++)
    if (machineWasBusy(runs[i].wallSeconds, runs[i].cpuSeconds))
      slowed += (slowed.empty() ? " " : ", ") + std::to_string(i + 1);
  if (slowed.empty()) return "";
  // A comma appears only between two numbers, so it shows that there are several.
  const bool several = slowed.find(',') != std::string::npos;
  return filledIn(kReasonBusy, {{"runs", (several ? "runs" : "run") + slowed}});
}

// The first run slower than every other, and slower than their median by more than the steady
// spread: the caches, the page tables and the processor's clock were still warming up.
std::string warmUpReason(const std::vector<RunTimes>& runs) {
  // With a single run there are no others to compare with, and the median and maximum below need
  // at least one.
  if (runs.size() < 2) return "";
  std::vector<double> others;
  for (size_t i = 1; i < runs.size(); i++) others.push_back(runs[i].wallSeconds);
  const double othersMedian = medianOf(others);
  const double first = runs[0].wallSeconds;
  // Both tests must pass. Were the limit 5%, others of 10.0 and 10.2 s would have a median of 10.1
  // s, so a first run of 10.5 s, below 10.605 s, is not called warming up, but one of 10.7 s is.
  if (first <= *std::max_element(others.begin(), others.end()) ||
      first <= othersMedian * (1 + kSteadySpreadPercent / 100))
    return "";
  return filledIn(kReasonWarmUp,
                  {{"first", figure("%.2f", first)}, {"others", figure("%.2f", othersMedian)}});
}

// The reasons found in the times themselves.
std::vector<std::string> timingReasons(const std::vector<RunTimes>& runs,
                                       const RunSummary& summary) {
  // Any entry here makes the runs unsteady in judgeRuns, so a new check added to this function
  // changes verdicts and not just their wording.
  std::vector<std::string> reasons;
  const std::string busy = busyReason(runs);
  if (!busy.empty()) reasons.push_back(busy);
  // CPU time leaves out waiting for other programs, so a spread in it means that the work itself
  // ran at different speeds.
  if (summary.cpuSpreadPercent > kSteadySpreadPercent)
    reasons.push_back(
        filledIn(kReasonSpeed, {{"percent", figure("%.1f", summary.cpuSpreadPercent)}}));
  const std::string warmUp = warmUpReason(runs);
  if (!warmUp.empty()) reasons.push_back(warmUp);
  // The plain spread is the fallback, named only when no check above found a more specific reason;
  // it must therefore stay last.
  if (reasons.empty() && summary.wallSpreadPercent > kSteadySpreadPercent)
    reasons.push_back(
        filledIn(kReasonSpread, {{"percent", figure("%.1f", summary.wallSpreadPercent)},
                                 {"limit", figure("%.0f", kSteadySpreadPercent)}}));
  return reasons;
}

// The run with the most of a counter of the machine (the first of equals), or -1 when no run has
// any.
template <typename Count>
int runWithMost(const std::vector<RunMachine>& machine, Count RunMachine::*counter) {
  // Counters of -1 (unknown) and 0 are passed over. The strict comparison keeps the first of
  // equals: 0, 3, 3 gives index 1, which the reasons call run 2.
  int most = -1;
  for (size_t i = 0; i < machine.size(); i++)
    if (machine[i].*counter > 0 && (most < 0 || machine[i].*counter > machine[most].*counter))
      most = static_cast<int>(i);
  return most;
}

// The reasons from the machine's state that explain runs that disagreed: heat throttling and a
// hypervisor's steal during a run (the run with the most) from kStealSharePercent of its time,
// other programs busy before the runs.
std::vector<std::string> stateReasons(const std::vector<RunTimes>& runs,
                                      const std::vector<RunMachine>& machine,
                                      double busyPercentBeforeRuns) {
  std::vector<std::string> reasons;
  const int throttled = runWithMost(machine, &RunMachine::throttleEvents);
  if (throttled >= 0)
    reasons.push_back(
        filledIn(kReasonThrottled, {{"events", std::to_string(machine[throttled].throttleEvents)},
                                    {"run", std::to_string(throttled + 1)}}));
  const int stolen = runWithMost(machine, &RunMachine::stealSeconds);
  // The index comes from machine, whose length may differ from that of runs, so it is checked
  // before runs is read. Were the share 1%, a run of 60 s would need 0.6 s of steal to be named.
  if (stolen >= 0 && static_cast<size_t>(stolen) < runs.size() &&
      machine[stolen].stealSeconds >= runs[stolen].wallSeconds * kStealSharePercent / 100)
    reasons.push_back(
        filledIn(kReasonSteal, {{"seconds", figure("%.2f", machine[stolen].stealSeconds)},
                                {"run", std::to_string(stolen + 1)}}));
  // An unknown share is negative and so stays below a limit of 0 or more.
  if (busyPercentBeforeRuns > kBusyBeforeRunsPercent)
    reasons.push_back(
        filledIn(kReasonBusyBefore, {{"percent", figure("%.0f", busyPercentBeforeRuns)}}));
  return reasons;
}

// The frequency policy as its count reason names it: the governors and the energy preferences,
// each joined by commas, the two parts by "/".
std::string policyText(const MachineState& state) {
  // Governors "powersave" with preferences "power" and "balance_power" give
  // "powersave/power,balance_power"; without governors the slash is left out as well.
  const auto joined = [](const std::vector<std::string>& values) {
    std::string text;
    for (const std::string& value : values) text += (text.empty() ? "" : ",") + value;
    return text;
  };
  std::string policy = joined(state.governors);
  if (!state.energyPreferences.empty())
    policy += (policy.empty() ? "" : "/") + joined(state.energyPreferences);
  return policy;
}

// What the counting of a record looks at.
struct CountFacts {
  // These refer to the arguments of countReasons, so a CountFacts must not outlive that call.
  const RunConditions& conditions;
  const MachineState& state;
  const Steadiness& steadiness;
};
using Figures = std::vector<std::pair<std::string, std::string>>;

Figures noFigures(const CountFacts&) { return {}; }

// Each counting rule's condition, under the name of its rule in tools/record_rules.txt: whether it
// holds, and the figures of its text. The file gives the rules' order, texts and marks.
struct CountCondition {
  const char* rule;
  // Plain function pointers, to which lambdas without captures convert; that keeps the table
  // constexpr, as the check at build time needs.
  bool (*holds)(const CountFacts&);
  Figures (*figures)(const CountFacts&);
};
// Several conditions can hold at once, each adding its own reason. Two pairs exclude each other:
// power_plan and power_policy through powerPlanSaving, unsteady and not_judged through judged. The
// order here has no effect on the output.
constexpr CountCondition kCountConditions[] = {
    {"not_verified", [](const CountFacts& f) { return !f.conditions.verified; }, noFigures},
    {"not_release", [](const CountFacts& f) { return !f.conditions.releaseBuild; }, noFigures},
    {"emulator", [](const CountFacts& f) { return !f.conditions.emulator.empty(); },
     [](const CountFacts& f) -> Figures {
       return {{"emulator", f.conditions.emulator}};
     }},
    {"emulator_unknown", [](const CountFacts& f) { return !f.conditions.emulatorKnown; },
     noFigures},
    {"battery", [](const CountFacts& f) { return f.state.powerSource == "battery"; }, noFigures},
    {"power_plan",
     [](const CountFacts& f) { return powerSaving(f.state) && f.state.powerPlanSaving; },
     [](const CountFacts& f) -> Figures {
       return {{"plan", f.state.powerPlan}};
     }},
    {"power_policy",
     [](const CountFacts& f) { return powerSaving(f.state) && !f.state.powerPlanSaving; },
     [](const CountFacts& f) -> Figures {
       return {{"policy", policyText(f.state)}};
     }},
    {"unsteady", [](const CountFacts& f) { return f.steadiness.judged && !f.steadiness.steady; },
     noFigures},
    {"not_judged", [](const CountFacts& f) { return !f.steadiness.judged; }, noFigures},
};

// The counting rules of the file and the conditions above name each other, each once: a rule added
// to the file without its condition here, or a condition without its rule, stops the build.
constexpr CountRule kRulesOfTheFile[] = {PENDROX_COUNT_RULES};

// Compares at build time, where std::strcmp cannot be used. The loop stops at the first difference
// or the end, and the names are equal only if both ended: "power" against "power_plan" stops at
// the terminator and "_", which differ.
constexpr bool sameName(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    a++;
    b++;
  }
  return *a == *b;
}

template <typename Named, size_t size>
constexpr int timesNamed(const Named (&items)[size], const char* name, const char* Named::*field) {
  // The pointer to member selects which field holds the name, so one function counts in both the
  // rules and the conditions.
  int times = 0;
  for (const Named& item : items) times += sameName(item.*field, name) ? 1 : 0;
  return times;
}

constexpr bool eachRuleHasOneCondition() {
  // Each direction catches what the other misses: this loop finds a rule with no condition or with
  // two, the next one a condition whose rule is absent or listed twice.
  for (const CountRule& rule : kRulesOfTheFile)
    if (timesNamed(kCountConditions, rule.name, &CountCondition::rule) != 1) return false;
  for (const CountCondition& condition : kCountConditions)
    if (timesNamed(kRulesOfTheFile, condition.rule, &CountRule::name) != 1) return false;
  return true;
}
static_assert(eachRuleHasOneCondition(),
              "each count_ rule of tools/record_rules.txt needs one condition in kCountConditions, "
              "and each condition its rule");

// "264 (75%) or 276 (25%)", or "264" for whole seconds.
std::string numbersText(const ClockNumbers& numbers) {
  // Only exactly whole seconds leave out the second number. The chances are rounded for display,
  // so a tiny one still appears, as "(0%)".
  if (numbers.upperChance <= 0) return std::to_string(numbers.lower);
  return std::to_string(numbers.lower) +
         formatted(" (%.0f%%) or ", 100 * (1 - numbers.upperChance)) +
         std::to_string(numbers.upper) + formatted(" (%.0f%%)", 100 * numbers.upperChance);
}

}  // namespace

bool machineWasBusy(double wallSeconds, double cpuSeconds) {
  // Multiplying instead of dividing allows a CPU time of 0, for which any positive wall-clock time
  // is busy. Were the limit 10%, 20 s of CPU time would allow up to 22 s, the limit itself
  // included.
  return wallSeconds > cpuSeconds * (1 + kBusyPercent / 100);
}

ClockNumbers clockNumbers(double wallSeconds, int allowedTimeFactor) {
  // A whole-second clock read at both ends of a run of 22.25 s counts 22 ticks, or 23 if the start
  // falls in the last quarter of a second, so the fraction is the chance of the upper number. With
  // factor 12: 264, 276 and 0.25. Negative times count as 0.
  const double whole = std::floor(std::max(wallSeconds, 0.0));
  const int seconds = static_cast<int>(whole);
  return {seconds * allowedTimeFactor, (seconds + 1) * allowedTimeFactor,
          std::max(wallSeconds, 0.0) - whole};
}

int mostLikelyNumber(double wallSeconds, int allowedTimeFactor) {
  const ClockNumbers numbers = clockNumbers(wallSeconds, allowedTimeFactor);
  // An even chance goes to the upper number: 22.5 s with factor 12 gives 276.
  return numbers.upperChance >= 0.5 ? numbers.upper : numbers.lower;
}

// Taken by value so that sorting leaves the caller's order of runs alone. values must not be
// empty; an even count gives the mean of the middle two, so 10 and 12 give 11.
double medianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  if (values.size() % 2 == 1) return values[middle];
  return (values[middle - 1] + values[middle]) / 2;
}

// Needs at least one run, because the median and the smallest and largest elements are read
// without a check.
RunSummary summarizeRuns(const std::vector<RunTimes>& runs, int allowedTimeFactor) {
  std::vector<double> walls;
  std::vector<double> cpus;
  for (const RunTimes& run : runs) {
    walls.push_back(run.wallSeconds);
    cpus.push_back(run.cpuSeconds);
  }
  RunSummary summary{};
  summary.runs = static_cast<int>(runs.size());
  summary.allowedTimeFactor = allowedTimeFactor;
  summary.medianWall = medianOf(walls);
  summary.fastestWall = *std::min_element(walls.begin(), walls.end());
  summary.slowestWall = *std::max_element(walls.begin(), walls.end());
  summary.wallSpreadPercent = spreadPercentOf(walls);
  summary.cpuSpreadPercent = spreadPercentOf(cpus);
  summary.medianNumber = mostLikelyNumber(summary.medianWall, allowedTimeFactor);
  // The mean over the clock's chances, which comes to the time multiplied by the factor: 264 *
  // 0.75 + 276 * 0.25 = 267 = 22.25 * 12.
  summary.expectedNumber = summary.medianWall * allowedTimeFactor;
  summary.lowestNumber = clockNumbers(summary.fastestWall, allowedTimeFactor).lower;
  const ClockNumbers slowest = clockNumbers(summary.slowestWall, allowedTimeFactor);
  // The upper number counts only if it can occur: with factor 12 a slowest run of exactly 23 s
  // ends the range at 276, not 288.
  summary.highestNumber = slowest.upperChance > 0 ? slowest.upper : slowest.lower;
  return summary;
}

Steadiness judgeRuns(const std::vector<RunTimes>& runs, const RunSummary& summary,
                     const std::vector<RunMachine>& machine, double busyPercentBeforeRuns) {
  std::vector<std::string> reasons = timingReasons(runs, summary);
  // Decided before the machine's state is looked at: throttling, steal or a busy machine explain
  // runs that disagreed but never make steady runs unsteady.
  const bool steady = reasons.empty();
  if (!steady) {
    const std::vector<std::string> state = stateReasons(runs, machine, busyPercentBeforeRuns);
    reasons.insert(reasons.end(), state.begin(), state.end());
  }
  // One run without a timing reason is not judged, as nothing confirms it; one run that was busy
  // is judged, and unsteady.
  return {steady, !steady || runs.size() > 1, reasons};
}

std::vector<std::string> countReasons(const RunConditions& conditions, const MachineState& state,
                                      const Steadiness& steadiness) {
  const CountFacts facts{conditions, state, steadiness};
  std::vector<std::string> reasons;
  // The rules form the outer loop so that the reasons come out in their order. The figures are
  // asked for only once the condition holds.
  for (const CountRule& rule : kCountRules)
    for (const CountCondition& condition : kCountConditions)
      if (sameName(condition.rule, rule.name) && condition.holds(facts))
        reasons.push_back(filledIn(rule.text, condition.figures(facts)));
  return reasons;
}

const char* verdictName(const Steadiness& steadiness) {
  // Must be tested first: judgeRuns leaves steady true for a single run that it did not judge.
  if (!steadiness.judged) return "not judged";
  return steadiness.steady ? "steady" : "unsteady";
}

// run is printed as given, so the caller counts from 1.
std::string runLine(int run, int runs, const RunTimes& times, int allowedTimeFactor) {
  return "run " + std::to_string(run) + " of " + std::to_string(runs) +
         formatted(": wall-clock %.2f s, CPU %.2f s", times.wallSeconds, times.cpuSeconds) +
         "; pendrox would print " +
         numbersText(clockNumbers(times.wallSeconds, allowedTimeFactor)) + '\n';
}

std::string summaryLines(const RunSummary& summary) {
  const std::string range =
      std::to_string(summary.lowestNumber) + " to " + std::to_string(summary.highestNumber);
  // Ends the line itself, so it must be the last piece of either text below.
  const std::string median = "most likely " + std::to_string(summary.medianNumber) +
                             formatted(", on average %.1f\n", summary.expectedNumber);
  // With one run the median, fastest and slowest are the same time and the spread is 0, so only
  // the time is given.
  if (summary.runs == 1)
    return formatted("wall-clock seconds: %.2f (one run; --runs N repeats it)\n",
                     summary.medianWall) +
           "pendrox would report " + range + " for this run; " + median;
  return formatted("wall-clock seconds: median %.2f, fastest %.2f, slowest %.2f",
                   summary.medianWall, summary.fastestWall, summary.slowestWall) +
         formatted("; spread %.1f%%\n", summary.wallSpreadPercent) + "pendrox would report " +
         range + " over the runs; for the median run " + median;
}

std::string verdictLine(const Steadiness& steadiness) {
  if (!steadiness.judged) return "not judged (one run)\n";
  if (steadiness.steady) return "steady\n";
  // judgeRuns sets steady to false only together with a reason, so the list is not empty here.
  std::string line = "unsteady: ";
  for (size_t i = 0; i < steadiness.reasons.size(); i++)
    line += (i == 0 ? "" : "; ") + steadiness.reasons[i];
  return line + '\n';
}
