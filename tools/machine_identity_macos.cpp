// The machine's identity on macOS, from sysctlbyname (the readers are in macos_readers.cpp).
#include "machine_identity.h"
#include "macos_readers.h"

MachineIdentity readPlatformIdentity(const std::string&) {
  const MacosCalls& calls = macosSystemCalls();
  MachineIdentity machine;
  machine.os = "macOS";
  machine.processor = macosProcessorModel(calls);
  machine.logicalProcessors = macosLogicalProcessors(calls);
  machine.hypervisor = macosHypervisor(calls);
  // Rosetta 2, which runs an x86_64 program on Apple silicon.
  machine.emulator = macosEmulator(calls, architectureName());
  return machine;
}
