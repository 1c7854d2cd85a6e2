// The machine's identity on Windows: cpuid and the registry for the processor (which of them names
// it is windowsProcessorModel's, in windows_readers.cpp), the system for the rest.
//
// Not GetProcessInformation(ProcessMachineTypeInfo), which tells the native machine as well: Wine
// 8.0's kernel32 lacks it, and a program that imports it ends when it calls it ("unimplemented
// function").
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "machine_identity.h"
#include "windows_readers.h"

namespace {

// Wine's ntdll exports wine_get_version; Windows' does not.
std::string wineVersion() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  if (ntdll == nullptr) return "";
  using GetVersion = const char* (*)();
  const auto getVersion = reinterpret_cast<GetVersion>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
  if (getVersion == nullptr) return "";
  const char* version = getVersion();
  return std::string("Wine ") + (version != nullptr ? version : "");
}

// IsWow64Process2 came with Windows 10 1709, and is looked up so that the program still starts on
// an older Windows, where no emulation is known. mingw-w64 declares it only for _WIN32_WINNT
// 0x0A00 and later (Debian's default; Zig's is 0x0603), so its type is written here.
std::optional<std::string> nativeArchitecture() {
  const HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
  if (kernel32 == nullptr) return windowsMachineArchitecture(false, 0);
  using IsWow64Process2Call = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
  const auto isWow64Process2 = reinterpret_cast<IsWow64Process2Call>(
      reinterpret_cast<void*>(GetProcAddress(kernel32, "IsWow64Process2")));
  if (isWow64Process2 == nullptr) return windowsMachineArchitecture(false, 0);
  USHORT processMachine = 0, nativeMachine = 0;
  const bool answered = isWow64Process2(GetCurrentProcess(), &processMachine, &nativeMachine) != 0;
  return windowsMachineArchitecture(answered, nativeMachine);
}

}  // namespace

MachineIdentity readPlatformIdentity(const std::string&) {
  MachineIdentity machine;
  machine.os = "Windows";
  machine.processor =
      windowsProcessorModel(cpuidBrand(), registryProcessorValue(kRegistryProcessorName),
                            registryProcessorValue(kRegistryProcessorIdentifier));
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  machine.logicalProcessors = static_cast<int>(info.dwNumberOfProcessors);
  machine.hypervisor = cpuidHypervisor();
  machine.emulator = wineVersion();
  machine.nativeArchitecture = nativeArchitecture();
  return machine;
}

std::string registryProcessorValue(const char* name) {
  char value[256] = {};
  DWORD size = sizeof value - 1;
  if (RegGetValueA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", name,
                   RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
    return "";
  return value;
}
