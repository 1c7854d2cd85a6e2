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
  };
  for (const auto& [name, text] : texts) EXPECT_EQ(rules.at(name), text) << name;
}

// The counting rules and the marks as the file gives them, in its order: "count_NAME MARK FORMAT
// TEXT", "mark_NAME LETTER MEANING".
TEST(RecordRules, TheProgramsCountingRulesAndMarksAreTheFiles) {
  std::istringstream lines(readFile(PENDROX_SOURCE_DIR "/tools/record_rules.txt"));
  std::vector<std::string> counting;
  std::string marks;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name, mark, since;
    words >> name >> mark >> since;
    std::string text;
    std::getline(words >> std::ws, text);
    if (name.rfind("count_", 0) == 0)
      counting.push_back(name.substr(6) + " " + mark + " " + since + " " + text);
    if (name.rfind("mark_", 0) == 0) marks += mark;
  }
  std::vector<std::string> program;
  for (const CountRule& rule : kCountRules)
    program.push_back(std::string(rule.name) + " " + rule.mark + " " + std::to_string(rule.since) +
                      " " + rule.text);
  EXPECT_EQ(program, counting);
  EXPECT_EQ(kMarks, marks);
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
  // Runs on the limit as the program's own figure gives them: the spread of 20 s and 20 x 1.06 s is
  // 6.000000000000014%, past a limit of 6.
  const std::vector<RunTimes> onTheLimit = spreadRuns(spread);
  const double onTheLimitSpread = summarizeRuns(onTheLimit, 12).wallSpreadPercent;
  EXPECT_NEAR(onTheLimitSpread, spread, 1e-9 * spread) << "the runs on the limit are not on it";
  const std::vector<std::string> onTheLimitReasons =
      onTheLimitSpread > spread ? std::vector<std::string>{wide} : std::vector<std::string>{};
  return {
      {"spread on the limit", onTheLimit, calm, 2, onTheLimitReasons},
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
using json = nlohmann::json;

// The counting's cases that the organisers' script's tests read too.
json countingCases() {
  return json::parse(readFile(PENDROX_SOURCE_DIR "/tests/data/counting_cases.json"));
}

std::string textOr(const json& value, const std::string& unknown = "") {
  return value.is_string() ? value.get<std::string>() : unknown;
}

// The conditions of a record whose platform.emulator is this value: null on the machine itself, a
// name, or "unknown" where the system could not tell.
RunConditions conditionsOf(bool verified, bool releaseBuild, const json& emulator) {
  if (emulator == "unknown") return {verified, releaseBuild, "", false};
  return {verified, releaseBuild, textOr(emulator)};
}

std::vector<std::string> textsOf(const json& value) {
  return value.is_array() ? value.get<std::vector<std::string>>() : std::vector<std::string>{};
}

// The machine's state that a record's machine_state gives (all unknown where it has none).
MachineState stateOf(const json& given) {
  MachineState state;
  if (!given.is_object()) return state;
  state.powerSource = textOr(given.value("power_source", json()));
  state.governors = textsOf(given.value("governors", json()));
  state.scalingDriver = textOr(given.value("scaling_driver", json()));
  state.energyPreferences = textsOf(given.value("energy_preferences", json()));
  const json boost = given.value("boost", json());
  state.boost = boost.is_boolean() ? boost.get<bool>() : -1;
  state.powerPlan = textOr(given.value("power_plan", json()));
  state.powerPlanSaving = !state.powerPlan.empty() && given.value("power_saving", json()) == true;
  const json busy = given.value("busy_percent_before_runs", json());
  state.busyPercentBeforeRuns = busy.is_number() ? busy.get<double>() : -1;
  return state;
}

// A case as pendrox-trace meets it: the record of tests/data/records that it names, or one of its
// figures over the table's defaults.
struct CountingCase {
  std::string name;
  int format;
  bool real;
  std::vector<RunTimes> runs;
  std::vector<RunMachine> machine;
  json machineState;
  RunConditions conditions;
  std::string verdict;
  std::vector<std::string> reasons;
  std::vector<std::string> countReasons;
  std::string marks;
};

CountingCase countingCase(const json& table, const json& c) {
  CountingCase read{c.at("name"), c.at("format"),        c.contains("record"), {}, {}, {}, {}, "",
                    {},           c.at("count_reasons"), c.at("marks")};
  if (read.real) {
    const json record = json::parse(
        readFile(PENDROX_SOURCE_DIR "/tests/data/records/" + c.at("record").get<std::string>()));
    for (const json& run : record.at("runs")) {
      read.runs.push_back({run.at("wall_seconds"), run.at("cpu_seconds")});
      const json steal = run.value("steal_seconds", json());
      const json throttle = run.value("throttle_events", json());
      read.machine.push_back({steal.is_number() ? steal.get<double>() : -1,
                              throttle.is_number() ? throttle.get<long long>() : -1});
    }
    read.machineState = record.value("machine_state", json());
    read.conditions = conditionsOf(record.at("verified"), record.at("build").at("release_build"),
                                   record.at("platform").at("emulator"));
    read.verdict = record.at("verdict");
    read.reasons = record.at("reasons");
    return read;
  }
  for (const json& run : c.value("runs", table.at("runs"))) read.runs.push_back({run[0], run[1]});
  const json steal = c.value("steal", json::array());
  const json throttle = c.value("throttle", json::array());
  for (size_t i = 0; i < read.runs.size(); i++)
    read.machine.push_back({i < steal.size() ? steal[i].get<double>() : 0.0,
                            i < throttle.size() ? throttle[i].get<long long>() : 0});
  read.machineState = table.at("machine_state");
  read.machineState.update(c.value("machine_state", json::object()));
  read.conditions = conditionsOf(c.value("verified", true), c.value("release", true),
                                 c.value("emulator", json()));
  read.verdict = c.at("verdict");
  read.reasons = c.at("reasons");
  return read;
}

// Each case's counting as pendrox-trace works it out, by the rules of the case's format: a rule
// of a later format than a record's did not judge it. Its verdict too, but in the first format,
// whose verdict had reasons of its own (a build of one's own, an emulator).
TEST(RecordRules, TheCountingCasesHoldForTheProgram) {
  const json table = countingCases();
  std::string ofTheRules;  // the marks of the counting rules; the script gives others of its own
  for (const CountRule& rule : kCountRules) ofTheRules += rule.mark;
  for (const json& given : table.at("cases")) {
    const CountingCase c = countingCase(table, given);
    const MachineState state = stateOf(c.machineState);
    const json saving =
        c.machineState.is_object() ? c.machineState.value("power_saving", json()) : json();
    if (saving.is_boolean()) {
      EXPECT_EQ(powerSaving(state), saving.get<bool>())
          << "case " << c.name << ": its power_saving is not what pendrox-trace gives its state";
    }
    const Steadiness steadiness =
        judgeRuns(c.runs, summarizeRuns(c.runs, 12), c.machine, state.busyPercentBeforeRuns);
    const std::string made =
        c.real ? ": a record of tests/data/records, made under the rules of its day (a limit "
                 "changed since then changes its verdict; make a new one)"
               : "";
    if (c.format > 1) {
      EXPECT_EQ(verdictName(steadiness), c.verdict) << "case " << c.name << made;
      EXPECT_EQ(steadiness.reasons, c.reasons) << "case " << c.name << made;
    }
    std::vector<std::string> reasons;
    for (const std::string& reason : countReasons(c.conditions, state, steadiness)) {
      const CountRule* rule = countRuleOf(reason);
      ASSERT_NE(rule, nullptr) << "case " << c.name << ": '" << reason << "' is no rule's";
      if (rule->since <= c.format) reasons.push_back(reason);
    }
    EXPECT_EQ(reasons, c.countReasons) << "case " << c.name << made;
    std::string marks;
    for (const char mark : c.marks)
      if (ofTheRules.find(mark) != std::string::npos) marks += mark;
    EXPECT_EQ(countingMarks(reasons), marks) << "case " << c.name;
  }
}

// Every counting rule holds in a case of the table, so that both sides are tried on it.
TEST(RecordRules, EachCountingRuleHoldsInACountingCase) {
  const json table = countingCases();
  for (const CountRule& rule : kCountRules) {
    bool tried = false;
    for (const json& c : table.at("cases"))
      for (const std::string& reason : c.at("count_reasons").get<std::vector<std::string>>())
        tried = tried || countRuleOf(reason) == &rule;
    EXPECT_TRUE(tried) << "no case of tests/data/counting_cases.json gives the reason of the rule "
                       << rule.name;
  }
}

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
  RunRecord record{};
  record.instance = "benchmarkinput.ttp";
  record.reference = "glibc";
  record.runsRequested = static_cast<int>(c.runs.size());
  record.runs = c.runs;
  record.processIds = std::vector<long>(c.runs.size(), 4711);
  record.runMachine = c.machine;
  record.state = state;
  record.summary = summary;
  record.steadiness = steadiness;
  record.verified = true;
  record.countReasons = countReasons({true, true, ""}, state, steadiness);
  record.fingerprint = "992274595";
  record.programSha256 = std::string(64, 'a');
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
