// Runs in processes of their own: the line that hands a child's times to the parent, and this
// program started again as a child.
#include "separate_run.h"

#include <gtest/gtest.h>

#include <string>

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

// The test program starts itself, asked only to list a test that does not exist.
TEST(SeparateRun, ThisProgramStartsAgainInAProcessOfItsOwn) {
  if (!machineIdentity().emulator.empty() && machineIdentity().os == "Linux")
    GTEST_SKIP() << "under a user-mode emulator a program of this architecture starts only "
                    "through binfmt_misc, which this machine may not have";
  const ChildOutcome child =
      runThisProgram(nullptr, {"--gtest_list_tests", "--gtest_filter=NoSuchSuite.NoSuchTest"});
  EXPECT_EQ(child.exitStatus, 0) << child.ending;
  EXPECT_EQ(child.ending, "");
  EXPECT_NE(child.processId, thisProcessId());
  EXPECT_GT(child.processId, 0);
  EXPECT_EQ(child.output.find('\r'), std::string::npos);
}

}  // namespace
