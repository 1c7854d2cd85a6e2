#include "machine_watch.h"

MachineWatch startWatch(const std::string& root, double busySeconds) {
  MachineWatch watch{root, machineIdentity(root), readMachineState(root), {}};
  watch.state.busyPercentBeforeRuns = measureBusyPercent(root, busySeconds);
  return watch;
}

MeasuredRun watchedRun(MachineWatch& watch, const std::function<MeasuredRun()>& measure) {
  const RunCounters before = readRunCounters(watch.root);
  MeasuredRun measured = measure();
  const RunCounters after = readRunCounters(watch.root);
  watch.runs.push_back({stealSecondsBetween(before, after), throttleEventsBetween(before, after)});
  return measured;
}
