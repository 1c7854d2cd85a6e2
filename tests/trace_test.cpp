// Tests of pendrox-trace: golden traces that pin the workload draw for draw, its options, and
// --verify run in a folder of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "test_util.h"

namespace {

struct Outcome {
  std::string output;
  std::string errors;
  int status;
};

// A new file in the temporary folder, with a name no other run of the suite uses.
std::string uniqueTempFile() {
  std::string path = testing::TempDir() + "trace-errors-XXXXXX";
  const int descriptor = mkstemp(&path[0]);
  if (descriptor < 0) ADD_FAILURE() << "cannot make a temporary file " << path;
  close(descriptor);
  return path;
}

// A new folder in the temporary folder, ending with '/', with a name no other run uses.
std::string uniqueTempFolder() {
  std::string folder = testing::TempDir() + "trace-XXXXXX";
  if (mkdtemp(&folder[0]) == nullptr) ADD_FAILURE() << "cannot make a folder " << folder;
  return folder + '/';
}

// Runs shellCommand (pendrox-trace and its arguments) with standard error to a file of its own.
Outcome runCommand(const std::string& shellCommand) {
  const std::string errors = uniqueTempFile();
  const std::string command = shellCommand + " 2> " + errors;
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = pclose(pipe);
  const Outcome outcome{output, readFile(errors), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
  std::remove(errors.c_str());
  return outcome;
}

Outcome runTrace(const std::string& args) { return runCommand(PENDROX_TRACE_BINARY " " + args); }

// pendrox-trace --verify in a new folder that holds instanceText as benchmarkinput.ttp, or no
// instance when instanceText is null.
Outcome runVerify(const std::string* instanceText) {
  const std::string folder = uniqueTempFolder();
  const std::string instance = folder + "benchmarkinput.ttp";
  if (instanceText != nullptr) std::ofstream(instance, std::ios::binary) << *instanceText;
  const Outcome outcome = runCommand("cd '" + folder + "' && " PENDROX_TRACE_BINARY " --verify");
  std::remove(instance.c_str());
  rmdir(folder.c_str());
  return outcome;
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
  };
  const Case cases[] = {
      {"dense100.ttp", "--seed 7 --generations 25", "dense100.7.trace"},
      {"dense100.ttp", "--seed 200480 --generations 25", "dense100.200480.trace"},
      {"dense200.ttp", "--seed 7 --generations 25", "dense200.7.trace"},
      {"dense200.ttp", "--seed 200480 --generations 25", "dense200.200480.trace"},
      {"easy150.ttp", "--seed 7 --generations 25", "easy150.7.trace"},
      {"easy150.ttp", "--seed 200480 --generations 25", "easy150.200480.trace"},
      {"singleroom90.ttp", "--seed 7 --generations 25", "singleroom90.7.trace"},
      {"singleroom90.ttp", "--seed 200480 --generations 25", "singleroom90.200480.trace"},
      {"dense200.ttp", "--seed 3 --generations 3", "dense200.3.g3.trace"},
      {"singleroom90.ttp", "--generations 5 --seed 12345", "singleroom90.12345.g5.trace"},
      {"dense100.ttp", "--seed 1 --generations 0", "dense100.1.g0.trace"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = runTrace(std::string(c.options) + " " + golden(c.instance));
    EXPECT_EQ(outcome.status, 0) << "case " << c.trace;
    EXPECT_EQ(deterministicLines(outcome.output), readFile(golden(c.trace))) << "case " << c.trace;
  }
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

  const std::string none = deterministicLines(runTrace("--generations 0 " + instance).output);
  EXPECT_EQ(none.find("gen "), std::string::npos);
  EXPECT_NE(none.find("\ninitial hash="), std::string::npos);
  EXPECT_NE(none.find("\ngenerations 0\naudit failures=0\nfingerprint "), std::string::npos);
}

TEST(Trace, ReadOnlyStopsAfterTheInstanceLine) {
  const Outcome outcome = runTrace("--read-only " + golden("dense100.ttp"));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output, "instance events=100 rooms=5 features=5 students=80\n");
  EXPECT_EQ(outcome.errors, "");
}

TEST(Trace, BadOptionsGiveTheUsageLineAndStatus2) {
  const char* const cases[] = {"",
                               "--seed",
                               "--seed -1 x.ttp",
                               "--seed 12a x.ttp",
                               "--generations x.ttp",
                               "--generations 99999999999 x.ttp",
                               "--verbose x.ttp",
                               "a.ttp b.ttp",
                               "--verify x.ttp",
                               "--verify --verify",
                               "--seed 7 --verify"};
  for (const char* args : cases) {
    const Outcome outcome = runTrace(args);
    EXPECT_EQ(outcome.status, 2) << "case '" << args << "'";
    EXPECT_EQ(outcome.errors,
              "usage: pendrox-trace [--seed N] [--generations N] [--read-only] INSTANCE\n"
              "       pendrox-trace --verify\n")
        << "case '" << args << "'";
    EXPECT_EQ(outcome.output, "") << "case '" << args << "'";
  }
}

TEST(Trace, HelpPrintsTheUsageOnStandardOutputWithStatus0) {
  const Outcome outcome = runTrace("--help");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output,
            "usage: pendrox-trace [--seed N] [--generations N] [--read-only] INSTANCE\n"
            "       pendrox-trace --verify\n");
  EXPECT_EQ(outcome.errors, "");
}

TEST(Trace, AnEventOpenToMoreThan999999PlacesIsPlaced) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the audit of 100 members of 22223 rooms takes minutes in a sanitizer build";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the audit of 100 members of 22223 rooms takes minutes in a sanitizer build";
#endif
#endif
  // One event, 22223 rooms of one seat, no features, no students: the event has 1000035 open
  // places. The audit compares every pair of rooms, so the run takes minutes of processor time.
  const std::string folder = uniqueTempFolder();
  const std::string instance = folder + "rooms22223.ttp";
  {
    std::ofstream out(instance);
    out << "1 22223 0 0\n";
    for (int room = 0; room < 22223; room++) out << "1 ";
    out << '\n';
  }
  const Outcome outcome = runTrace("--generations 1 " + instance);
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_EQ(deterministicLines(outcome.output),
            "instance events=1 rooms=22223 features=0 students=0\n"
            "population hash=0a9af2080ffd0505 minSlots=1 maxSlots=1\n"
            "initial hash=0a9af2080ffd0505 best=0 bestDistance=0 target=1\n"
            "generations 0\n"
            "audit failures=0\n"
            "fingerprint 406852832\n");
  std::remove(instance.c_str());
  rmdir(folder.c_str());
}

TEST(Trace, BadInstancesGiveTheReadersMessagesAndStatus1) {
  const std::string folder = uniqueTempFolder();
  std::ofstream(folder + "short.ttp") << "3 2 1 1\n5 5\n1 0\n";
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
  std::remove((folder + "short.ttp").c_str());
  rmdir(folder.c_str());
}

const char* const kVerifyingGlibc =
    "verifying: the workload on benchmarkinput.ttp against the glibc reference\n";

TEST(Trace, VerifyPassesOnTheShippedInstanceWithTimesFirst) {
  const std::string shipped = readFile(PENDROX_DATA_DIR "/benchmarkinput.ttp");
  const Outcome outcome = runVerify(&shipped);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.errors, "");
  EXPECT_TRUE(std::regex_match(
      outcome.output,
      std::regex(std::string(kVerifyingGlibc) +
                 "wall-clock seconds: [0-9]+\\.[0-9]{2}\n"
                 "CPU seconds: [0-9]+\\.[0-9]{2}\n"
                 "(note: the wall-clock time exceeds the CPU time by more than 10%: the machine "
                 "was busy, so a pendrox number taken now would be too generous\n)?"
                 "verified: this build does the reference work \\(" +
                 goldenLinePattern("benchmarkinput.trace", "fingerprint ") + "\\)\n")))
      << outcome.output;
}

TEST(Trace, VerifyNamesTheFirstDifferingLineOfAnotherInstance) {
  // Three events that fit in one room of 45 slots: the run stops after the initial record.
  const std::string other = instanceText({3}, {{1, 1, 0}, {0, 1, 1}}, {{0}}, {{0}, {0}, {0}});
  const Outcome outcome = runVerify(&other);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(std::regex_match(
      outcome.output,
      std::regex(std::string(kVerifyingGlibc) +
                 "wall-clock seconds: [0-9]+\\.[0-9]{2}\n"
                 "CPU seconds: [0-9]+\\.[0-9]{2}\n(note: .*\n)?"
                 "not verified: line 1 of the trace differs from the glibc reference\n"
                 "  expected: " +
                 goldenLinePattern("benchmarkinput.trace", "instance ") +
                 "\n"
                 "  got:      instance events=3 rooms=1 features=1 students=2\n")))
      << outcome.output;
}

TEST(Trace, VerifyWithoutTheShippedInstanceSaysSoWithStatus1) {
  const Outcome outcome = runVerify(nullptr);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.output, std::string(kVerifyingGlibc) +
                                "Error - cannot open the instance file 'benchmarkinput.ttp'\n");
}

}  // namespace
