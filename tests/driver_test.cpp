// The benchmark driver run in this process, with its clock replaced: the readings are fixed, so
// the report is exact. Builds for Windows too (no POSIX calls), where the factor is 13.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "application.h"
#include "test_util.h"
#include "trace_verify.h"

namespace {

#ifdef _WIN32
const int kFactor = 13;
#else
const int kFactor = 12;
#endif

const std::string kWaitLine = "\nYour machine is now being benchmarked. Please wait...\n";
const std::string kReportHead =
    "\nBenchmarking finished.\n\nYou are allowed to run your algorithm for ";
const std::string kReportTail = " seconds on this machine\nPress enter to continue...";
const std::string kLostOutput = "Error - the result could not be written\n";

// Six events in two rooms, nobody attends any: the run ends at once.
const char* const kTinyInstance = "6 2 0 0\n5 5\n";

using std::chrono::milliseconds;

// The replaced clock: it hands out the readings in order and notes, at each reading, how many
// bytes of output have reached the output file (that is, have been flushed).
struct FakeClock {
  std::vector<ClockReading> readings;
  std::vector<std::uintmax_t> flushedBytes;
  // Closes the output at the second reading: the report then cannot be written.
  bool loseOutputAtEnd = false;
  std::filebuf* output = nullptr;
};
FakeClock fakeClock;

ClockReading readFakeClock() {
  const size_t taken = fakeClock.flushedBytes.size();
  fakeClock.flushedBytes.push_back(std::filesystem::file_size("out"));
  if (taken == 1 && fakeClock.loseOutputAtEnd) fakeClock.output->close();
  if (taken >= fakeClock.readings.size()) {
    ADD_FAILURE() << "more readings than expected";
    return ClockReading{};
  }
  return fakeClock.readings[taken];
}

ClockReading reading(std::time_t wallSeconds, milliseconds monotonic) {
  return {wallSeconds, monotonic};
}

struct Outcome {
  int status;
  std::string output;
  std::string errors;
  std::string unreadInput;
};

// Runs the driver in a fresh folder whose benchmarkinput.ttp holds instance, with input on
// standard input and standard output going to the file "out" (unopened when openOutput is false),
// and the given clock readings.
Outcome runDriver(const std::string& input, const std::vector<ClockReading>& readings,
                  bool openOutput = true, bool loseOutputAtEnd = false,
                  const std::string& instance = kTinyInstance) {
  namespace fs = std::filesystem;
  const fs::path previous = fs::current_path();
  const TempFolder folder;
  fs::current_path(folder.path());
  std::ofstream("benchmarkinput.ttp", std::ios::binary) << instance;

  std::filebuf output;
  output.open("out", std::ios::out | std::ios::binary);
  if (!openOutput) output.close();
  fakeClock = FakeClock{readings, {}, loseOutputAtEnd, &output};
  std::istringstream in(input);
  std::ostringstream errors;
  std::streambuf* const oldOut = std::cout.rdbuf(&output);
  std::streambuf* const oldIn = std::cin.rdbuf(in.rdbuf());
  std::streambuf* const oldErr = std::cerr.rdbuf(errors.rdbuf());
  Outcome outcome{};
  outcome.status = runBenchmark(1, readFakeClock);
  std::cout.rdbuf(oldOut);
  std::cin.rdbuf(oldIn);
  std::cerr.rdbuf(oldErr);
  std::cout.clear();
  std::cin.clear();
  output.close();
  outcome.output = readFile("out");
  outcome.errors = errors.str();
  outcome.unreadInput = input.substr(static_cast<size_t>(in.tellg()));

  fs::current_path(previous);
  return outcome;
}

std::string reportOf(const std::string& output) {
  const size_t head = output.find(kReportHead);
  if (head == std::string::npos) return "(no report)";
  return output.substr(head + kReportHead.size());
}

TEST(Driver, ReportsTheElapsedSecondsTimesTheFactor) {
  // Both clocks agree within two seconds: the report is the wall-clock difference, exactly.
  struct Case {
    const char* name;
    std::time_t startWall, endWall;
    int monotonicMs;
    int seconds;
  };
  const Case cases[] = {
      {"ten seconds", 1000, 1010, 10000, 10},
      {"the same second", 1000, 1000, 300, 0},
      {"wall 11 s, monotonic 10.4 s", 1000, 1011, 10400, 11},
      {"wall 12 s, monotonic 10 s: still within two seconds", 1000, 1012, 10000, 12},
      {"wall 8 s, monotonic 10 s", 1000, 1008, 10000, 8},
  };
  for (const Case& c : cases) {
    const Outcome outcome =
        runDriver("y\n\n", {reading(c.startWall, milliseconds(5000)),
                            reading(c.endWall, milliseconds(5000 + c.monotonicMs))});
    EXPECT_EQ(reportOf(outcome.output), std::to_string(c.seconds * kFactor) + kReportTail)
        << "case " << c.name;
    EXPECT_EQ(outcome.status, 0) << "case " << c.name;
    EXPECT_EQ(outcome.errors, "") << "case " << c.name;
  }
}

TEST(Driver, TenSecondsReport120OnLinuxAnd130OnWindows) {
  const Outcome outcome =
      runDriver("y\n\n", {reading(1000, milliseconds(0)), reading(1010, milliseconds(10000))});
#ifdef _WIN32
  EXPECT_EQ(reportOf(outcome.output), "130" + kReportTail);
#else
  EXPECT_EQ(reportOf(outcome.output), "120" + kReportTail);
#endif
}

TEST(Driver, AWallClockSetDuringTheRunGivesWayToTheMonotonicClock) {
  struct Case {
    const char* name;
    std::time_t endWall;  // the start reads 100000
    int monotonicMs;
    int seconds;
  };
  const Case cases[] = {
      {"set back an hour", 100000 + 10 - 3600, 10000, 10},
      {"set forward an hour", 100000 + 10 + 3600, 10000, 10},
      {"set back before the start", 100000 - 1, 10400, 10},
      {"monotonic 10.9 s, wall 13 s: more than two seconds apart", 100013, 10900, 10},
      {"monotonic 2.5 s, wall 5 s", 100005, 2500, 2},
  };
  for (const Case& c : cases) {
    const Outcome outcome =
        runDriver("y\n\n", {reading(100000, milliseconds(123456)),
                            reading(c.endWall, milliseconds(123456 + c.monotonicMs))});
    EXPECT_EQ(reportOf(outcome.output), std::to_string(c.seconds * kFactor) + kReportTail)
        << "case " << c.name;
    EXPECT_EQ(outcome.status, 0) << "case " << c.name;
  }
}

TEST(Driver, TheClockIsReadAfterTheWaitLineIsFlushedAndBeforeTheReport) {
  const Outcome outcome =
      runDriver("y\n\n", {reading(1000, milliseconds(0)), reading(1000, milliseconds(0))});
  ASSERT_EQ(fakeClock.flushedBytes.size(), 2u);
  const size_t waitLineEnd = outcome.output.find(kWaitLine) + kWaitLine.size();
  ASSERT_NE(outcome.output.find(kWaitLine), std::string::npos);
  EXPECT_EQ(fakeClock.flushedBytes[0], waitLineEnd);
  // Nothing is written during the workload of a valid instance.
  EXPECT_EQ(fakeClock.flushedBytes[1], waitLineEnd);
  EXPECT_EQ(outcome.output.substr(waitLineEnd), kReportHead + "0" + kReportTail);
  // The answer took its line, the final wait the Enter.
  EXPECT_EQ(outcome.unreadInput, "");
}

TEST(Driver, TheAnswerTakesItsWholeLineAndTheFinalWaitTheNext) {
  // Only the first character other than white space answers; the rest of its line goes with it,
  // and the final wait reads the next line, the Enter after the report. Input that ends first
  // ends the wait after the report.
  struct Case {
    const char* name;
    const char* input;
    const char* unread;
  };
  const Case cases[] = {
      {"y, Enter", "y\n\nnext\n", "next\n"},
      {"yes, Enter", "yes\n\nnext\n", "next\n"},
      {"blank lines, then Y and words, then a line", "\n \n Y sure\nok\nnext", "next"},
      {"Windows line ends", "yes\r\n\r\nnext", "next"},
      {"yes, then the input ends", "yes\n", ""},
      {"y without a line end, then the input ends", "y", ""},
  };
  for (const Case& c : cases) {
    const Outcome outcome =
        runDriver(c.input, {reading(1000, milliseconds(0)), reading(1001, milliseconds(1000))});
    EXPECT_EQ(reportOf(outcome.output), std::to_string(kFactor) + kReportTail) << "case " << c.name;
    EXPECT_EQ(outcome.status, 0) << "case " << c.name;
    EXPECT_EQ(outcome.unreadInput, c.unread) << "case " << c.name;
  }
}

TEST(Driver, OutputThatCannotBeWrittenEndsWithStatus1) {
  // Standard output fails from the start: nothing is timed.
  Outcome outcome = runDriver("y\n\n", {}, false);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.errors, kLostOutput);
  EXPECT_EQ(outcome.output, "");
  EXPECT_TRUE(fakeClock.flushedBytes.empty());
  EXPECT_EQ(outcome.unreadInput, "y\n\n");

  // Standard output fails during the workload: the report does not arrive, and the program ends
  // without waiting for Enter.
  outcome = runDriver("y\n\n", {reading(1000, milliseconds(0)), reading(1010, milliseconds(10000))},
                      true, true);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.errors, kLostOutput);
  EXPECT_EQ(fakeClock.flushedBytes.size(), 2u);
  EXPECT_EQ(reportOf(outcome.output), "(no report)");
  EXPECT_EQ(outcome.unreadInput, "\n");  // the answer took its line; the Enter stays unread
}

std::string golden(const std::string& name) { return std::string(PENDROX_GOLDEN_DIR "/") + name; }

// The number that the golden trace's line "fingerprint N" records: the first rand() after the
// workload.
int goldenFingerprint(const std::string& trace) {
  const std::string fingerprint = fingerprintOf(readFile(golden(trace)));
  if (fingerprint.empty()) {
    ADD_FAILURE() << trace << " has no fingerprint line";
    return -1;
  }
  return std::stoi(fingerprint);
}

// The draws of the run that pendrox times: after the whole driver, the next rand() is the one that
// pendrox-trace recorded after the same workload. An instance and a golden trace of its seed
// (pendrox's own, 200480) that ends within 25 generations, as pendrox's 100 would.
TEST(Driver, TheTimedRunMakesExactlyTheDrawsOfTheGoldenTrace) {
  struct Case {
    std::string instance;
    const char* trace;
  };
#ifdef _WIN32
  // The Microsoft C runtime's rand(): the shipped instance is the one with a Windows golden.
  const Case cases[] = {{PENDROX_DATA_DIR "/benchmarkinput.ttp", "benchmarkinput.windows.trace"}};
#else
  const Case cases[] = {
      {golden("dense100.ttp"), "dense100.200480.trace"},  // the target after 8 generations
      {golden("easy150.ttp"), "easy150.200480.trace"},    // the target before the first one
  };
#endif
  for (const Case& c : cases) {
    const Outcome outcome =
        runDriver("y\n\n", {reading(1000, milliseconds(0)), reading(1000, milliseconds(0))}, true,
                  false, readFile(c.instance));
    ASSERT_EQ(outcome.status, 0) << "case " << c.trace;
    EXPECT_EQ(std::rand(), goldenFingerprint(c.trace)) << "case " << c.trace;
  }
}

// The same function with the options of a golden trace that runs all its 25 generations.
TEST(Driver, TheTimedWorkloadMakesTheDrawsOfAGoldenTraceWithItsOptions) {
#ifdef _WIN32
  GTEST_SKIP() << "the golden traces of small instances hold for glibc's rand() only";
#endif
  RunParameters parameters = makeRunParameters();
  parameters.maxGenerations = 25;
  std::srand(parameters.randomSeed);
  SilentObserver silent;
  const std::string instance = golden("dense200.ttp");
  runWorkload(parameters, instance.c_str(), "no instance", silent);
  EXPECT_EQ(std::rand(), goldenFingerprint("dense200.200480.trace"));
}

// The real clock of pendrox: its monotonic reading is steady_clock's, so it lies between two
// steady_clock readings taken around it, and its wall reading is time()'s.
TEST(Driver, SystemClockReadsTheSteadyClockAndTime) {
  const std::chrono::steady_clock::duration before =
      std::chrono::steady_clock::now().time_since_epoch();
  const std::time_t wallBefore = std::time(nullptr);
  const ClockReading reading = readSystemClock();
  const std::time_t wallAfter = std::time(nullptr);
  const std::chrono::steady_clock::duration after =
      std::chrono::steady_clock::now().time_since_epoch();
  EXPECT_LE(before.count(), reading.monotonic.count());
  EXPECT_LE(reading.monotonic.count(), after.count());
  EXPECT_LE(wallBefore - 1, reading.wallSeconds);
  EXPECT_LE(reading.wallSeconds, wallAfter + 1);
}

}  // namespace
