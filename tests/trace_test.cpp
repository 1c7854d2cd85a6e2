// Tests of pendrox-trace: golden traces that pin the workload draw for draw, its options, and
// --verify run in a folder of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "linux_readers.h"
#include "machine_identity.h"
#include "test_util.h"

namespace {

using Outcome = CommandOutcome;

Outcome runTrace(const std::string& args) { return runCommand(PENDROX_TRACE_BINARY " " + args); }

// pendrox-trace --verify and moreOptions in a new folder that holds instanceText as
// benchmarkinput.ttp, or no instance when instanceText is null; shellFirst runs before it in the
// same shell.
Outcome runVerify(const std::string* instanceText, const std::string& moreOptions = "",
                  const std::string& shellFirst = "") {
  const TempFolder folder;
  if (instanceText != nullptr) folder.write("benchmarkinput.ttp", *instanceText);
  return runCommand(shellFirst + PENDROX_TRACE_BINARY " --verify" + moreOptions, "", folder.path());
}

// The output without its elapsed line, which is the only one that is not deterministic.
std::string deterministicLines(const std::string& output) {
  std::istringstream lines(output);
  std::string kept;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("elapsed ", 0) != 0) kept += line + '\n';
  return kept;
}

std::string golden(const std::string& name) { return std::string(PENDROX_GOLDEN_DIR "/") + name; }

// A trace line's kind: its first word.
std::string kindOf(const std::string& line) { return line.substr(0, line.find(' ')); }

std::set<std::string> kindsIn(const std::string& trace) {
  std::istringstream lines(trace);
  std::set<std::string> kinds;
  for (std::string line; std::getline(lines, line);) kinds.insert(kindOf(line));
  return kinds;
}

// The lines of trace whose kind is one of kinds, in their order.
std::string linesOfKinds(const std::string& trace, const std::set<std::string>& kinds) {
  std::istringstream lines(trace);
  std::string kept;
  for (std::string line; std::getline(lines, line);)
    if (kinds.count(kindOf(line)) != 0) kept += line + '\n';
  return kept;
}

// What a run's trace is held against. A trace of the independent implementation is edited by
// nobody: it is held only on the kinds of line it holds, so a kind this implementation added is
// left out of the comparison, while every line of a held kind must still be there, in order.
// Every other golden trace is recorded from this implementation (make golden) and held whole.
std::string comparedLines(const std::string& output, const std::string& goldenTrace,
                          bool independent) {
  const std::string trace = deterministicLines(output);
  return independent ? linesOfKinds(trace, kindsIn(goldenTrace)) : trace;
}

// The line of a golden trace that starts with prefix, without its line end, with every character
// that a regular expression treats specially escaped.
std::string goldenLinePattern(const std::string& trace, const std::string& prefix) {
  std::istringstream lines(readFile(golden(trace)));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(prefix, 0) != 0) continue;
    return std::regex_replace(line, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
  }
  ADD_FAILURE() << trace << " has no line starting with '" << prefix << "'";
  return "";
}

TEST(Trace, MatchesTheGoldenTraces) {
#ifdef _WIN32
  GTEST_SKIP() << "the golden traces hold for glibc's rand(), not for this C library's";
#endif
  struct Case {
    const char* instance;
    const char* options;
    const char* trace;
    bool independent;  // a trace of the independent implementation (tests/golden/README.md)
  };
  const Case cases[] = {
      {"dense100.ttp", "--seed 7 --generations 25", "dense100.7.trace", true},
      {"dense100.ttp", "--seed 200480 --generations 25", "dense100.200480.trace", true},
      {"dense200.ttp", "--seed 7 --generations 25", "dense200.7.trace", true},
      {"dense200.ttp", "--seed 200480 --generations 25", "dense200.200480.trace", true},
      {"easy150.ttp", "--seed 7 --generations 25", "easy150.7.trace", true},
      {"easy150.ttp", "--seed 200480 --generations 25", "easy150.200480.trace", true},
      {"singleroom90.ttp", "--seed 7 --generations 25", "singleroom90.7.trace", true},
      {"singleroom90.ttp", "--seed 200480 --generations 25", "singleroom90.200480.trace", true},
      {"dense200.ttp", "--seed 3 --generations 3", "dense200.3.g3.trace", false},
      {"singleroom90.ttp", "--generations 5 --seed 12345", "singleroom90.12345.g5.trace", false},
      {"dense100.ttp", "--seed 1 --generations 0", "dense100.1.g0.trace", false},
  };
  for (const Case& c : cases) {
    const Outcome outcome = runTrace(std::string(c.options) + " " + golden(c.instance));
    const std::string expected = readFile(golden(c.trace));
    EXPECT_EQ(outcome.status, 0) << "case " << c.trace;
    EXPECT_EQ(comparedLines(outcome.output, expected, c.independent), expected)
        << "case " << c.trace;
  }
}

// Held only on the kinds of line the golden trace holds: a line of a kind it does not hold is
// left out, and every line of a kind it holds must be there, the same and in the same order.
TEST(Trace, AnIndependentTraceIsHeldOnTheKindsOfLineItHolds) {
  const std::string held = "instance a\ngen 1 x\ngen 2 y\nfingerprint 5\n";
  struct Case {
    const char* name;
    std::string output;
    bool matches;
  };
  const Case cases[] = {
      {"the same lines", held + "elapsed 1\n", true},
      {"a new kind of line", "instance a\ngen 1 x\ngen 2 y\nbest 3\nfingerprint 5\n", true},
      {"a line of a held kind missing", "instance a\ngen 1 x\nfingerprint 5\n", false},
      {"a held kind missing", "instance a\ngen 1 x\ngen 2 y\n", false},
      {"a line of a held kind more", held + "gen 3 z\n", false},
      {"a line that differs", "instance a\ngen 1 x\ngen 2 z\nfingerprint 5\n", false},
      {"two lines swapped", "instance a\ngen 2 y\ngen 1 x\nfingerprint 5\n", false},
      {"a held kind renamed", "instance a\ngen 1 x\ngen 2 y\nprint 5\n", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(comparedLines(c.output, held, true) == held, c.matches) << "case " << c.name;
    // Every golden trace recorded from this implementation is held whole.
    EXPECT_EQ(comparedLines(c.output, held, false) == held, c.name == std::string("the same lines"))
        << "case " << c.name;
  }
}

// The document whose table, after its header "| Line | Meaning |", says what each trace line
// means.
const char* const kTraceLinesDocument = PENDROX_SOURCE_DIR "/docs/workload.md";

// The kinds that the rows of the table of trace lines name: the first word of each first cell.
std::set<std::string> kindsInTheTableOfTraceLines() {
  std::istringstream lines(readFile(kTraceLinesDocument));
  std::string line;
  while (std::getline(lines, line) && line != "| Line | Meaning |") {
  }
  std::set<std::string> kinds;
  while (std::getline(lines, line) && line.rfind('|', 0) == 0) {
    if (line.rfind("| `", 0) != 0) continue;
    const std::string cell = line.substr(3);
    kinds.insert(cell.substr(0, cell.find_first_of(" `")));
  }
  return kinds;
}

// Every kind of line a trace holds (elapsed included) has its row in the documentation's table,
// and every row names a kind that a trace holds.
TEST(Trace, TheTableOfTraceLinesHasARowForEachKindOfLine) {
  const std::set<std::string> rows = kindsInTheTableOfTraceLines();
  ASSERT_FALSE(rows.empty()) << kTraceLinesDocument << " has no table after '| Line | Meaning |'";
  const Outcome outcome = runTrace("--seed 7 --generations 1 " + golden("dense100.ttp"));
  ASSERT_EQ(outcome.status, 0) << outcome.errors;
  const std::set<std::string> kinds = kindsIn(outcome.output);
  for (const std::string& kind : kinds)
    EXPECT_EQ(rows.count(kind), 1u) << kTraceLinesDocument << "'s table of trace lines has no row "
                                    << "for the line `" << kind << "`";
  for (const std::string& row : rows)
    EXPECT_EQ(kinds.count(row), 1u) << kTraceLinesDocument << "'s table of trace lines has a row "
                                    << "for `" << row << "`, a line no trace holds";
}

TEST(Trace, MatchesTheGoldenTraceOfTheShippedInstance) {
#ifdef _WIN32
  GTEST_SKIP() << "the golden trace holds for glibc's rand(), not for this C library's";
#endif
  const Outcome outcome = runTrace(PENDROX_DATA_DIR "/benchmarkinput.ttp");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(deterministicLines(outcome.output), readFile(golden("benchmarkinput.trace")));
}

TEST(Trace, PrintsAnElapsedLineLast) {
  const Outcome outcome = runTrace("--generations 1 " + golden("dense100.ttp"));
  const size_t last = outcome.output.rfind("\nelapsed ");
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(outcome.output.find('\n', last + 1), outcome.output.size() - 1);
  EXPECT_TRUE(
      std::regex_search(outcome.output.substr(last),
                        std::regex("^\nelapsed construction=[0-9]+\\.[0-9]{3} "
                                   "generations=[0-9]+\\.[0-9]{3} total=[0-9]+\\.[0-9]{3}\n$")));
}

TEST(Trace, DefaultSeedIs200480AndZeroGenerationsStopAfterTheInitialRecord) {
  const std::string instance = golden("dense100.ttp");
  const Outcome byDefault = runTrace("--generations 2 " + instance);
  const Outcome explicitSeed = runTrace("--seed 200480 --generations 2 " + instance);
  EXPECT_EQ(deterministicLines(byDefault.output), deterministicLines(explicitSeed.output));

  // Without generations the trace holds the kinds of line of the golden trace of zero
  // generations, and no gen line.
  const std::string none = deterministicLines(runTrace("--generations 0 " + instance).output);
  EXPECT_EQ(kindsIn(none), kindsIn(readFile(golden("dense100.1.g0.trace"))));
  EXPECT_EQ(linesOfKinds(none, {"gen"}), "");
  EXPECT_EQ(linesOfKinds(none, {"generations"}), "generations 0\n");
}

TEST(Trace, ReadOnlyStopsAfterTheInstanceLine) {
  const Outcome outcome = runTrace("--read-only " + golden("dense100.ttp"));
  const std::string trace = readFile(golden("dense100.1.g0.trace"));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output, trace.substr(0, trace.find('\n') + 1));
  EXPECT_EQ(outcome.errors, "");
}

const char* const kUsage =
    "usage: pendrox-trace [--seed N] [--generations N] [--runs N] [--record FILE] INSTANCE\n"
    "       pendrox-trace --read-only INSTANCE\n"
    "       pendrox-trace --verify [--runs N] [--record FILE]\n"
    "       pendrox-trace --version\n";

TEST(Trace, BadOptionsGiveTheUsageLineAndStatus2) {
  struct Case {
    const char* args;
    const char* problem;  // the line before the usage; empty for none
  };
  const Case cases[] = {
      {"", ""},
      {"--seed", ""},
      {"--seed -1 x.ttp", "--seed takes a whole number from 0 to 2147483647, not '-1'"},
      {"--seed 12a x.ttp", "--seed takes a whole number from 0 to 2147483647, not '12a'"},
      {"--seed 2147483648 x.ttp",
       "--seed takes a whole number from 0 to 2147483647, not '2147483648'"},
      {"--generations x.ttp",
       "--generations takes a whole number from 0 to 2147483647, not 'x.ttp'"},
      {"--generations 99999999999 x.ttp",
       "--generations takes a whole number from 0 to 2147483647, not '99999999999'"},
      {"--verbose x.ttp", ""},
      {"a.ttp b.ttp", ""},
      {"--verify x.ttp", ""},
      {"--verify --verify", ""},
      {"--seed 7 --verify", ""},
      {"--runs 0 x.ttp", "--runs takes a whole number from 1 to 20, not '0'"},
      {"--runs 21 x.ttp", "--runs takes a whole number from 1 to 20, not '21'"},
      {"--runs 3x x.ttp", "--runs takes a whole number from 1 to 20, not '3x'"},
      {"--runs two x.ttp", "--runs takes a whole number from 1 to 20, not 'two'"},
      {"--runs '' x.ttp", "--runs takes a whole number from 1 to 20, not ''"},
      {"--runs", ""},
      {"--verify --runs 0", "--runs takes a whole number from 1 to 20, not '0'"},
      {"--read-only --runs 2 x.ttp", ""},
      {"--read-only --record r.json x.ttp", ""},
      {"--verify --record", ""},
      {"--version x.ttp", ""},
      {"--version --verify", ""},
      {"--verify-run 1", ""},
      {"--verify-run 3 2", ""},
      {"--verify --verify-run 1 1", ""},
  };
  for (const Case& c : cases) {
    const Outcome outcome = runTrace(c.args);
    const std::string problem =
        *c.problem == '\0' ? "" : std::string("pendrox-trace: ") + c.problem + '\n';
    EXPECT_EQ(outcome.status, 2) << "case '" << c.args << "'";
    EXPECT_EQ(outcome.errors, problem + kUsage) << "case '" << c.args << "'";
    EXPECT_EQ(outcome.output, "") << "case '" << c.args << "'";
  }
}

// The largest value of each number is taken: 20 runs (of no generation on a small instance), the
// largest seed, and the most generations (with --read-only, which stops before the first).
TEST(Trace, EachNumberTakesItsLargestValue) {
  const std::string instance = golden("singleroom90.ttp");
  const Outcome runs = runTrace("--generations 0 --runs 20 " + instance);
  EXPECT_EQ(runs.status, 0) << runs.errors;
  EXPECT_EQ(runs.errors, "");
  EXPECT_NE(runs.output.find("\nrun 20 of 20: "), std::string::npos) << runs.output;
  EXPECT_EQ(runs.output.find("\nrun 21 of "), std::string::npos) << runs.output;

  const Outcome largestSeed = runTrace("--seed 2147483647 --generations 0 " + instance);
  EXPECT_EQ(largestSeed.status, 0) << largestSeed.errors;
  EXPECT_EQ(largestSeed.errors, "");
  EXPECT_NE(deterministicLines(largestSeed.output),
            deterministicLines(runTrace("--generations 0 " + instance).output))
      << "the seed made no difference";

  const Outcome mostGenerations = runTrace("--generations 2147483647 --read-only " + instance);
  EXPECT_EQ(mostGenerations.status, 0) << mostGenerations.errors;
  EXPECT_EQ(mostGenerations.output, "instance events=90 rooms=3 features=3 students=50\n");

  // --verify takes 20 runs too: it goes on to look for the shipped instance.
  const Outcome verifyRuns = runVerify(nullptr, " --runs 20");
  EXPECT_EQ(verifyRuns.status, 1);
  EXPECT_EQ(verifyRuns.errors, "");
  EXPECT_NE(verifyRuns.output.find("Error - cannot open the instance file 'benchmarkinput.ttp'\n"),
            std::string::npos)
      << verifyRuns.output;
}

TEST(Trace, HelpSaysWhatEachOptionDoes) {
  const Outcome outcome = runTrace("--help");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.errors, "");
  ASSERT_EQ(outcome.output.rfind(kUsage, 0), 0u) << outcome.output;
  for (const char* option : {"INSTANCE ", "--seed N ", "--generations N ", "--read-only ",
                             "--verify ", "--runs N ", "--record FILE ", "--version ", "--help "})
    EXPECT_NE(outcome.output.find("\n  " + std::string(option)), std::string::npos) << option;
  EXPECT_NE(outcome.output.find("in one process"), std::string::npos);
  EXPECT_NE(outcome.output.find("in a process of its own"), std::string::npos);
}

TEST(Trace, AnEventOpenToMoreThan999999PlacesIsPlaced) {
#ifdef PENDROX_UNDER_ASAN
  GTEST_SKIP() << "the audit of 100 members of 22223 rooms takes minutes in a sanitizer build";
#endif
  // One event, 22223 rooms of one seat, no features, no students (rooms22223.ttp): the event has
  // 1000035 open places. The audit compares every pair of rooms, so the run takes about a minute
  // of processor time.
  const Outcome outcome = runTrace("--seed 200480 --generations 1 " + golden("rooms22223.ttp"));
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_EQ(deterministicLines(outcome.output), readFile(golden("rooms22223.200480.g1.trace")));
  const std::string initial = linesOfKinds(outcome.output, {"initial"});
  EXPECT_NE(initial.find(" target=1\n"), std::string::npos) << "not placed: " << initial;
}

TEST(Trace, BadInstancesGiveTheReadersMessagesAndStatus1) {
  const TempFolder temp;
  const std::string& folder = temp.path();
  temp.write("short.ttp", "3 2 1 1\n5 5\n1 0\n");
  struct Case {
    std::string file;
    std::string message;
  };
  const Case cases[] = {
      {folder + "missing.ttp",
       "Error - cannot open the instance file '" + folder + "missing.ttp'\n"},
      {folder + "short.ttp", "Error in instance file '" + folder +
                                 "short.ttp': the header asks for 3 attendance values, but the "
                                 "file holds at most 2\n"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = runTrace(c.file);
    EXPECT_EQ(outcome.status, 1) << "case " << c.file;
    EXPECT_EQ(outcome.output, c.message) << "case " << c.file;
  }
}

const char* const kVerifyingGlibc =
    "verifying: the workload on benchmarkinput.ttp against the glibc reference\n";

// The lines that --verify and --runs print before the verdict on the work: the build, the machine's
// state with a line of advice for each condition that would slow the number, then one line per
// run.
const std::string kBuildLine =
    "build: pendrox-trace [0-9.]+, commit ([0-9a-f]{12}|unknown), [A-Za-z]+ [0-9.]+ [^\n]*, "
    "[A-Za-z]+, (release build|not a release build)\n";
const std::string kMachineLines = "machine: [^\n]*\n(  [^\n]*\n)*";
std::string runLinePattern(int run, int runs) {
  return "run " + std::to_string(run) + " of " + std::to_string(runs) +
         ": wall-clock [0-9]+\\.[0-9]{2} s, CPU [0-9]+\\.[0-9]{2} s; pendrox would print "
         "[0-9]+( \\([0-9]+%\\) or [0-9]+ \\([0-9]+%\\))?\n";
}
std::string runLines(int runs) {
  std::string lines;
  for (int run = 1; run <= runs; run++) lines += runLinePattern(run, runs);
  return lines;
}
const std::string kVerdict = "(steady|not judged \\(one run\\)|unsteady: [^\n]+)\n";

TEST(Trace, VerifyNamesTheFirstDifferingLineOfAnotherInstance) {
  // Three events that fit in one room of 45 slots: the run stops after the initial record.
  const std::string other = instanceText({3}, {{1, 1, 0}, {0, 1, 1}}, {{0}}, {{0}, {0}, {0}});
  const Outcome outcome = runVerify(&other, " --runs 3");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(std::regex_match(
      outcome.output,
      std::regex(std::string(kVerifyingGlibc) + kBuildLine + kMachineLines + runLinePattern(1, 3) +
                 "not verified: line 1 of the trace differs from the glibc reference\n"
                 "  expected: " +
                 goldenLinePattern("benchmarkinput.trace", "instance ") +
                 "\n"
                 "  got:      instance events=3 rooms=1 features=1 students=2\n")))
      << outcome.output;
}

// A missing instance is the reader's message, said before any run's process starts; the record
// that was asked for is not left behind empty.
TEST(Trace, VerifyWithoutTheShippedInstanceSaysSoWithStatus1) {
  const TempFolder temp;
  const std::string& folder = temp.path();
  const Outcome outcome = runVerify(nullptr, " --record " + folder + "record.json");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.errors, "");
  EXPECT_TRUE(std::regex_match(
      outcome.output, std::regex(std::string(kVerifyingGlibc) + kBuildLine +
                                 "Error - cannot open the instance file 'benchmarkinput.ttp'\n")))
      << outcome.output;
  EXPECT_EQ(readFile(folder + "record.json"), "");
  EXPECT_NE(access((folder + "record.json").c_str(), F_OK), 0) << "an empty record was left";
}

// A run's process that the system ends (here at its first second of processor time) gives the
// report with status 1 at once; the parent, which uses almost no processor time, lives on.
TEST(Trace, VerifyReportsARunWhoseProcessWasKilled) {
  const std::string shipped = readFile(PENDROX_DATA_DIR "/benchmarkinput.ttp");
  const Outcome outcome = runVerify(&shipped, " --runs 2", "ulimit -t 1 && ");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(std::regex_match(
      outcome.output,
      std::regex(std::string(kVerifyingGlibc) + kBuildLine + kMachineLines +
                 "Error - run 1 of 2 ended without its result: its process was killed by signal "
                 "[0-9]+ \\([^)]+\\)\n")))
      << outcome.output;
}

// --record with a path that cannot be written says why, before anything runs.
TEST(Trace, VerifyWithAnUnwritableRecordFailsBeforeAnyRun) {
  const std::string shipped = readFile(PENDROX_DATA_DIR "/benchmarkinput.ttp");
  const Outcome outcome = runVerify(&shipped, " --runs 2 --record no-such-folder/record.json");
  EXPECT_EQ(outcome.status, 1);
#ifdef PENDROX_HAVE_JSON
  EXPECT_EQ(outcome.output,
            "Error - cannot write the record 'no-such-folder/record.json': No such file or "
            "directory\n");
#endif
}

// Standard output into a pipe whose reader has gone: pendrox-trace says so on standard error with
// status 1, instead of being ended by SIGPIPE.
TEST(Trace, OutputThatCannotBeWrittenIsReportedWithStatus1) {
  const TempFolder temp;
  const std::string errors = temp.file("errors");
  const std::string command =
      PENDROX_TRACE_BINARY " --seed 7 --generations 3 " + golden("dense100.ttp") + " 2> " + errors;
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  close(output[0]);
  const pid_t child = fork();
  if (child == 0) {
    dup2(output[1], STDOUT_FILENO);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(output[1]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(readFile(errors), "Error - the output could not be written\n");
}

TEST(Trace, VersionNamesTheBuild) {
  const Outcome outcome = runTrace("--version");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(std::regex_match(
      outcome.output, std::regex("pendrox-trace [0-9]+\\.[0-9]+\\.[0-9]+\n"
                                 "commit: ([0-9a-f]{12}|unknown)\n"
                                 "compiler: (GNU|Clang) [0-9.]+\n"
                                 "flags: [^\n]*\n"
                                 "build type: [A-Za-z]+\n"
                                 "release build: (yes|no \\(not built by make release\\))\n"
                                 "generator: (glibc's rand\\(\\)|the project's copy of glibc's "
                                 "generator)\n"
                                 "reference: glibc\n")))
      << outcome.output;
}

// --runs in trace mode: the first run's trace and elapsed line, then a line per run, the summary
// and the verdict. Standard error is no terminal here, so no progress is shown.
TEST(Trace, RepeatedRunsPrintTheFirstTraceThenOneLinePerRunAndTheVerdict) {
  const Outcome outcome = runTrace("--seed 3 --generations 3 --runs 3 " + golden("dense200.ttp"));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.errors, "");
  const std::string trace = readFile(golden("dense200.3.g3.trace"));
  std::smatch machine;
  ASSERT_TRUE(std::regex_search(outcome.output, machine, std::regex("^" + kMachineLines)))
      << outcome.output;
  const std::string output = machine.suffix();
  ASSERT_EQ(output.substr(0, trace.size()), trace);
  EXPECT_TRUE(std::regex_match(
      output.substr(trace.size()),
      std::regex(
          "elapsed [^\n]+\n" + runLines(3) +
          "wall-clock seconds: median [0-9.]+, fastest [0-9.]+, slowest [0-9.]+; spread "
          "[0-9]+\\.[0-9]%\n"
          "pendrox would report [0-9]+ to [0-9]+ over the runs; for the median run most likely "
          "[0-9]+, on average [0-9]+\\.[0-9]\n" +
          kVerdict)))
      << outcome.output;
}

TEST(Trace, ARecordThatCannotBeWrittenEndsWithStatus1BeforeAnyRun) {
  const TempFolder folder;
  const std::string record = folder.file("no-such-folder/record.json");
  const Outcome outcome = runTrace("--runs 2 --record " + record + " " + golden("dense100.ttp"));
  EXPECT_EQ(outcome.status, 1);
#ifdef PENDROX_HAVE_JSON
  EXPECT_EQ(outcome.output,
            "Error - cannot write the record '" + record + "': No such file or directory\n");
#else
  EXPECT_EQ(outcome.output,
            "Error - this pendrox-trace was built without the JSON library '" + record + "'\n");
#endif
}

// A record says where it was written. Without /proc (a root without it, or here a mount namespace
// whose /proc is empty) the program cannot read its own file: the record names no checksum of it,
// and pendrox-trace says why.
TEST(Trace, ARecordWithoutTheProgramsChecksumSaysWhy) {
#ifdef PENDROX_UNDER_ASAN
  GTEST_SKIP() << "a sanitizer build's leak check needs the /proc that this test takes away";
#endif
  const TempFolder folder;
  const std::string trace =
      PENDROX_TRACE_BINARY " --generations 2 --record record.json " + golden("dense100.ttp");
  if (!userModeEmulator(linuxCpuinfo("/"), architectureName()).empty())
    GTEST_SKIP() << "under a user-mode emulator, which hands a program its own file without /proc";
  std::string command = trace;
  if (access("/proc/self/exe", F_OK) == 0) {
    if (runCommand("unshare --mount --propagation private true").status != 0)
      GTEST_SKIP() << "/proc is mounted and no mount namespace can be made here (unshare needs "
                      "root) to run the program without it";
    command = "unshare --mount --propagation private sh -c 'mount -t tmpfs none /proc && exec " +
              trace + "'";
  }
  const Outcome outcome = runCommand(command, "", folder.path());
  EXPECT_EQ(outcome.status, 0) << outcome.output << outcome.errors;
  const std::string note =
      "note: pendrox-trace could not read its own program file, so the record names no checksum "
      "of it and the organisers cannot match it with the published programs (on Linux, /proc "
      "must be mounted)\n";
  const std::string written = "record written to " + folder.file("record.json") + "\n";
  const size_t end = outcome.output.size();
  ASSERT_GE(end, note.size() + written.size()) << outcome.output;
  EXPECT_EQ(outcome.output.substr(end - note.size() - written.size()), note + written);
  EXPECT_NE(readFile(folder.file("record.json")).find("\"program_sha256\": null"),
            std::string::npos);
}

// A record goes to its folder whole or not at all. On a small disk of its own (a tmpfs in a mount
// namespace of this test's, so root only): a record of one run written where there is room (less
// than a page of the disk), one written into a device (a copy of /dev/full, which takes nothing:
// written in place, and still a device after), and one of ten runs (more than a page) written over
// the first once the disk is full, which ends with the message and status 1 and leaves the first
// record byte for byte; a write in place would have left a page of the new record there. No new
// file is left in the folder.
TEST(Trace, ARecordThatDoesNotFitLeavesTheOldRecordWhole) {
  if (runCommand("unshare --mount --propagation private true").status != 0)
    GTEST_SKIP() << "no mount namespace can be made here (unshare needs root) to mount a small "
                    "disk in";
  const TempFolder folder;
  const std::string disk = folder.file("disk");
  const std::string trace =
      PENDROX_TRACE_BINARY " --generations 2 " + golden("dense100.ttp") + " --record " + disk;
  const std::string tenRuns = PENDROX_TRACE_BINARY " --generations 2 --runs 10 " +
                              golden("dense100.ttp") + " --record " + disk;
  folder.write("disk/.keep", "");
  folder.write("case.sh", "mount -t tmpfs -o size=64k pendrox-test disk || exit 77\n" + trace +
                              "/record.json > room.out; echo $? > room.status\n"
                              "cp disk/record.json old.json\n"
                              "mknod disk/full c 1 7 || exit 77\n" +
                              trace +
                              "/full > device.out; echo $? > device.status\n"
                              "test -c disk/full && echo 'a character device' > device.kind\n"
                              "dd if=/dev/zero of=disk/filler bs=4096 2> /dev/null\n" +
                              tenRuns +
                              "/record.json > full.out; echo $? > full.status\n"
                              "cp disk/record.json after.json\n"
                              "ls -A disk > listing\n");
  const CommandOutcome outcome =
      runCommand("unshare --mount --propagation private sh case.sh", "", folder.path());
  if (outcome.status == 77)
    GTEST_SKIP() << "a tmpfs with a device cannot be mounted here: " << outcome.errors;
  ASSERT_EQ(outcome.status, 0) << outcome.output << outcome.errors;
  const auto endsWith = [](const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
  };
  const std::string room = readFile(folder.file("room.out"));
  EXPECT_EQ(readFile(folder.file("room.status")), "0\n") << room;
  EXPECT_TRUE(endsWith(room, "record written to " + disk + "/record.json\n")) << room;
  const std::string old = readFile(folder.file("old.json"));
  EXPECT_EQ(old.substr(0, 2), "{\n") << old;

  const std::string device = readFile(folder.file("device.out"));
  EXPECT_EQ(readFile(folder.file("device.status")), "1\n") << device;
  EXPECT_TRUE(endsWith(
      device, "\nError - cannot write the record '" + disk + "/full': No space left on device\n"))
      << device;
  EXPECT_EQ(readFile(folder.file("device.kind")), "a character device\n");

  const std::string full = readFile(folder.file("full.out"));
  EXPECT_EQ(readFile(folder.file("full.status")), "1\n") << full;
  EXPECT_TRUE(endsWith(full, "\nError - cannot write the record '" + disk +
                                 "/record.json': No space left on device\n"))
      << full;
  EXPECT_EQ(readFile(folder.file("after.json")), old) << "the old record was not left whole";
  EXPECT_EQ(readFile(folder.file("listing")), "filler\nfull\nrecord.json\n");
}

// Busy loops on every processor and one more, for at most a minute, while pendrox-trace runs:
// its runs get part of the processor only, and the verdict says why.
TEST(Trace, OtherProgramsOnTheProcessorMakeTheVerdictUnsteady) {
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  std::vector<pid_t> spinners;
  for (long i = 0; i <= (processors > 0 ? processors : 1); i++) {
    const pid_t child = fork();
    if (child == 0) {
      alarm(60);
      for (volatile unsigned long spin = 0;; spin++) {
      }
    }
    if (child > 0) spinners.push_back(child);
  }
  const Outcome outcome = runTrace("--seed 7 --generations 25 --runs 2 " + golden("dense100.ttp"));
  for (const pid_t child : spinners) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(std::regex_search(
      outcome.output, std::regex("\nunsteady: (.*; )?other programs took the processor "
                                 "\\(wall-clock time above CPU time in runs? [0-9, ]+\\)")))
      << outcome.output;
}

}  // namespace
