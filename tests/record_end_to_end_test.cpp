// Records written by the real pendrox-trace on a small instance, read by the organisers' script
// (tools/pendrox_records.py): a key that the writer and the script name differently fails here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "record_rules.h"
#include "run_summary.h"
#include "test_util.h"

#if defined(PENDROX_TRACE_BINARY) && defined(PENDROX_HAVE_JSON) && defined(PENDROX_SOURCE_DIR)
#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

using Folder = TempFolder;

// pendrox-trace with args in folder (its output discarded); the process id it ran as and its exit
// status. The shell execs the program, so the pid it writes is the program's own.
struct Started {
  long processId;
  int status;
};
Started runTraceIn(const Folder& folder, const std::string& args) {
  const CommandOutcome outcome = runCommand(
      "sh -c 'echo $$ > pid; exec " PENDROX_TRACE_BINARY " " + args + "'", "", folder.path());
  const Started started{std::stol("0" + readFile(folder.file("pid"))), outcome.status};
  fs::remove(folder.file("pid"));
  return started;
}

json recordIn(const Folder& folder, const std::string& name) {
  const std::string text = readFile(folder.file(name));
  return text.empty() ? json() : json::parse(text);
}

bool pythonFound() { return std::system("command -v python3 > /dev/null 2>&1") == 0; }

// What tools/pendrox_records.py printed over folder, and its exit status.
CommandOutcome organisersReport(const Folder& folder) {
  return runCommand("python3 " PENDROX_SOURCE_DIR "/tools/pendrox_records.py '" + folder.path() +
                    "'");
}

// The words of the table's row for the file name (the marks come first, before the name).
std::vector<std::string> rowWords(const std::string& table, const std::string& name) {
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string word; words >> word;) row.push_back(word);
    if (row.size() > 1 && (row[0] == name || row[1] == name)) return row;
  }
  return {};
}

// The marks a record calls for: those of the rules of its count reasons (tools/record_rules.txt),
// and never E (every figure agrees with its runs).
std::string marksOfItsCountReasons(const json& record) {
  return countingMarks(record.at("count_reasons").get<std::vector<std::string>>());
}

std::string fixed(double value, int decimals) {
  std::ostringstream text;
  text.precision(decimals);
  text << std::fixed << value;
  return text.str();
}

// words holds every item of wanted, in this order.
bool holdsInOrder(const std::vector<std::string>& words, const std::vector<std::string>& wanted) {
  size_t next = 0;
  for (const std::string& word : words)
    if (next < wanted.size() && word == wanted[next]) next++;
  return next == wanted.size();
}

// The row of a record: its marks, then its runs, median seconds, spread and number as it states
// them.
void expectRowOf(const std::string& table, const std::string& name, const json& record) {
  const std::vector<std::string> row = rowWords(table, name);
  ASSERT_FALSE(row.empty()) << "no row for " << name << " in\n" << table;
  const std::string marks = row[0] == name ? "" : row[0];
  EXPECT_EQ(marks, marksOfItsCountReasons(record)) << name << " in\n" << table;
  const std::vector<std::string> figures = {std::to_string(record.at("runs").size()),
                                            fixed(record.at("median_wall_seconds"), 2),
                                            fixed(record.at("spread_percent"), 1),
                                            std::to_string(record.at("pendrox_number").get<int>())};
  EXPECT_TRUE(holdsInOrder(row, figures)) << name << " in\n" << table;
}

const char* const kSmallInstance = PENDROX_GOLDEN_DIR "/dense100.ttp";

// Runs on an instance and a --verify repetition that ends after its first run (the small instance
// in place of the shipped one does not match the reference): every figure of both records is
// read by the organisers' script, no problem is found, and the marks are the ones they call for.
TEST(RecordEndToEnd, TheOrganisersScriptReadsEveryFigureOfRealRecords) {
  if (!pythonFound()) GTEST_SKIP() << "python3 is not installed: the organisers' script cannot run";
  const Folder folder;
  fs::copy_file(kSmallInstance, folder.file("dense100.ttp"));
  EXPECT_EQ(
      runTraceIn(folder, "--generations 5 --runs 2 --record instance.json dense100.ttp").status, 0);
  fs::copy_file(kSmallInstance, folder.file("benchmarkinput.ttp"));
  EXPECT_EQ(runTraceIn(folder, "--verify --runs 2 --record verify.json").status, 1);
  const json records[] = {recordIn(folder, "instance.json"), recordIn(folder, "verify.json")};
  ASSERT_FALSE(records[0].is_null() || records[1].is_null()) << "a record was not written";
  const CommandOutcome report = organisersReport(folder);
  EXPECT_EQ(report.status, 0) << report.output << report.errors;
  EXPECT_EQ(report.errors, "") << "the script found problems in real records";
  expectRowOf(report.output, "instance.json", records[0]);
  expectRowOf(report.output, "verify.json", records[1]);
}

// A --verify repetition that fails after its first run: the record holds that run, made in a
// process other than the one started, is not verified and keeps the runs requested.
TEST(RecordEndToEnd, AVerifyRepetitionThatFailsKeepsItsRunFromAChildAndIsNotVerified) {
  const Folder folder;
  fs::copy_file(kSmallInstance, folder.file("benchmarkinput.ttp"));
  const Started started = runTraceIn(folder, "--verify --runs 2 --record verify.json");
  EXPECT_EQ(started.status, 1);
  const json record = recordIn(folder, "verify.json");
  ASSERT_TRUE(record.is_object()) << "no record written";
  EXPECT_EQ(record["verified"], false);
  EXPECT_EQ(record["runs_requested"], 2);
  ASSERT_EQ(record["runs"].size(), 1u);
  EXPECT_GT(record["runs"][0]["process_id"].get<long>(), 0);
  EXPECT_NE(record["runs"][0]["process_id"].get<long>(), started.processId)
      << "the run's process is the parent's";
  EXPECT_EQ(record["reference"], "glibc");
  EXPECT_EQ(record["counts"], false);
  ASSERT_FALSE(record["count_reasons"].empty());
  EXPECT_EQ(record["count_reasons"][0], "not verified against the reference");
}

// Two busy loops, started before pendrox-trace and killed after it: the busy share it measured
// before the first run shows them, and it said the machine's state before the runs.
TEST(RecordEndToEnd, ARecordMadeBesideTwoBusyLoopsNamesTheBusyShareBeforeTheRuns) {
  if (!std::ifstream("/proc/stat"))
    GTEST_SKIP() << "/proc is not mounted (a chroot): the busy share cannot be read";
  const Folder folder;
  fs::copy_file(kSmallInstance, folder.file("dense100.ttp"));
  const std::string loops =
      "sh -c 'while :; do :; done' & a=$!; sh -c 'while :; do :; done' & b=$!; ";
  const CommandOutcome outcome = runCommand(
      loops + PENDROX_TRACE_BINARY +
          " --generations 5 --runs 2 --record busy.json dense100.ttp 2>&1; status=$?; kill $a $b; "
          "exit $status",
      "", folder.path());
  EXPECT_EQ(outcome.status, 0);
  const std::string& output = outcome.output;
  EXPECT_EQ(output.rfind("machine: ", 0), 0u) << output;
  const json record = recordIn(folder, "busy.json");
  ASSERT_TRUE(record.is_object()) << output;
  const json& busy = record["machine_state"]["busy_percent_before_runs"];
  ASSERT_TRUE(busy.is_number()) << "no busy share on a machine with /proc/stat";
  // Two loops keep two processors busy: all of a machine of two, less of a larger one.
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  const double least = std::min(50.0, 60.0 * 2 / static_cast<double>(std::max(processors, 2L)));
  EXPECT_GT(busy.get<double>(), least) << output;
  EXPECT_LE(busy.get<double>(), 100.0);
}

}  // namespace
#endif
