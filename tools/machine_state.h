// The state of the machine that makes a measured number slow or unsteady, read without privileges:
// the power source, the processor's frequency policy, heat throttling, time taken by a hypervisor
// (steal) and other programs busy before the runs.
//
// Unknown, one spelling for each kind of value and the default of each member below: an empty
// text or list, -1 for a number. A platform's reader fills in what its system tells and leaves the
// rest as it is; none of them fails or throws. The readers are each platform's, in
// machine_state_<platform>.cpp, chosen by CMake (Linux's below a root folder, "/" on a real
// machine: linux_readers.h, which tests hand fake ones; macOS's through a table of its calls:
// macos_readers.h; Windows' through calls whose answers windows_readers.h reads); the rest is
// shared, in machine_state.cpp.
#ifndef PENDROX_TOOLS_MACHINE_STATE_H
#define PENDROX_TOOLS_MACHINE_STATE_H

#include <functional>
#include <string>
#include <vector>

#include "record_rules.h"

// What the machine was set to when the runs started.
struct MachineState {
  std::string powerSource;                     // "mains" or "battery"
  std::vector<std::string> governors;          // Linux: the CPUs' scaling governors, distinct,
                                               // sorted
  std::string scalingDriver;                   // Linux: the cpufreq driver
  std::vector<std::string> energyPreferences;  // Linux: energy_performance_preference values,
                                               // distinct, sorted
  int boost = -1;                              // 1 on, 0 off
  std::string powerPlan;                       // Windows: the active power plan's name
  bool powerPlanSaving = false;                // Windows: the active plan is Power saver (false
                                               // without a plan)
  double busyPercentBeforeRuns = -1;           // share of processor time not idle over about
                                               // one second before the first run
};

// Counters that grow while a run goes on, read before and after it.
struct RunCounters {
  long long throttleEvents = -1;       // thermal throttle events of every core and package
  long long stealTicks = -1;           // the steal column of /proc/stat, in USER_HZ ticks
  long long stealTicksPerSecond = -1;  // the ticks of a second in stealTicks (USER_HZ)
};

// Above kBusyBeforeRunsPercent of the processor busy before the runs (record_rules.h), other
// programs take time from them: pendrox-trace advises closing them, and names them among the
// reasons of unsteady runs.

// Each platform's readers (machine_state_<platform>.cpp), each filling in what its system tells.
//
// The state before the runs, all but the busy share (which needs a wait: measureBusyPercent).
// Linux: linuxMachineState. Windows: GetSystemPowerStatus and the active power plan (its
// standard plans' English names, or the plan's GUID where Windows does not give it; Power saver
// told by its GUID, not by its name, which is in the user's language). macOS: none of it.
MachineState readMachineState(const std::string& root);
// The counters around a run. Linux: linuxRunCounters. Windows and macOS: none of them.
RunCounters readRunCounters(const std::string& root);
// Processor time since boot, all CPUs together, busy and total; in USER_HZ ticks on Linux
// (linuxProcessorTimes), 100 ns units on Windows (GetSystemTimes: systemTimesBusyAndTotal), the
// host's load ticks on macOS (host_statistics: macosProcessorTimes); false when unknown.
bool readProcessorTimes(const std::string& root, long long& busy, long long& total);
// What the platform's frequency policy is called, for the machine line when it is unknown
// ("governor unknown"): "governor" on Linux, "power plan" on Windows, "power mode" on macOS.
std::string frequencyPolicyName();

// Shared by every platform.
//
// The share of processor time not idle between two readings, in percent; -1 when unknown.
double busyPercentBetween(long long busyBefore, long long totalBefore, long long busyAfter,
                          long long totalAfter);

// Waits about `seconds` and returns the share of processor time not idle meanwhile (two readings
// of readProcessorTimes, or of readTimes); -1 unknown.
double measureBusyPercent(const std::string& root, double seconds);
double measureBusyPercent(const std::function<bool(long long& busy, long long& total)>& readTimes,
                          double seconds);

// The seconds of steal between two readings; -1 when either is unknown.
double stealSecondsBetween(const RunCounters& before, const RunCounters& after);
// The throttle events between two readings; -1 when either is unknown.
long long throttleEventsBetween(const RunCounters& before, const RunCounters& after);

// A power-saving frequency policy or power plan: a governor that holds the lowest frequency
// (powersave under a driver that is not a P-state driver), an energy preference of "power", or
// Windows' Power saver plan.
bool powerSaving(const MachineState& state);

// The one line pendrox-trace prints before the first run ("machine: ..."), then one line of
// advice for each condition that would slow or unsteady the number.
std::string machineStateLines(const MachineState& state);

#endif  // PENDROX_TOOLS_MACHINE_STATE_H
