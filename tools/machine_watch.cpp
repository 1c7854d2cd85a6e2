/*
 * Brackets each run with two counter readings and keeps their differences in the watch that
 * startWatch fills before the first run.
 */
#include "machine_watch.h"

MachineWatch startWatch(const std::string& root, double busySeconds) {
  MachineWatch watch{
      machineIdentity(root), readMachineState(root), {}, [root] { return readRunCounters(root); }};
  // Sleeps about busySeconds, so it must end before the first run, whose own load would otherwise
  // count.
  watch.state.busyPercentBeforeRuns = measureBusyPercent(root, busySeconds);
  return watch;
}

MeasuredRun watchedRun(MachineWatch& watch, const std::function<MeasuredRun()>& measure) {
  const RunCounters before = watch.readCounters();
  MeasuredRun measured = measure();
  const RunCounters after = watch.readCounters();
  // Steal ticks 200 then 250 at 100 per second give 0.5; if measure throws, no element is added.
  watch.runs.push_back({stealSecondsBetween(before, after), throttleEventsBetween(before, after)});
  return measured;
}
