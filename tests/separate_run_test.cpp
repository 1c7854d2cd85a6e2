// Runs in processes of their own: the line that hands a child's times to the parent, and this
// program started again as a child.
#include "separate_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "program_file.h"
#include "run_record.h"

namespace {

TEST(SeparateRun, TheTimesLineCarriesEveryDigitOfTheTimes) {
  const RunTimes times{22.123456789012345, 0.1};
  EXPECT_EQ(timesLine(times, 4711),
            "times wall=22.123456789012344 cpu=0.10000000000000001 process=4711\n");
  std::string trace;
  RunTimes read{0, 0};
  long processId = 0;
  ASSERT_TRUE(readChildOutput("instance events=3\nfingerprint 7\n" + timesLine(times, 4711), trace,
                              read, processId));
  EXPECT_EQ(trace, "instance events=3\nfingerprint 7\n");
  EXPECT_EQ(read.wallSeconds, times.wallSeconds);
  EXPECT_EQ(read.cpuSeconds, times.cpuSeconds);
  EXPECT_EQ(processId, 4711);
}

TEST(SeparateRun, OutputWithoutATimesLineLastIsNoResult) {
  const char* const cases[] = {
      "",
      "Error - cannot open the instance file 'benchmarkinput.ttp'\n",
      "instance events=3\ntimes wall=1 cpu=1 process=7",
      "times wall=1 cpu=1 process=7\nfingerprint 7\n",
      "times wall=1 cpu=1\n",
      "times wall=1 cpu=1 process=7 more\n",
      "times wall=x cpu=1 process=7\n",
  };
  for (const char* output : cases) {
    std::string trace;
    RunTimes times{0, 0};
    long processId = 0;
    EXPECT_FALSE(readChildOutput(output, trace, times, processId)) << "case '" << output << "'";
  }
}

// How a child's process ended, and what the parent makes of it: the run, or the text that says
// why there is none.
struct ChildCase {
  const char* name;
  ChildOutcome child;
  bool accepted;
  std::string failureText;
};

TEST(SeparateRun, AChildGivesARunOnlyWhenItExitsWithStatus0AfterItsTimesLine) {
  const std::string trace = "instance events=3\nfingerprint 7\n";
  const std::string output = trace + timesLine({2.5, 2.25}, 4711);
  const std::string readerMessage = "Error - cannot open the instance file 'benchmarkinput.ttp'\n";
  const ChildCase cases[] = {
      {"exit 0 with trace and times", {output, 0, "", 4711}, true, ""},
      {"exit 66 with trace and times",
       {output, 66, "", 4711},
       false,
       output + "Error - run 2 of 3 ended without its result (exit status 66)\n"},
      {"killed after the times line",
       {output, -1, "was killed by signal 9 (Killed)", 4711},
       false,
       output + "Error - run 2 of 3 ended without its result: its process was killed by signal 9 "
                "(Killed)\n"},
      {"exit 1 with the reader's message", {readerMessage, 1, "", 4711}, false, readerMessage},
      {"exit 1 with no output",
       {"", 1, "", 4711},
       false,
       "Error - run 2 of 3 ended without its result (exit status 1)\n"},
      {"exit 0 without a times line",
       {trace, 0, "", 4711},
       false,
       trace + "Error - run 2 of 3 ended without its result (exit status 0)\n"},
      {"127 with no output",
       {"", 127, "", 4711},
       false,
       "Error - run 2 of 3 ended without its result (exit status 127: its program file could not "
       "be started)\n"},
  };
  for (const ChildCase& c : cases) {
    SCOPED_TRACE(c.name);
    const MeasuredRun measured = measuredChildRun(2, 3, c.child);
    EXPECT_EQ(measured.failure.status, c.accepted ? 0 : 1);
    EXPECT_EQ(measured.failure.text, c.failureText);
    EXPECT_EQ(measured.processId, 4711);
    if (!c.accepted) continue;
    EXPECT_EQ(measured.trace, trace);
    EXPECT_EQ(measured.times.wallSeconds, 2.5);
    EXPECT_EQ(measured.times.cpuSeconds, 2.25);
  }
}

// The test program starts itself, asked only to list a test that does not exist.
const std::vector<std::string> kListNoTest = {"--gtest_list_tests",
                                              "--gtest_filter=NoSuchSuite.NoSuchTest"};

bool underUserModeEmulator() {
  const MachineIdentity machine = machineIdentity();
  return !machine.emulator.value_or("").empty() && machine.os == "Linux";
}

// The bytes of a text of hex digits, as binfmt_misc shows an entry's magic and mask.
std::string fromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// Whether binfmt_misc hands this program's file to an emulator (as in
// tests/emulation/binfmt_run.sh): an enabled entry of /proc/sys/fs/binfmt_misc whose magic, under
// its mask, is the file's header at the entry's offset.
bool binfmtMiscStartsThisProgram() {
  std::ifstream self("/proc/self/exe", std::ios::binary);
  std::string header(128, '\0');
  self.read(&header[0], static_cast<std::streamsize>(header.size()));
  header.resize(static_cast<size_t>(self.gcount()));
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/sys/fs/binfmt_misc", error)) {
    std::ifstream in(entry.path());
    std::string line, magic, mask;
    size_t offset = 0;
    bool enabled = false;
    while (std::getline(in, line)) {
      if (line == "enabled") enabled = true;
      if (line.rfind("offset ", 0) == 0) offset = std::stoul(line.substr(7));
      if (line.rfind("magic ", 0) == 0) magic = fromHex(line.substr(6));
      if (line.rfind("mask ", 0) == 0) mask = fromHex(line.substr(5));
    }
    if (!enabled || magic.empty() || offset + magic.size() > header.size()) continue;
    bool matches = true;
    for (size_t i = 0; i < magic.size(); i++) {
      const char bits = i < mask.size() ? mask[i] : '\xff';
      matches = matches && (header[offset + i] & bits) == (magic[i] & bits);
    }
    if (matches) return true;
  }
  return false;
}

// Under qemu-user, the host starts a program of this architecture only where binfmt_misc hands
// it to an emulator; make test-aarch64 runs the test below through tests/emulation/binfmt_run.sh.
bool startsOnlyThroughBinfmtMisc() {
  return underUserModeEmulator() && !binfmtMiscStartsThisProgram();
}
const char* const kBinfmtMiscReason =
    "under a user-mode emulator a program of this architecture starts only through binfmt_misc, "
    "and no entry of this machine's hands it to an emulator";

void expectAStartedChild(const ChildOutcome& child) {
  EXPECT_EQ(child.exitStatus, 0) << child.ending;
  EXPECT_EQ(child.ending, "");
  EXPECT_NE(child.processId, thisProcessId());
  EXPECT_GT(child.processId, 0);
  EXPECT_EQ(child.output.find('\r'), std::string::npos);
}

TEST(SeparateRun, ThisProgramStartsAgainInAProcessOfItsOwn) {
  if (startsOnlyThroughBinfmtMisc()) GTEST_SKIP() << kBinfmtMiscReason;
  if (!std::ifstream(programFile()))
    GTEST_SKIP() << "the program's file cannot be named here (Linux: /proc is not mounted): the "
                    "start through argv[0] is tested instead";
  expectAStartedChild(runThisProgram(nullptr, kListNoTest));
}

#ifndef _WIN32
// Where the self link is missing (no /proc, named here by a link that does not exist), the
// program starts again through argv[0], as pendrox-trace passes it.
TEST(SeparateRun, WithoutTheSelfLinkThisProgramStartsAgainThroughArgv0) {
  if (underUserModeEmulator())
    GTEST_SKIP() << "under qemu-user the failed start through the self link reaches the parent "
                    "only as the child's exit status 127 (see the test below), so no start "
                    "through argv[0] follows";
  const std::string argv0 = ::testing::internal::GetArgvs().at(0);
  expectAStartedChild(runThisProgram(argv0.c_str(), kListNoTest, "/no/such/proc/self/exe"));
}

TEST(SeparateRun, WithoutTheSelfLinkOrArgv0TheChildCannotStart) {
  const ChildOutcome child = runThisProgram(nullptr, kListNoTest, "/no/such/proc/self/exe");
  if (underUserModeEmulator()) {
    // qemu-user runs posix_spawn's vfork as a fork, so the failed exec reaches the parent only
    // as the child's exit status 127.
    EXPECT_EQ(child.exitStatus, 127);
    EXPECT_EQ(child.ending, "");
  } else {
    EXPECT_EQ(child.exitStatus, -1);
    EXPECT_EQ(child.ending, "could not be started (No such file or directory)");
  }
  EXPECT_EQ(child.output, "");
}
#endif

}  // namespace
