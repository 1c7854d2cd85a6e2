// The machine's state on Linux: sysfs and /proc/stat below the root (linux_readers.h).
#include <unistd.h>

#include "linux_readers.h"
#include "machine_state.h"

MachineState readMachineState(const std::string& root) { return linuxMachineState(root); }

RunCounters readRunCounters(const std::string& root) {
  return linuxRunCounters(root, sysconf(_SC_CLK_TCK));
}

bool readProcessorTimes(const std::string& root, long long& busy, long long& total) {
  return linuxProcessorTimes(root, busy, total);
}

std::string frequencyPolicyName() { return "governor"; }
