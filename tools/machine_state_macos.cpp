// The machine's state on macOS: the host's processor load counters (host_statistics; the reader
// is in macos_readers.cpp). The programs link libSystem alone, and it tells nothing else of what
// this module reads: the power source and Low Power Mode are told by frameworks beyond it (IOKit's
// power sources, Foundation's NSProcessInfo), and macOS has no cpufreq governors, driver or energy
// preferences; boost, heat throttling and steal are not read. All of those stay unknown.
#include "machine_state.h"
#include "macos_readers.h"

MachineState readMachineState(const std::string&) { return {}; }

RunCounters readRunCounters(const std::string&) { return {}; }

bool readProcessorTimes(const std::string&, long long& busy, long long& total) {
  return macosProcessorTimes(macosSystemCalls(), busy, total);
}

// macOS's setting of the processor's speed for power (System Settings, Battery).
std::string frequencyPolicyName() { return "power mode"; }
