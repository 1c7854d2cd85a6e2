// Linux's readers of the machine's identity and state, below a root folder ("/" on a real machine)
// that holds the files of /sys and /proc in the formats the kernel documents. They use nothing but
// the files, so they are built on every system and every test suite checks them with fake roots;
// the Linux platform files (machine_identity_linux.cpp, machine_state_linux.cpp) hand them "/".
// A file that is missing, unreadable or malformed gives unknown; none of them fails or throws.
#ifndef PENDROX_TOOLS_LINUX_READERS_H
#define PENDROX_TOOLS_LINUX_READERS_H

#include <optional>
#include <string>

#include "machine_state.h"

// The state before the runs (all of MachineState but the power plan, which Linux has not, and the
// busy share, which needs a wait):
// - the power source (sysfs-class-power) of the machine's own supplies (a supply of scope Device,
//   a wireless mouse's battery, is not one): "battery" when a battery discharges, or when a
//   battery is present and no Mains, USB or Wireless supply is online; "mains" when one of those
//   is online or a battery charges; unknown otherwise (no supply listed: a VM, most desktops);
// - the governors, the scaling driver and the energy preferences of every cpufreq policy;
// - boost (cpufreq/boost, or intel_pstate/no_turbo).
MachineState linuxMachineState(const std::string& root);

// The counters around a run: the core and package throttle counts (thermal_throttle/*_count),
// each core and each package counted once although every CPU of it shows its count
// (topology/core_id and physical_package_id tell them; a CPU of unknown place counts on its own),
// unknown when no CPU has them or one cannot be read; and /proc/stat's steal column, in USER_HZ
// ticks, stealTicksPerSecond of them a second (sysconf(_SC_CLK_TCK) on a real machine).
RunCounters linuxRunCounters(const std::string& root, long long stealTicksPerSecond);

// Processor time since boot from /proc/stat's cpu line, in USER_HZ ticks: busy is every column but
// idle and iowait, and but guest and guest_nice, which user and nice hold already; total adds idle
// and iowait. False when unknown.
bool linuxProcessorTimes(const std::string& root, long long& busy, long long& total);

// /proc/cpuinfo's text; empty where there is none (a chroot without /proc).
std::string linuxCpuinfo(const std::string& root);
// The processor's model as a Linux record names it: cpuid's brand where the processor has one,
// else the model that cpuinfo's text names (cpuinfoModel); unknown when neither does.
std::optional<std::string> linuxProcessorModel(const std::optional<std::string>& cpuidBrand,
                                               const std::string& cpuinfo);

#endif  // PENDROX_TOOLS_LINUX_READERS_H
