// The record's rules (tools/record_rules.txt) as pendrox-trace is built with them: the limits and
// texts are the file's, each limit holds at its edge as the file gives it, and records that
// pendrox-trace writes on either side of every limit read without a fault in the organisers'
// script, which reads the same file.
#include "record_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "run_record.h"
#include "run_summary.h"
#include "test_util.h"

#ifdef PENDROX_HAVE_JSON
#include <nlohmann/json.hpp>
#endif

namespace {

TEST(RecordRules, FilledInPutsEachFigureInItsPlace) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::pair<std::string, std::string>> figures;
    std::string filled;
  };
  const Case cases[] = {
      {"one figure", "steal in run {run}", {{"run", "2"}}, "steal in run 2"},
      {"two, one twice", "{a} and {b}, {a}", {{"a", "x"}, {"b", "{a}"}}, "x and {a}, x"},
      {"a figure without its place", "no place", {{"run", "2"}}, "no place"},
      {"a place without its figure", "in run {run}", {}, "in run {run}"},
      {"a figure that holds its own place", "{a}", {{"a", "{a}{a}"}}, "{a}{a}"},
  };
  for (const Case& c : cases) EXPECT_EQ(filledIn(c.text, c.figures), c.filled) << "case " << c.name;
}

#ifdef PENDROX_SOURCE_DIR
// The rules as the file holds them: {name: value}.
std::map<std::string, std::string> rulesOfTheFile() {
  std::istringstream lines(readFile(PENDROX_SOURCE_DIR "/tools/record_rules.txt"));
  std::map<std::string, std::string> rules;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t end = line.find(' ');
    const size_t value = line.find_first_not_of(' ', end);
    rules[line.substr(0, end)] = line.substr(value, line.find_last_not_of(' ') - value + 1);
  }
  return rules;
}

double fileLimit(const std::string& name) { return std::stod(rulesOfTheFile().at(name)); }

TEST(RecordRules, TheProgramsRulesAreTheFiles) {
  const std::map<std::string, std::string> rules = rulesOfTheFile();
  const std::pair<const char*, double> limits[] = {
      {"steady_spread_percent", kSteadySpreadPercent},
      {"busy_percent", kBusyPercent},
      {"busy_before_runs_percent", kBusyBeforeRunsPercent},
      {"steal_share_percent", kStealSharePercent},
  };
  for (const auto& [name, value] : limits) {
    ASSERT_EQ(rules.count(name), 1u) << name;
    EXPECT_EQ(std::stod(rules.at(name)), value) << name;
  }
  const std::pair<const char*, const char*> texts[] = {
      {"reason_busy", kReasonBusy},
      {"reason_speed", kReasonSpeed},
      {"reason_warm_up", kReasonWarmUp},
      {"reason_spread", kReasonSpread},
      {"reason_throttled", kReasonThrottled},
      {"reason_steal", kReasonSteal},
      {"reason_busy_before", kReasonBusyBefore},
      {"count_not_verified", kCountNotVerified},
      {"count_not_release", kCountNotRelease},
      {"count_emulator", kCountEmulator},
      {"count_emulator_unknown", kCountEmulatorUnknown},
      {"count_battery", kCountBattery},
      {"count_power_plan", kCountPowerPlan},
      {"count_power_policy", kCountPowerPolicy},
      {"count_unsteady", kCountUnsteady},
      {"count_not_judged", kCountNotJudged},
  };
  for (const auto& [name, text] : texts) EXPECT_EQ(rules.at(name), text) << name;
}

// Runs of 20 s whose second run is longer by percent.
std::vector<RunTimes> spreadRuns(double percent, double cpu = 19.99) {
  return {{20.0, cpu}, {20.0 * (1 + percent / 100), cpu}, {20.0, cpu}};
}

// A case at the edge of a limit: the runs, what the machine did in each, the busy share before
// them, and the reasons the verdict must give (by the words before their figures).
struct EdgeCase {
  const char* name;
  std::vector<RunTimes> runs;
  std::vector<RunMachine> machine;
  double busyBefore;
  std::vector<std::string> reasons;
};

std::vector<EdgeCase> edgeCases() {
  const double spread = fileLimit("steady_spread_percent");
  const double busyCpu = 20.0 / (1 + fileLimit("busy_percent") / 100);
  const double steal = 20.0 * fileLimit("steal_share_percent") / 100;
  const double before = fileLimit("busy_before_runs_percent");
  const std::vector<RunMachine> calm(3, RunMachine{0, 0});
  const std::vector<RunMachine> stolen = {{steal + 0.05, 0}, {0, 0}, {0, 0}};
  const std::vector<RunMachine> littleStolen = {{steal - 0.05, 0}, {0, 0}, {0, 0}};
  const std::string wide = "the wall-clock times spread by";
  return {
      {"spread on the limit", spreadRuns(spread), calm, 2, {}},
      {"spread past it", spreadRuns(spread + 1), calm, 2, {wide}},
      {"busy past the limit",
       std::vector<RunTimes>(3, RunTimes{20.0, busyCpu - 0.2}),
       calm,
       2,
       {"other programs took the processor"}},
      {"CPU seconds spread past the limit",
       {{20.0, 20.0}, {20.0, 20.0 * (1 + (spread + 1) / 100)}, {20.0, 20.0}},
       calm,
       2,
       {"the processor's speed changed between runs"}},
      {"warm-up past the limit",
       {{20.0 * (1 + (spread + 1) / 100), 19.99}, {20.0, 19.99}, {20.0, 19.99}},
       calm,
       2,
       {"the first run was slower than the others"}},
      {"steal past its share", spreadRuns(spread + 1), stolen, 2, {wide, "a hypervisor took time"}},
      {"steal below its share", spreadRuns(spread + 1), littleStolen, 2, {wide}},
      {"busy before on the limit", spreadRuns(spread + 1), calm, before, {wide}},
      {"busy before past it",
       spreadRuns(spread + 1),
       calm,
       before + 1,
       {wide, "other programs were busy before the runs"}},
  };
}

// The words of a reason before its figures.
std::string reasonWords(const std::string& reason) {
  const size_t end = std::min(reason.find(" ("), reason.find(" {"));
  const std::string words = reason.substr(0, end);
  const size_t digit = words.find_first_of("0123456789");
  return digit == std::string::npos ? words : words.substr(0, words.find_last_of(' ', digit));
}

TEST(RecordRules, EachLimitHoldsAtItsEdgeAsTheFileGivesIt) {
  for (const EdgeCase& c : edgeCases()) {
    const Steadiness steadiness =
        judgeRuns(c.runs, summarizeRuns(c.runs, 12), c.machine, c.busyBefore);
    std::vector<std::string> words;
    for (const std::string& reason : steadiness.reasons) words.push_back(reasonWords(reason));
    EXPECT_EQ(words, c.reasons) << "case " << c.name;
    EXPECT_EQ(steadiness.steady, c.reasons.empty()) << "case " << c.name;
  }
}

#if defined(PENDROX_HAVE_JSON)
// The record pendrox-trace writes for a case: verified, of a release build on a machine on mains
// with the performance governor.
std::string recordOfCase(const EdgeCase& c) {
  MachineState state;
  state.powerSource = "mains";
  state.governors = {"performance"};
  state.scalingDriver = "acpi-cpufreq";
  state.boost = 1;
  state.busyPercentBeforeRuns = c.busyBefore;
  const RunSummary summary = summarizeRuns(c.runs, 12);
  const Steadiness steadiness = judgeRuns(c.runs, summary, c.machine, c.busyBefore);
  const RunRecord record{"benchmarkinput.ttp",
                         "glibc",
                         static_cast<int>(c.runs.size()),
                         c.runs,
                         std::vector<long>(c.runs.size(), 4711),
                         c.machine,
                         state,
                         summary,
                         steadiness,
                         true,
                         countReasons({true, true, ""}, state, steadiness),
                         "992274595",
                         std::string(64, 'a')};
  const BuildIdentity build{"1.0.0",   "0123456789ab", "GNU 12.2.0",     "-O2",
                            "Release", true,           "glibc's rand()", "glibc"};
  const MachineIdentity machine{"Linux", "x86_64", "Example processor", 8, 0, "", "x86_64"};
  return recordJson(record, build, machine, "2026-12-16T09:20:49Z");
}

// pendrox-trace judges the runs and the organisers' script judges them again from the record, by
// the same rules: a limit that one side takes from elsewhere marks a record E (or names a problem
// on standard error) on one side of it.
TEST(RecordRules, TheOrganisersScriptJudgesRecordsAtEveryEdgeAsTheProgramDid) {
  if (std::system("command -v python3 > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 is not installed: the organisers' script cannot run";
  const TempFolder folder;
  int index = 0;
  for (const EdgeCase& c : edgeCases())
    folder.write("edge-" + std::to_string(++index) + ".json", recordOfCase(c));
  const CommandOutcome report =
      runCommand("python3 " PENDROX_SOURCE_DIR "/tools/pendrox_records.py '" + folder.path() + "'");
  EXPECT_EQ(report.status, 0) << report.errors;
  EXPECT_EQ(report.errors, "");
  EXPECT_EQ(report.output.find("\nedited or inconsistent ("), std::string::npos) << report.output;
  index = 0;
  for (const EdgeCase& c : edgeCases())
    EXPECT_NE(report.output.find("edge-" + std::to_string(++index) + ".json"), std::string::npos)
        << "case " << c.name << " has no row in\n"
        << report.output;
}
#endif
#endif

}  // namespace
