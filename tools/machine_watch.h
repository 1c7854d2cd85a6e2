// What the machine does around repeated runs: its state before the first run, and its counters
// (heat throttling, a hypervisor's steal) read before and after each run, by the platform's readers
// (below a root folder, "/" on a real machine, where they read one) or by a reader of counters that
// tests hand in and move during a run.
#ifndef PENDROX_TOOLS_MACHINE_WATCH_H
#define PENDROX_TOOLS_MACHINE_WATCH_H

#include <functional>
#include <string>
#include <vector>

#include "machine_identity.h"
#include "machine_state.h"
#include "run_summary.h"
#include "workload_trace.h"

// The machine, what it was set to before the first run, and what it did during each run (one
// element per run watched, in order).
struct MachineWatch {
  MachineIdentity identity;
  MachineState state;
  std::vector<RunMachine> runs;
  std::function<RunCounters()> readCounters;  // readRunCounters of the root
};

// Reads the machine and its state below root, with the share of the processor that other programs
// took over busySeconds.
MachineWatch startWatch(const std::string& root, double busySeconds);

// One run by measure, between two readings of the machine's counters, which watch keeps: each
// run's steal and throttle events are those of its own readings.
MeasuredRun watchedRun(MachineWatch& watch, const std::function<MeasuredRun()>& measure);

#endif  // PENDROX_TOOLS_MACHINE_WATCH_H
