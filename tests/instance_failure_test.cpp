// End-to-end tests of damaged instance files and of memory running out: the real pendrox binary
// runs in a temporary folder with the answer y piped in and a time limit, and must write exactly
// one message line after the wait line and end with status 1.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "test_util.h"

#if defined(__SANITIZE_ADDRESS__)
#define PENDROX_UNDER_ASAN
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PENDROX_UNDER_ASAN
#endif
#endif

namespace {

const std::string kWaitLine = "\nYour machine is now being benchmarked. Please wait...\n";

// Every failure must be reported within this many seconds, in sanitizer builds too.
const char* const kTimeLimit = "60";

// Limits pendrox to 1 GiB of memory. AddressSanitizer reserves a vast address space for its
// shadow memory, so there its allocation size limit stands in for ulimit.
#ifdef PENDROX_UNDER_ASAN
const char* const kMemoryLimit =
    "export ASAN_OPTIONS=\"$ASAN_OPTIONS:allocator_may_return_null=1:max_allocation_size_mb=1024\""
    " && ";
#else
const char* const kMemoryLimit = "ulimit -v 1048576 && ";
#endif

struct Outcome {
  std::string output;
  int status;  // -1 when pendrox ended by a signal; 124 when it ran out of time
};

Outcome runOnInstance(const std::string& instance, bool limitMemory) {
  char pattern[] = "/tmp/pendrox-instance-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  std::ofstream(folder + "/benchmarkinput.ttp") << instance;
  const std::string command = "cd " + folder + " && " + (limitMemory ? kMemoryLimit : "") +
                              "echo y | timeout " + kTimeLimit + " " PENDROX_BINARY " > out";
  const int status = std::system(command.c_str());
  Outcome outcome{readFile(folder + "/out"), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
  std::system(("rm -rf " + folder).c_str());
  return outcome;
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

TEST(BadInstance, EachDamageGivesOneMessageLineAndStatus1) {
  // The last three: 3 events, 2 rooms of one seat, 1 feature no room has, no students; the
  // other events suit both rooms, so only the check after the single-room rule finds the last.
  const Case cases[] = {
      {"empty file", "", sectionError("header")},
      {"header only", "3 2 2 3\n", sectionError("room size")},
      {"attendance cut short", "3 2 2 3\n2 3\n1 1 0\n0 1\n", sectionError("attendance")},
      {"a letter among the room features", "3 2 2 3\n2 3\n1 1 0\n0 1 1\n1 0 0\n1 x\n1 1\n",
       sectionError("room feature")},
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

TEST(BadInstance, MatricesBeyondTheMemoryLimitGiveTheMemoryMessageAndStatus1) {
  // Each header passes the dimension check and asks for gigabytes in one matrix.
  const Case cases[] = {
      {"attends", "2147483647 1 0 2147483647\n10\n", "Sorry, not enough memory to form attends"},
      {"roomFeatures", "1 1 2147483647 0\n10\n", "Sorry, not enough memory to form roomFeatures"},
      {"eventFeatures", "2147483647 1 1 0\n10\n1\n",
       "Sorry, not enough memory to form eventFeatures"},
  };
  for (const Case& c : cases) expectRejected(c, true);
}

}  // namespace
