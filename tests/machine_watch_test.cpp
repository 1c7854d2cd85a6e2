// The machine watched around runs, against a fake root (the formats of proc(5) for /proc/stat and
// of sysfs-devices-system-cpu for the throttle counts) whose counters each run moves: each run's
// steal and throttle events are those of its own two readings.
#include "machine_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "test_util.h"

namespace {

// /proc/stat's first line with stealTicks in its 8th column, and one CPU's throttle counts.
void writeCounters(const TempFolder& root, long long stealTicks, long long coreThrottles) {
  root.write("proc/stat", "cpu  100 0 50 1000 0 0 0 " + std::to_string(stealTicks) + " 0 0\n");
  const std::string cpu = "sys/devices/system/cpu/cpu0/";
  root.write(cpu + "topology/core_id", "0\n");
  root.write(cpu + "topology/physical_package_id", "0\n");
  root.write(cpu + "thermal_throttle/core_throttle_count", std::to_string(coreThrottles) + "\n");
  root.write(cpu + "thermal_throttle/package_throttle_count", "0\n");
}

MeasuredRun aRun() { return {{20.0, 19.9}, 4711, "", {"", 0}}; }

// The counters also move between runs (the run's trace is compared, its line printed): what moves
// there belongs to no run.
TEST(MachineWatch, EachRunHasTheCountersOfItsOwnReadings) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows asks the system, not a root";
#endif
  const TempFolder root;
  writeCounters(root, 1000, 5);
  MachineWatch watch = startWatch(root.path(), 0);
  // (steal ticks, throttle count) when each run starts and when it ends.
  const struct {
    std::pair<long long, long long> start, end;
    long long stealTicks, throttleEvents;
  } runs[] = {
      {{1000, 5}, {1050, 5}, 50, 0},
      {{1070, 6}, {1100, 9}, 30, 3},
      {{1200, 20}, {1200, 20}, 0, 0},
  };
  const double tick = stealSecondsBetween({0, 0}, {0, 1});  // 1 / USER_HZ
  for (const auto& run : runs) {
    writeCounters(root, run.start.first, run.start.second);
    watchedRun(watch, [&] {
      writeCounters(root, run.end.first, run.end.second);
      return aRun();
    });
  }
  ASSERT_EQ(watch.runs.size(), 3u);
  for (size_t run = 0; run < watch.runs.size(); run++) {
    EXPECT_DOUBLE_EQ(watch.runs[run].stealSeconds, runs[run].stealTicks * tick)
        << "run " << run + 1;
    EXPECT_EQ(watch.runs[run].throttleEvents, runs[run].throttleEvents) << "run " << run + 1;
  }
}

TEST(MachineWatch, CountersThatCannotBeReadAreUnknownInEveryRun) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows asks the system, not a root";
#endif
  const TempFolder root;
  MachineWatch watch = startWatch(root.path(), 0);
  watchedRun(watch, aRun);
  ASSERT_EQ(watch.runs.size(), 1u);
  EXPECT_EQ(watch.runs[0].stealSeconds, -1);
  EXPECT_EQ(watch.runs[0].throttleEvents, -1);
  EXPECT_EQ(watch.state.busyPercentBeforeRuns, -1);
}

}  // namespace
