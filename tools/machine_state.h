// The state of the machine that makes a measured number slow or unsteady, read without privileges:
// the power source, the processor's frequency policy, heat throttling, time taken by a hypervisor
// (steal) and other programs busy before the runs.
//
// Every reader returns "unknown" (an empty string or vector, -1) where the platform cannot tell or
// a file is missing, unreadable or malformed; none of them fails or throws. On Linux they read
// below a root folder ("/" on a real machine; tests pass a fake one built from the kernel's
// documented formats); on Windows and macOS they ask the system and the root is not used (macOS
// through a table of its calls that tests replace: macos_readers.h).
//
// The readers (the sources below, one function each) are each platform's, in
// machine_state_<platform>.cpp, chosen by CMake; the rest is shared, in machine_state.cpp.
#ifndef PENDROX_TOOLS_MACHINE_STATE_H
#define PENDROX_TOOLS_MACHINE_STATE_H

#include <string>
#include <vector>

#include "record_rules.h"

// What the machine was set to when the runs started.
struct MachineState {
  std::string powerSource;                     // "mains", "battery", or empty when unknown
  std::vector<std::string> governors;          // Linux: the CPUs' scaling governors, distinct,
                                               // sorted; empty when unknown
  std::string scalingDriver;                   // Linux: the cpufreq driver, empty when unknown
  std::vector<std::string> energyPreferences;  // Linux: energy_performance_preference values,
                                               // distinct, sorted; empty when unknown
  int boost = -1;                              // 1 on, 0 off, -1 unknown
  std::string powerPlan;                       // Windows: the active power plan's name
  bool powerPlanSaving = false;                // Windows: the active plan is Power saver
  double busyPercentBeforeRuns = -1;           // share of processor time not idle over about
                                               // one second before the first run; -1 unknown
};

// Counters that grow while a run goes on, read before and after it.
struct RunCounters {
  long long throttleEvents = -1;  // thermal throttle events of every core and package; -1 unknown
  long long stealTicks = -1;      // the steal column of /proc/stat, in USER_HZ ticks; -1 unknown
};

// Above kBusyBeforeRunsPercent of the processor busy before the runs (record_rules.h), other
// programs take time from them: pendrox-trace advises closing them, and names them among the
// reasons of unsteady runs.

// The sources, one function each.
//
// The power source (sysfs-class-power) of the machine's own supplies (a supply of scope Device, a
// wireless mouse's battery, is not one): "battery" when a battery discharges, or when a battery is
// present and no Mains, USB or Wireless supply is online; "mains" when one of those is online or a
// battery charges; empty otherwise (no supply listed: a VM, most desktops).
std::string readPowerSource(const std::string& root);
std::vector<std::string> readGovernors(const std::string& root);
std::string readScalingDriver(const std::string& root);
std::vector<std::string> readEnergyPreferences(const std::string& root);
int readBoost(const std::string& root);
// Windows: the active power plan's name (the standard plans' English names, or the plan's GUID,
// where Windows does not give it), and in saving whether it is Power saver, told by its GUID, not
// by its name, which is in the user's language. Linux: empty, saving false.
std::string readPowerPlan(bool& saving);
// The core and package throttle counts (thermal_throttle/*_throttle_count), each core and each
// package counted once although every CPU of it shows its count (topology/core_id and
// physical_package_id tell them; a CPU of unknown place counts on its own); -1 when no CPU has
// them or one cannot be read.
long long readThrottleEvents(const std::string& root);
long long readStealTicks(const std::string& root);

// Processor time since boot, all CPUs together: busy (Linux: every column of /proc/stat's cpu line
// but idle and iowait, and but guest and guest_nice, which user and nice hold already) and total;
// in USER_HZ ticks on Linux, 100 ns units on Windows (GetSystemTimes), the host's load ticks on
// macOS (host_statistics); false when unknown.
bool readProcessorTimes(const std::string& root, long long& busy, long long& total);
// The ticks of a second in readStealTicks' counts (USER_HZ on Linux); 0 where the platform has no
// steal count.
long long stealTicksPerSecond();
// What the platform's frequency policy is called, for the machine line when it is unknown
// ("governor unknown"): "governor" on Linux, "power plan" on Windows, "power mode" on macOS.
std::string frequencyPolicyName();
// The share of processor time not idle between two readings, in percent; -1 when unknown.
double busyPercentBetween(long long busyBefore, long long totalBefore, long long busyAfter,
                          long long totalAfter);

// Everything above but the busy share, which needs a wait (measureBusyPercent).
MachineState readMachineState(const std::string& root);
// Waits about `seconds` and returns the share of processor time not idle meanwhile; -1 unknown.
double measureBusyPercent(const std::string& root, double seconds);
RunCounters readRunCounters(const std::string& root);

// The seconds of steal between two readings (USER_HZ ticks); -1 when either is unknown.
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
