// The machine's identity on Windows: cpuid for the processor, the system for the rest.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "machine_identity.h"

std::string osName() { return "Windows"; }

std::string readProcessorModel(const std::string&) { return cpuidBrand(); }

int readLogicalProcessors() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return static_cast<int>(info.dwNumberOfProcessors);
}

int readHypervisor() { return cpuidHypervisor(); }

// Wine's ntdll exports wine_get_version; Windows' does not.
std::string readEmulator(const std::string&, const std::string&) {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  if (ntdll == nullptr) return "";
  using GetVersion = const char* (*)();
  const auto getVersion = reinterpret_cast<GetVersion>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
  if (getVersion == nullptr) return "";
  const char* version = getVersion();
  return std::string("Wine ") + (version != nullptr ? version : "");
}
