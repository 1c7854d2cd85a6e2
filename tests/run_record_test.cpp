// The record that pendrox-trace --record writes: its values from known figures, and the record's
// keys held against tools/record_fields.txt and the organisers' guide's field table.
#include "run_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_util.h"

#ifdef PENDROX_HAVE_JSON
#include <nlohmann/json.hpp>
#endif

namespace {

const BuildIdentity kBuild{"1.0.0",   "0123456789ab", "GNU 12.2.0",     "-O2 -DNDEBUG",
                           "Release", true,           "glibc's rand()", "glibc"};
const std::vector<RunTimes> kRuns = {{22.25, 21.2}, {23.5, 23.4}, {22.75, 22.7}};

MachineIdentity machineWith(std::optional<bool> hypervisor, std::optional<std::string> emulator) {
  return {"Linux", "x86_64", "AMD EPYC 7B13", 2, hypervisor, emulator, std::nullopt};
}

// A laptop's state as the readers give it: on mains, the performance governor, boost on, and 3.5%
// of the processor busy before the runs.
MachineState knownState() {
  MachineState state{};
  state.powerSource = "mains";
  state.governors = {"performance"};
  state.scalingDriver = "intel_pstate";
  state.energyPreferences = {"performance"};
  state.boost = 1;
  state.powerPlanSaving = false;
  state.busyPercentBeforeRuns = 3.5;
  return state;
}

// A machine that tells nothing (a virtual machine without cpufreq or a power supply).
MachineState unknownState() {
  MachineState state{};
  state.boost = -1;
  state.powerPlanSaving = false;
  state.busyPercentBeforeRuns = -1;
  return state;
}

const char* const kChecksum = "5f0c6b1d2e3a4f5061728394a5b6c7d8e9f00112233445566778899aabbccddee";

// A record of runs with its verdict and counting; with the known state, run i (from 0) had
// 0.02 x i seconds of steal and i throttle events, and the program file its checksum.
RunRecord recordOf(const std::vector<RunTimes>& runs, int runsRequested,
                   const RunConditions& conditions, const MachineState& state = knownState()) {
  const RunSummary summary = summarizeRuns(runs, 12);
  const bool known = state.busyPercentBeforeRuns >= 0;
  std::vector<long> processIds;
  std::vector<RunMachine> runMachine;
  for (size_t i = 0; i < runs.size(); i++) {
    processIds.push_back(4711 + static_cast<long>(i));
    if (known) runMachine.push_back({0.02 * static_cast<double>(i), static_cast<long long>(i)});
  }
  const Steadiness steadiness = judgeRuns(runs, summary, runMachine, state.busyPercentBeforeRuns);
  return {"benchmarkinput.ttp",
          "glibc",
          runsRequested,
          runs,
          processIds,
          runMachine,
          state,
          summary,
          steadiness,
          conditions.verified,
          countReasons(conditions, state, steadiness),
          "992274595",
          known ? kChecksum : ""};
}

#ifdef PENDROX_HAVE_JSON
using json = nlohmann::json;

json parsedRecord(const RunRecord& record, const MachineIdentity& machine) {
  return json::parse(recordJson(record, kBuild, machine, "2026-12-16T09:20:49Z"));
}

// The record's runs: each with its process and the numbers pendrox could print, as the clock
// model gives them for a factor of 12.
json expectedRuns() {
  return json::array(
      {{{"wall_seconds", 22.25},
        {"cpu_seconds", 21.2},
        {"process_id", 4711},
        {"steal_seconds", 0.0},
        {"throttle_events", 0},
        {"numbers", {{{"number", 264}, {"chance", 0.75}}, {{"number", 276}, {"chance", 0.25}}}}},
       {{"wall_seconds", 23.5},
        {"cpu_seconds", 23.4},
        {"process_id", 4712},
        {"steal_seconds", 0.02},
        {"throttle_events", 1},
        {"numbers", {{{"number", 276}, {"chance", 0.5}}, {{"number", 288}, {"chance", 0.5}}}}},
       {{"wall_seconds", 22.75},
        {"cpu_seconds", 22.7},
        {"process_id", 4713},
        {"steal_seconds", 0.04},
        {"throttle_events", 2},
        {"numbers", {{{"number", 264}, {"chance", 0.25}}, {{"number", 276}, {"chance", 0.75}}}}}});
}

TEST(RunRecord, ARecordOfKnownFiguresHoldsTheirValues) {
  const json expected = {
      {"program", "pendrox-trace"},
      {"version", "1.0.0"},
      {"build",
       {{"commit", "0123456789ab"},
        {"compiler", "GNU 12.2.0"},
        {"flags", "-O2 -DNDEBUG"},
        {"build_type", "Release"},
        {"release_build", true},
        {"program_sha256", kChecksum}}},
      {"platform", {{"os", "Linux"}, {"architecture", "x86_64"}, {"emulator", nullptr}}},
      {"processor", {{"model", "AMD EPYC 7B13"}, {"logical_processors", 2}, {"hypervisor", true}}},
      {"machine_state",
       {{"power_source", "mains"},
        {"governors", {"performance"}},
        {"scaling_driver", "intel_pstate"},
        {"energy_preferences", {"performance"}},
        {"boost", true},
        {"power_plan", nullptr},
        {"power_saving", false},
        {"busy_percent_before_runs", 3.5}}},
      {"date", "2026-12-16T09:20:49Z"},
      {"instance", "benchmarkinput.ttp"},
      {"reference", "glibc"},
      {"factor", 12},
      {"runs_requested", 3},
      {"runs", expectedRuns()},
      {"median_wall_seconds", 22.75},
      {"fastest_wall_seconds", 22.25},
      {"slowest_wall_seconds", 23.5},
      {"spread_percent", (23.5 - 22.25) / 22.75 * 100},
      {"cpu_spread_percent", (23.4 - 21.2) / 22.7 * 100},
      {"verdict", "unsteady"},
      {"reasons",
       {"the processor's speed changed between runs (CPU seconds spread by 9.7%)",
        "the processor was throttled for heat (2 events in run 3)"}},
      {"counts", false},
      {"count_reasons", {"unsteady"}},
      {"pendrox_number", 276},
      {"expected_pendrox_number", 22.75 * 12},
      {"pendrox_number_range", {264, 288}},
      {"verified", true},
      {"fingerprint", 992274595},
  };
  const json record = parsedRecord(recordOf(kRuns, 3, {true, true, ""}), machineWith(true, ""));
  for (const auto& [key, value] : expected.items())
    EXPECT_EQ(record.value(key, json()), value) << "field " << key;
  EXPECT_EQ(record.size(), expected.size());
}

// What is unknown is written as the record's format has always written it: a hypervisor as null,
// an emulator as "unknown" (and its record does not count), a processor's model as "unknown" and
// its logical processors as 0.
TEST(RunRecord, TheMachineFieldsSayWhatIsKnown) {
  struct Case {
    const char* name;
    std::optional<bool> hypervisor;
    std::optional<std::string> emulator;
    json hypervisorField;
    json emulatorField;
    json countReasons;
  };
  const Case cases[] = {
      {"a guest", true, "", true, nullptr, {"unsteady"}},
      {"the machine itself", false, "", false, nullptr, {"unsteady"}},
      {"a hypervisor unknown", std::nullopt, "", nullptr, nullptr, {"unsteady"}},
      {"Wine",
       false,
       "Wine 8.0",
       false,
       "Wine 8.0",
       {"run under an emulator (Wine 8.0)", "unsteady"}},
      {"Windows' emulation",
       false,
       "x86-64 emulation on ARM64",
       false,
       "x86-64 emulation on ARM64",
       {"run under an emulator (x86-64 emulation on ARM64)", "unsteady"}},
      {"an emulator unknown",
       false,
       std::nullopt,
       false,
       "unknown",
       {"not known whether an emulator ran it", "unsteady"}},
  };
  for (const Case& c : cases) {
    const json record = parsedRecord(
        recordOf(kRuns, 3, {true, true, c.emulator.value_or(""), c.emulator.has_value()}),
        machineWith(c.hypervisor, c.emulator));
    EXPECT_EQ(record["processor"]["hypervisor"], c.hypervisorField) << "case " << c.name;
    EXPECT_EQ(record["platform"]["emulator"], c.emulatorField) << "case " << c.name;
    EXPECT_EQ(record["count_reasons"], c.countReasons) << "case " << c.name;
  }
  MachineIdentity unknown = machineWith(std::nullopt, "");
  unknown.processor.reset();
  unknown.logicalProcessors.reset();
  const json record = parsedRecord(recordOf(kRuns, 3, {true, true, ""}), unknown);
  EXPECT_EQ(record["processor"]["model"], "unknown");
  EXPECT_EQ(record["processor"]["logical_processors"], 0);
}

TEST(RunRecord, ARepetitionThatFailedKeepsTheRunsItMadeAndIsNotVerified) {
  const json record =
      parsedRecord(recordOf({{22.25, 22.2}}, 3, {false, true, ""}), machineWith(false, ""));
  EXPECT_EQ(record["runs_requested"], 3);
  EXPECT_EQ(record["runs"].size(), 1u);
  EXPECT_EQ(record["verified"], false);
  EXPECT_EQ(record["verdict"], "not judged");
  EXPECT_EQ(record["reasons"], json::array());
  EXPECT_EQ(record["counts"], false);
  EXPECT_EQ(record["count_reasons"],
            json({"not verified against the reference", "not judged (one run)"}));
  EXPECT_EQ(record["pendrox_number_range"], json({264, 276}));
}

TEST(RunRecord, AWholeSecondRunHasOneNumber) {
  const json record = parsedRecord(recordOf({{25.0, 24.9}, {25.0, 24.9}}, 2, {true, true, ""}),
                                   machineWith(false, ""));
  EXPECT_EQ(record["runs"][0]["numbers"], json::array({{{"number", 300}, {"chance", 1.0}}}));
  EXPECT_EQ(record["pendrox_number_range"], json({300, 300}));
  EXPECT_EQ(record["verdict"], "steady");
  EXPECT_EQ(record["counts"], true);
  EXPECT_EQ(record["count_reasons"], json::array());
}

// A machine that tells nothing of its state, and a program file whose checksum is unknown: every
// such key is there, null.
TEST(RunRecord, WhatTheMachineCannotTellIsNull) {
  const json record =
      parsedRecord(recordOf(kRuns, 3, {true, true, ""}, unknownState()), machineWith(true, ""));
  EXPECT_EQ(record["build"]["program_sha256"], nullptr);
  for (const auto& item : record["machine_state"].items())
    EXPECT_EQ(item.value(), nullptr) << item.key();
  EXPECT_EQ(record["machine_state"].size(), 8u);
  for (const json& run : record["runs"]) {
    EXPECT_EQ(run["steal_seconds"], nullptr);
    EXPECT_EQ(run["throttle_events"], nullptr);
  }
}

// Windows reads a power plan and no governor: whether it saves power is known from the plan, and
// the count reason names it.
TEST(RunRecord, APowerPlanTellsWhetherTheMachineSavesPower) {
  struct Case {
    const char* plan;
    bool saving;
    std::vector<std::string> countReasons;
  };
  const Case cases[] = {
      {"Power saver", true, {"a power-saving power plan (Power saver)"}},
      {"Balanced", false, {}},
  };
  for (const Case& c : cases) {
    MachineState state = unknownState();
    state.powerSource = "mains";
    state.powerPlan = c.plan;
    state.powerPlanSaving = c.saving;
    state.busyPercentBeforeRuns = 1.0;
    const std::vector<RunTimes> steady = {{22.0, 21.9}, {22.1, 22.0}, {22.05, 21.95}};
    const json record =
        parsedRecord(recordOf(steady, 3, {true, true, ""}, state), machineWith(std::nullopt, ""));
    EXPECT_EQ(record["machine_state"]["power_plan"], c.plan);
    EXPECT_EQ(record["machine_state"]["power_saving"], c.saving) << "case " << c.plan;
    EXPECT_EQ(record["count_reasons"], json(c.countReasons)) << "case " << c.plan;
  }
}
#endif

#if defined(PENDROX_TRACE_BINARY) && defined(PENDROX_HAVE_JSON)
// pendrox-trace with args in a new folder that holds the files given; its standard output and
// the record it wrote there.
struct RecordedRun {
  std::string output;
  int status;
  json record;
  std::string writtenLine;  // the lines that say where the record was written
};
RecordedRun recordedRun(const std::string& args, const std::string& instance,
                        const std::string& instanceName) {
  const TempFolder folder;
  std::filesystem::copy_file(instance, folder.file(instanceName));
  const CommandOutcome outcome =
      runCommand(PENDROX_TRACE_BINARY " " + args + " --record record.json 2>&1", "", folder.path());
  RecordedRun run{outcome.output, outcome.status, json(),
                  "record written to " + folder.file("record.json") + "\n"};
  const std::string record = readFile(folder.file("record.json"));
  if (!record.empty()) run.record = json::parse(record);
  // Where the program cannot read its own file (no /proc), a note says why before that line.
  if (run.record.is_object() && run.record["build"]["program_sha256"].is_null())
    run.writtenLine =
        "note: pendrox-trace could not read its own program file, so the record names no checksum "
        "of it and the organisers cannot match it with the published programs (on Linux, /proc "
        "must be mounted)\n" +
        run.writtenLine;
  return run;
}

// The lines that pendrox-trace prints for the runs of a record, made from the record's figures:
// equal to the printed lines when the record holds what was measured.
std::string linesOfRecord(const json& record) {
  std::vector<RunTimes> runs;
  std::string lines;
  const int count = static_cast<int>(record["runs"].size());
  for (const json& run : record["runs"]) {
    runs.push_back({run["wall_seconds"], run["cpu_seconds"]});
    lines += runLine(static_cast<int>(runs.size()), count, runs.back(), record["factor"]);
  }
  const RunSummary summary = summarizeRuns(runs, record["factor"]);
  EXPECT_EQ(record["median_wall_seconds"], summary.medianWall);
  EXPECT_EQ(record["pendrox_number"], summary.medianNumber);
  EXPECT_EQ(record["pendrox_number_range"], json({summary.lowestNumber, summary.highestNumber}));
  EXPECT_EQ(record["expected_pendrox_number"], summary.expectedNumber);
  Steadiness steadiness{record["verdict"] == "steady", record["verdict"] != "not judged",
                        record["reasons"]};
  return lines + summaryLines(summary) + verdictLine(steadiness);
}

// --verify: every run in a process of its own, as pendrox makes its run; the record names the
// reference and holds the figures printed.
TEST(RunRecord, VerifiedRunsEachRunInAProcessOfItsOwn) {
  const RecordedRun run = recordedRun("--verify --runs 2", PENDROX_DATA_DIR "/benchmarkinput.ttp",
                                      "benchmarkinput.ttp");
  ASSERT_EQ(run.status, 0) << run.output;
  const json& record = run.record;
  ASSERT_EQ(record["runs"].size(), 2u) << run.output;
  EXPECT_NE(record["runs"][0]["process_id"], record["runs"][1]["process_id"]);
  EXPECT_EQ(record["reference"], "glibc");
  EXPECT_EQ(record["runs_requested"], 2);
  EXPECT_EQ(record["verified"], true);
  EXPECT_EQ(record["fingerprint"], 992274595);
  EXPECT_EQ(record["instance"], "benchmarkinput.ttp");
  const size_t runsStart = run.output.find("run 1 of 2");
  ASSERT_NE(runsStart, std::string::npos) << run.output;
  EXPECT_EQ(run.output.substr(runsStart),
            linesOfRecord(record) + run.writtenLine +
                "verified: this build does the reference work (fingerprint 992274595)\n");
}

// Runs on an instance stay in one process, which the record shows; they are not verified.
TEST(RunRecord, TraceModeRunsShareOneProcessAndAreNotVerified) {
  const RecordedRun run = recordedRun("--seed 7 --generations 25 --runs 2 dense100.ttp",
                                      PENDROX_GOLDEN_DIR "/dense100.ttp", "dense100.ttp");
  ASSERT_EQ(run.status, 0) << run.output;
  const json& record = run.record;
  ASSERT_EQ(record["runs"].size(), 2u);
  EXPECT_EQ(record["runs"][0]["process_id"], record["runs"][1]["process_id"]);
  EXPECT_EQ(record["reference"], nullptr);
  EXPECT_EQ(record["verified"], false);
  EXPECT_EQ(record["fingerprint"], 1521405567);
  const size_t runsStart = run.output.find("run 1 of 2");
  ASSERT_NE(runsStart, std::string::npos) << run.output;
  EXPECT_EQ(run.output.substr(runsStart), linesOfRecord(record) + run.writtenLine);
}
#endif

#ifdef PENDROX_SOURCE_DIR
// The text with every run of white space read as one space.
std::string oneLine(const std::string& text) {
  std::string line;
  for (const char c : text)
    if (!std::isspace(static_cast<unsigned char>(c)))
      line += c;
    else if (!line.empty() && line.back() != ' ')
      line += ' ';
  return line;
}

// The organisers' guide, which describes the record and the verdict.
constexpr const char* kOrganisersGuide = PENDROX_SOURCE_DIR "/docs/organisers.md";

// The rows of the guide's table of the record's fields: the lines that start with "| `".
std::vector<std::string> fieldTableRows() {
  std::istringstream document(readFile(kOrganisersGuide));
  std::vector<std::string> rows;
  bool inTable = false;
  for (std::string line; std::getline(document, line);) {
    if (line.rfind("The record, one object", 0) == 0) inTable = true;
    if (inTable && line.rfind("| `", 0) == 0) rows.push_back(line);
    if (inTable && !rows.empty() && line.empty()) break;
  }
  return rows;
}

// The names between backticks in text.
std::vector<std::string> quotedNames(const std::string& text) {
  std::vector<std::string> names;
  for (size_t open = text.find('`'); open != std::string::npos;) {
    const size_t close = text.find('`', open + 1);
    if (close == std::string::npos) break;
    names.push_back(text.substr(open + 1, close - open - 1));
    open = text.find('`', close + 1);
  }
  return names;
}

// The cells of a table row "| a | b | c |", trimmed.
std::vector<std::string> rowCells(const std::string& row) {
  std::vector<std::string> cells;
  std::istringstream parts(row.substr(1));
  for (std::string cell; std::getline(parts, cell, '|');) {
    const size_t first = cell.find_first_not_of(' ');
    cells.push_back(first == std::string::npos
                        ? ""
                        : cell.substr(first, cell.find_last_not_of(' ') - first + 1));
  }
  return cells;
}

// tools/record_fields.txt: every key of a record by its dotted path (runs[] and numbers[] for the
// elements of those arrays), with its type (after the format since which it is written).
std::map<std::string, std::string> recordFields() {
  std::istringstream list(readFile(PENDROX_SOURCE_DIR "/tools/record_fields.txt"));
  std::map<std::string, std::string> fields;
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string path, since, type;
    words >> path >> since;
    for (std::string word; words >> word;) type += (type.empty() ? "" : " ") + word;
    fields[path] = type;
  }
  return fields;
}

// The last part of a dotted path: runs[].numbers[].chance gives chance.
std::string lastKey(const std::string& path) { return path.substr(path.rfind('.') + 1); }

// The documentation writes "number" for seconds and "array" for an array of objects.
std::string documentedType(const std::string& type) {
  if (type == "seconds") return "number";
  if (type == "array of objects") return "array";
  return type;
}

// Every row of the table names top-level keys of the list in its first cell, with their type (as
// the documentation writes it) in the second; each key nested in one of them is named in its row;
// every top-level key of the list has a row.
TEST(RunRecord, TheDocumentationsFieldTableNamesEveryKeyOfTheList) {
  const std::map<std::string, std::string> fields = recordFields();
  ASSERT_FALSE(fields.empty()) << "tools/record_fields.txt lists no key";
  const std::vector<std::string> rows = fieldTableRows();
  ASSERT_FALSE(rows.empty()) << kOrganisersGuide << " has no table after 'The record, one object'";
  std::map<std::string, std::string> rowOf;
  for (const std::string& row : rows) {
    const std::vector<std::string> cells = rowCells(row);
    ASSERT_GE(cells.size(), 3u) << row;
    for (const std::string& key : quotedNames(cells[0])) {
      rowOf[key] = row;
      const auto field = fields.find(key);
      ASSERT_NE(field, fields.end()) << "the table documents `" << key << "`, which the list lacks";
      EXPECT_EQ(cells[1], documentedType(field->second)) << "the type of `" << key << "`";
    }
  }
  for (const auto& [path, type] : fields) {
    const std::string top = path.substr(0, path.find_first_of(".["));
    ASSERT_EQ(rowOf.count(top), 1u) << "the table has no row for `" << top << "`";
    if (path != top) {
      EXPECT_NE(rowOf[top].find("`" + lastKey(path) + "`"), std::string::npos)
          << "the row of `" << top << "` does not name `" << lastKey(path) << "` (" << path << ")";
    }
  }
}

#ifdef PENDROX_HAVE_JSON
bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool allElements(const json& value, bool (json::*is)() const noexcept) {
  return value.is_array() &&
         std::all_of(value.begin(), value.end(), [is](const json& v) { return (v.*is)(); });
}

// Whether value is of a type of tools/record_fields.txt.
bool hasType(const json& value, const std::string& type) {
  if (endsWith(type, " or null"))
    return value.is_null() || hasType(value, type.substr(0, type.size() - 8));
  if (type == "string") return value.is_string();
  if (type == "integer") return value.is_number_integer();
  if (type == "number") return value.is_number();
  if (type == "seconds") return value.is_number() && value.get<double>() >= 0;
  if (type == "boolean") return value.is_boolean();
  if (type == "object") return value.is_object();
  if (type == "array of objects") return allElements(value, &json::is_object);
  if (type == "array of strings") return allElements(value, &json::is_string);
  if (type == "array of two integers")
    return allElements(value, &json::is_number_integer) && value.size() == 2;
  return false;
}

// Every key below value, by its dotted path from path, with the value it holds at each place; the
// elements of an array of objects are entered as path[].
void collectKeys(const json& value, const std::string& path,
                 std::multimap<std::string, json>& keys) {
  for (const auto& item : value.items()) {
    const std::string itemPath = path.empty() ? item.key() : path + "." + item.key();
    keys.emplace(itemPath, item.value());
    if (item.value().is_object()) collectKeys(item.value(), itemPath, keys);
    if (item.value().is_array())
      for (const json& element : item.value())
        if (element.is_object()) collectKeys(element, itemPath + "[]", keys);
  }
}

// The keys of written records, nested ones included, are exactly those of tools/record_fields.txt,
// and each holds a value of its listed type, in records with and without the values that may be
// null.
TEST(RunRecord, ARecordHoldsTheKeysOfTheListWithTheirTypes) {
  const std::map<std::string, std::string> fields = recordFields();
  ASSERT_FALSE(fields.empty()) << "tools/record_fields.txt lists no key";
  const json records[] = {
      parsedRecord(recordOf(kRuns, 3, {true, true, ""}), machineWith(true, "")),
      parsedRecord(recordOf({{22.25, 22.2}}, 3, {false, false, "Wine 8.0"}, unknownState()),
                   machineWith(std::nullopt, "Wine 8.0")),
  };
  for (const json& record : records) {
    std::multimap<std::string, json> keys;
    collectKeys(record, "", keys);
    for (const auto& [path, value] : keys) {
      const auto field = fields.find(path);
      EXPECT_NE(field, fields.end()) << "the record holds `" << path << "`, which the list lacks";
      if (field != fields.end()) {
        EXPECT_TRUE(hasType(value, field->second))
            << "`" << path << "` holds " << value.dump() << ", not " << field->second;
      }
    }
    for (const auto& field : fields)
      EXPECT_GT(keys.count(field.first), 0u) << "the record lacks `" << field.first << "`";
  }
}
#endif

// The reasons the verdict can give, one case each.
std::vector<std::string> everyReason() {
  const std::vector<std::vector<RunTimes>> cases = {
      {{24.0, 23.9}, {30.0, 24.0}},
      {{24.0, 23.9}, {28.0, 27.9}, {24.1, 24.0}},
      {{27.0, 27.0}, {24.0, 27.0}, {24.1, 27.0}},
      {{24.0, 23.0}, {26.0, 23.9}, {24.1, 23.2}},
  };
  std::vector<std::string> reasons;
  for (const std::vector<RunTimes>& runs : cases) {
    const std::vector<RunMachine> throttledWithSteal(runs.size(), RunMachine{5.0, 7});
    const Steadiness steadiness = judgeRuns(runs, summarizeRuns(runs, 12), throttledWithSteal, 50);
    reasons.insert(reasons.end(), steadiness.reasons.begin(), steadiness.reasons.end());
  }
  return reasons;
}

// The words of a reason before its figures: up to its first digit, '(', ':' or capital letter
// (the guide writes N, X or NAME for a figure).
std::string reasonStem(const std::string& reason) {
  const size_t end = reason.find_first_of("0123456789(:ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  const std::string stem = reason.substr(0, end);
  return stem.substr(0, stem.find_last_not_of(' ') + 1);
}

// The organisers' guide lists every reason the code gives, as a quoted item, and no other;
// README.txt names each of them.
TEST(RunRecord, TheDocumentationListsTheReasonsTheVerdictCanGive) {
  std::set<std::string> stems;
  for (const std::string& reason : everyReason()) stems.insert(reasonStem(reason));
  ASSERT_EQ(stems.size(), 7u) << "a case of everyReason no longer gives its reason";
  const std::string readme = readFile(kOrganisersGuide);
  const std::string readmeTxt = oneLine(readFile(PENDROX_SOURCE_DIR "/packaging/README.txt.in"));
  // The reasons are the quoted items of the list under the heading "The verdict", up to the next
  // heading.
  const std::string heading = "\n### The verdict\n";
  const size_t verdict = readme.find(heading);
  ASSERT_NE(verdict, std::string::npos) << kOrganisersGuide << " has no heading 'The verdict'";
  std::istringstream lines(readme.substr(verdict + heading.size()));
  std::set<std::string> listed;
  for (std::string line; std::getline(lines, line) && line.rfind("#", 0) != 0;)
    if (line.rfind("  - `", 0) == 0) listed.insert(reasonStem(quotedNames(line)[0]));
  for (const std::string& stem : stems) {
    EXPECT_EQ(listed.count(stem), 1u)
        << "docs/organisers.md does not list the reason '" << stem << "'";
    EXPECT_NE(readmeTxt.find(stem), std::string::npos)
        << "README.txt does not name the reason '" << stem << "'";
  }
  for (const std::string& stem : listed)
    EXPECT_EQ(stems.count(stem), 1u)
        << "docs/organisers.md lists '" << stem << "', which the code never gives";
}
#endif

TEST(RunRecord, TheVersionTextNamesTheBuildItsGeneratorAndItsReference) {
  EXPECT_EQ(versionText(kBuild),
            "pendrox-trace 1.0.0\n"
            "commit: 0123456789ab\n"
            "compiler: GNU 12.2.0\n"
            "flags: -O2 -DNDEBUG\n"
            "build type: Release\n"
            "release build: yes\n"
            "generator: glibc's rand()\n"
            "reference: glibc\n");
}

}  // namespace
