// The machine's identity on macOS, from sysctlbyname (the readers are in macos_readers.cpp).
#include "machine_identity.h"
#include "macos_readers.h"

std::string osName() { return "macOS"; }

std::string readProcessorModel(const std::string&) {
  return macosProcessorModel(macosSystemCalls());
}

int readLogicalProcessors() { return macosLogicalProcessors(macosSystemCalls()); }

int readHypervisor() { return macosHypervisor(macosSystemCalls()); }

// Rosetta 2, which runs an x86_64 program on Apple silicon.
std::string readEmulator(const std::string&, const std::string& architecture) {
  return macosEmulator(macosSystemCalls(), architecture);
}

std::string readNativeArchitecture() { return ""; }
