// The machine's identity on Linux: /proc/cpuinfo below the root (linux_readers.h), cpuid where the
// processor has it.
#include <unistd.h>

#include "linux_readers.h"
#include "machine_identity.h"

MachineIdentity readPlatformIdentity(const std::string& root) {
  const std::string cpuinfo = linuxCpuinfo(root);
  MachineIdentity machine;
  machine.os = "Linux";
  machine.processor = linuxProcessorModel(cpuidBrand(), cpuinfo);
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  if (count > 0) machine.logicalProcessors = static_cast<int>(count);
  machine.hypervisor = cpuidHypervisor();
  // qemu-user passes the host's /proc/cpuinfo through: a processor of another architecture.
  machine.emulator = userModeEmulator(cpuinfo, architectureName());
  return machine;
}
