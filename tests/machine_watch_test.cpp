// The machine watched around runs, its counters read by a reader the test hands in and moves
// during each run and between runs: each run's steal and throttle events are those of its own two
// readings, the one at its start and the one at its end.
#include "machine_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "test_util.h"

namespace {

// USER_HZ: 100 ticks of steal a second, as Linux counts them on x86_64 and aarch64.
constexpr long long kTicksPerSecond = 100;

RunCounters countersOf(long long stealTicks, long long throttleEvents) {
  RunCounters counters;
  counters.throttleEvents = throttleEvents;
  counters.stealTicks = stealTicks;
  counters.stealTicksPerSecond = kTicksPerSecond;
  return counters;
}

MeasuredRun aRun() { return {{20.0, 19.9}, 4711, "", {"", 0}}; }

// The counters also move between runs (the run's trace is compared, its line printed): what moves
// there belongs to no run.
TEST(MachineWatch, EachRunHasTheCountersOfItsOwnReadings) {
  const TempFolder root;
  MachineWatch watch = startWatch(root.path(), 0);
  RunCounters now = countersOf(1000, 5);
  watch.readCounters = [&now] { return now; };
  // (steal ticks, throttle count) when each run starts and when it ends.
  const struct {
    std::pair<long long, long long> start, end;
    double stealSeconds;
    long long throttleEvents;
  } runs[] = {
      {{1000, 5}, {1050, 5}, 0.5, 0},
      {{1070, 6}, {1100, 9}, 0.3, 3},
      {{1200, 20}, {1200, 20}, 0, 0},
  };
  for (const auto& run : runs) {
    now = countersOf(run.start.first, run.start.second);
    watchedRun(watch, [&] {
      now = countersOf(run.end.first, run.end.second);
      return aRun();
    });
  }
  ASSERT_EQ(watch.runs.size(), 3u);
  for (size_t run = 0; run < watch.runs.size(); run++) {
    EXPECT_DOUBLE_EQ(watch.runs[run].stealSeconds, runs[run].stealSeconds) << "run " << run + 1;
    EXPECT_EQ(watch.runs[run].throttleEvents, runs[run].throttleEvents) << "run " << run + 1;
  }
}

TEST(MachineWatch, CountersThatCannotBeReadAreUnknownInEveryRun) {
  const TempFolder root;
  MachineWatch watch = startWatch(root.path(), 0);
  watch.readCounters = [] { return RunCounters{}; };
  watchedRun(watch, aRun);
  watchedRun(watch, aRun);
  ASSERT_EQ(watch.runs.size(), 2u);
  for (const RunMachine& run : watch.runs) {
    EXPECT_EQ(run.stealSeconds, -1);
    EXPECT_EQ(run.throttleEvents, -1);
  }
}

// Below a fake root that holds no counters (a Linux without thermal_throttle, another system),
// the platform's readers give unknown counters.
TEST(MachineWatch, TheWatchReadsTheRootsCounters) {
  const TempFolder root;
  MachineWatch watch = startWatch(root.path(), 0);
  watchedRun(watch, aRun);
  ASSERT_EQ(watch.runs.size(), 1u);
  EXPECT_EQ(watch.runs[0].throttleEvents, -1);
}

}  // namespace
