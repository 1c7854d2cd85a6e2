// Tests of pendrox-trace: golden traces that pin the workload draw for draw, and its options.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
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

Outcome runTrace(const std::string& args) {
  const std::string errors = testing::TempDir() + "trace-errors.txt";
  const std::string command = PENDROX_TRACE_BINARY " " + args + " 2> " + errors;
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = pclose(pipe);
  return {output, readFile(errors), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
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

TEST(Trace, BadOptionsGiveTheUsageLineAndStatus2) {
  const char* const cases[] = {"",
                               "--seed",
                               "--seed -1 x.ttp",
                               "--seed 12a x.ttp",
                               "--generations x.ttp",
                               "--generations 99999999999 x.ttp",
                               "--verbose x.ttp",
                               "a.ttp b.ttp"};
  for (const char* args : cases) {
    const Outcome outcome = runTrace(args);
    EXPECT_EQ(outcome.status, 2) << "case '" << args << "'";
    EXPECT_EQ(outcome.errors, "usage: pendrox-trace [--seed N] [--generations N] INSTANCE\n")
        << "case '" << args << "'";
    EXPECT_EQ(outcome.output, "") << "case '" << args << "'";
  }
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
  const std::string instance = testing::TempDir() + "rooms22223.ttp";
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
}

TEST(Trace, BadInstancesGiveTheReadersMessagesAndStatus1) {
  const std::string folder = testing::TempDir();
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
}

}  // namespace
