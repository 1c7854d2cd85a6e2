// The machine's state on macOS: the host's processor load counters (host_statistics; the reader
// is in macos_readers.cpp). The programs link libSystem alone, and it tells nothing else of what
// this module reads: the power source and Low Power Mode are told by frameworks beyond it (IOKit's
// power sources, Foundation's NSProcessInfo), and macOS has no cpufreq governors, driver or energy
// preferences; boost, heat throttling and steal are not read. All of those are unknown.
#include "machine_state.h"
#include "macos_readers.h"

std::string readPowerSource(const std::string&) { return ""; }

std::vector<std::string> readGovernors(const std::string&) { return {}; }

std::string readScalingDriver(const std::string&) { return ""; }

std::vector<std::string> readEnergyPreferences(const std::string&) { return {}; }

int readBoost(const std::string&) { return -1; }

std::string readPowerPlan(bool& saving) {
  saving = false;
  return "";
}

long long readThrottleEvents(const std::string&) { return -1; }

long long readStealTicks(const std::string&) { return -1; }

bool readProcessorTimes(const std::string&, long long& busy, long long& total) {
  return macosProcessorTimes(macosSystemCalls(), busy, total);
}

long long stealTicksPerSecond() { return 0; }

// macOS's setting of the processor's speed for power (System Settings, Battery).
std::string frequencyPolicyName() { return "power mode"; }
