// End-to-end tests of damaged instance files and of memory running out: the real pendrox binary
// runs in a temporary folder with the answer y piped in and a time limit, and must write exactly
// one message line after the wait line and end with status 1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "readinputandmakematricies.h"
#include "test_util.h"

namespace {

const std::string kWaitLine = "\nYour machine is now being benchmarked. Please wait...\n";

// Every failure must be reported within this many seconds, in sanitizer builds too.
const char* const kTimeLimit = "60";

// Limits pendrox to 512 MiB of address space. AddressSanitizer reserves a vast address space for
// its shadow memory, so there a limit of 1 MiB on each allocation stands in for ulimit.
#ifdef PENDROX_UNDER_ASAN
const char* const kMemoryLimit =
    "export ASAN_OPTIONS=\"$ASAN_OPTIONS:allocator_may_return_null=1:max_allocation_size_mb=1\""
    " && ";
#else
const char* const kMemoryLimit = "ulimit -v 524288 && ";
#endif

struct Outcome {
  std::string output;
  int status;  // 128 + N when signal N ended pendrox; 124 when it ran out of time
};

Outcome runOnInstance(const std::string& instance, bool limitMemory) {
  const TempFolder folder;
  folder.write("benchmarkinput.ttp", instance);
  const CommandOutcome outcome = runCommand(
      std::string(limitMemory ? kMemoryLimit : "") + "timeout " + kTimeLimit + " " PENDROX_BINARY,
      "y\n", folder.path());
  return {outcome.output, outcome.status};
}

std::string afterWaitLine(const std::string& output) {
  const std::size_t at = output.find(kWaitLine);
  return at == std::string::npos ? "(no wait line) " + output
                                 : output.substr(at + kWaitLine.size());
}

struct Case {
  const char* name;
  const char* instance;
  std::string message;
};

void expectRejected(const Case& c, bool limitMemory) {
  const Outcome outcome = runOnInstance(c.instance, limitMemory);
  EXPECT_EQ(afterWaitLine(outcome.output), c.message + "\n") << "case " << c.name;
  EXPECT_EQ(outcome.status, 1) << "case " << c.name;
}

std::string sectionError(const std::string& section) {
  return "Error in instance file 'benchmarkinput.ttp': the " + section +
         " section ends early or holds a value that is not an integer";
}

std::string headerError(const std::string& dimensions) {
  return "Error in instance file 'benchmarkinput.ttp': the header gives " + dimensions +
         "; an instance needs at least one event and one room, no negative count, and no more "
         "rooms than places can be numbered for";
}

std::string noRoomError(int event) {
  return "Error - event " + std::to_string(event) +
         " has no suitable room: no room has all its features and enough seats";
}

std::string valuesError(const std::string& values, const std::string& section, int most) {
  return "Error in instance file 'benchmarkinput.ttp': the header asks for " + values + " " +
         section + " values, but the file holds at most " + std::to_string(most);
}

// Two files as long as their headers ask for (21 values after the header, two bytes each), so
// that only reading them finds the damage: trailing blanks make up the length.
const char* const kPaddedShortAttendance =
    "3 2 2 3\n2 3\n1 1 0\n0 1\n                                        ";
const char* const kLetterAmongRoomFeatures =
    "3 2 2 3\n2 3\n1 1 0\n0 1 1\n1 0 0\n1 x\n1 1\n            ";

TEST(BadInstance, EachDamageGivesOneMessageLineAndStatus1) {
  // The last three: 3 events, 2 rooms of one seat, 1 feature no room has, no students; the
  // other events suit both rooms, so only the check after the single-room rule finds the last.
  const Case cases[] = {
      {"empty file", "", sectionError("header")},
      {"header only", "3 2 2 3\n", valuesError("2", "room size", 0)},
      {"attendance cut short", "3 2 2 3\n2 3\n1 1 0\n0 1\n", valuesError("9", "attendance", 5)},
      {"attendance cut short, the file padded with blanks", kPaddedShortAttendance,
       sectionError("attendance")},
      {"a letter among the room features", kLetterAmongRoomFeatures, sectionError("room feature")},
      {"a value beyond int", "2 1 0 99999999999\n", sectionError("header")},
      {"negative features", "3 2 -1 3\n",
       headerError("3 events, 2 rooms, -1 features and 3 students")},
      {"zero events", "0 2 2 3\n", headerError("0 events, 2 rooms, 2 features and 3 students")},
      {"huge dimensions", "2147483647 2147483647 2147483647 2147483647\n",
       headerError("2147483647 events, 2147483647 rooms, 2147483647 features and 2147483647 "
                   "students")},
      {"no room for the first event", "3 2 1 0\n1 1\n0 0\n1 0 0\n", noRoomError(0)},
      {"no room for a middle event", "3 2 1 0\n1 1\n0 0\n0 1 0\n", noRoomError(1)},
      {"no room for the last event only", "3 2 1 0\n1 1\n0 0\n0 0 1\n", noRoomError(2)},
  };
  for (const Case& c : cases) expectRejected(c, false);
}

TEST(BadInstance, AFailedAllocationGivesTheMemoryMessageAndStatus1) {
  // 500 events that suit each of 30000 rooms: eventPlace asks for rows of 1.35 MB, 675 MB in all,
  // within the machine's memory but beyond the limit (and beyond the allocation size limit of the
  // sanitizer build).
  std::string instance = "500 30000 0 0\n";
  for (int room = 0; room < 30000; room++) instance += "1 ";
  expectRejected({"eventPlace", instance.c_str(), "Sorry, not enough memory to form eventPlace"},
                 true);
}

// A run of pendrox measured as it is, with no address-space limit: exit status, whole output,
// wall-clock seconds and peak resident memory (from wait4).
struct Measured {
  std::string output;
  int status;  // -1 when pendrox ended by a signal
  double seconds;
  long peakKiB;
};

// A run that grows beyond this resident memory or outlasts this time is killed by the test, so
// that a regression fails the test without taking the machine's memory.
const long kRunawayKiB = 512 * 1024;
const double kRunawaySeconds = 20;

long residentKiB(pid_t pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

Measured runMeasured(const std::string& instance) {
  const TempFolder temp;
  const std::string& folder = temp.path();
  temp.write("benchmarkinput.ttp", instance);
  int input[2];
  if (pipe(input) != 0) return {"(no pipe)", -1, 0, 0};
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open((folder + "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (chdir(folder.c_str()) != 0 || out < 0) _exit(127);
    dup2(input[0], 0);
    dup2(out, 1);
    close(input[0]);
    close(input[1]);
    execl(PENDROX_BINARY, PENDROX_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  const bool written = write(input[1], "y\n", 2) == 2;
  close(input[1]);
  int status = 0;
  rusage usage{};
  double seconds = 0;
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (residentKiB(pid) > kRunawayKiB || seconds > kRunawaySeconds) kill(pid, SIGKILL);
    usleep(1000);
  }
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Measured measured{readFile(folder + "out"), WIFEXITED(status) ? WEXITSTATUS(status) : -1, seconds,
                    usage.ru_maxrss};
  if (!written) measured.output = "(the answer could not be written) " + measured.output;
  return measured;
}

// The stop must come before the matrices are made: at once, and with no more memory than the
// program needs to start.
void expectStoppedAtOnce(const Case& c) {
  const Measured run = runMeasured(c.instance);
  EXPECT_EQ(afterWaitLine(run.output), c.message + "\n") << "case " << c.name;
  EXPECT_EQ(run.status, 1) << "case " << c.name;
  EXPECT_LT(run.seconds, 1.0) << "case " << c.name;
  EXPECT_LT(run.peakKiB, 64 * 1024) << "case " << c.name;
}

TEST(BadInstance, AHeaderThatTheFileCannotHoldStopsBeforeAnyAllocation) {
  // Each header inflates one section, the last two sections at once; the values after the header
  // take one or two lines. Unchecked, each asks for gigabytes.
  const Case cases[] = {
      {"rooms", "1 47721858 0 0\n1\n", valuesError("47721858", "room size", 1)},
      {"students", "1 1 0 2147483647\n1\n", valuesError("2147483647", "attendance", 0)},
      {"features", "1 1 2147483647 0\n10\n", valuesError("2147483647", "room feature", 1)},
      {"events", "100000000 1 3 0\n1\n1 0 1\n", valuesError("300000000", "event feature", 0)},
      {"events and students, each far from the limits", "100000 1 0 100000\n1\n1 1\n",
       valuesError("10000000000", "attendance", 2)},
  };
  for (const Case& c : cases) expectStoppedAtOnce(c);
}

std::string memoryError(int numEvents) {
  const unsigned long long mebibyte = 1 << 20;
  const unsigned long long needed = matrixBytes(numEvents, 1, 0, 0, 45);
  return "Error - the instance needs " + std::to_string((needed + mebibyte - 1) / mebibyte) +
         " MiB of matrices, but this machine has " +
         std::to_string(memoryForMatrices() / mebibyte) + " MiB of memory";
}

TEST(BadInstance, MatricesBeyondTheMachinesMemoryStopBeforeAnyAllocation) {
  // Valid files of a few bytes: one room of one seat and events that nobody attends. The first
  // asks for a 40 GB conflict matrix.
  const int eventCounts[] = {200000, 2147483647};
  for (int numEvents : eventCounts) {
    if (matrixBytes(numEvents, 1, 0, 0, 45) <= memoryForMatrices()) {
      std::cout << "[ SKIPPED  ] " << numEvents << " events: this machine has the memory\n";
      continue;
    }
    const std::string instance = std::to_string(numEvents) + " 1 0 0\n1\n";
    expectStoppedAtOnce({"events", instance.c_str(), memoryError(numEvents)});
  }
}

}  // namespace
