// The arithmetic of the Windows readers over what Windows' calls answer: the processor's name from
// cpuid and the registry, the processor times of GetSystemTimes and the process times of
// GetProcessTimes. Built on every system, so that every test suite checks it; the Windows platform
// files (machine_identity_windows.cpp, machine_state_windows.cpp, trace_verify_windows.cpp) keep
// only the calls and hand their answers here. No Windows header: FILETIME's two halves are
// repeated here as FileTime.
#ifndef PENDROX_TOOLS_WINDOWS_READERS_H
#define PENDROX_TOOLS_WINDOWS_READERS_H

#include <cstdint>
#include <optional>
#include <string>

// A FILETIME (minwinbase.h): a count of 100-nanosecond units in two 32-bit halves.
struct FileTime {
  std::uint32_t low;   // dwLowDateTime
  std::uint32_t high;  // dwHighDateTime
};

// A FILETIME of Windows' headers as FileTime.
template <typename WindowsFileTime>
FileTime fileTimeOf(const WindowsFileTime& time) {
  return {time.dwLowDateTime, time.dwHighDateTime};
}

// The 100-nanosecond units of a FILETIME, and its seconds.
unsigned long long fileTimeUnits(const FileTime& time);
double fileTimeSeconds(const FileTime& time);

// The process's processor time from GetProcessTimes' kernel and user times, in seconds.
double processCpuSecondsOf(const FileTime& kernel, const FileTime& user);

// Processor time since boot from GetSystemTimes, as readProcessorTimes reports it, in 100 ns
// units: GetSystemTimes' kernel time includes the idle time, so busy is kernel minus idle plus
// user, and total is kernel plus user. False when the answer cannot be so (idle above kernel, or a
// count beyond a long long).
bool systemTimesBusyAndTotal(const FileTime& idle, const FileTime& kernel, const FileTime& user,
                             long long& busy, long long& total);

// The processor's model as a Windows record names it: cpuid's brand string where the processor
// has one (x86), else the registry's name of the first processor (ProcessorNameString, the name
// Task Manager shows), else its Identifier (Windows on ARM64 may leave ProcessorNameString empty:
// "ARMv8 (64-bit) Family 8 Model D4B Revision 0"), each without the spaces that pad it; unknown
// when none names it (an empty text is a value the registry lacks).
std::optional<std::string> windowsProcessorModel(const std::optional<std::string>& cpuidBrand,
                                                 const std::string& nameString,
                                                 const std::string& identifier);

// The registry's values of the first processor that windowsProcessorModel takes
// (HKLM\HARDWARE\DESCRIPTION\System\CentralProcessor\0, REG_SZ each).
constexpr const char* kRegistryProcessorName = "ProcessorNameString";
constexpr const char* kRegistryProcessorIdentifier = "Identifier";

// Windows only (machine_identity_windows.cpp): a value of that key as the registry holds it;
// empty when it is missing or cannot be read.
std::string registryProcessorValue(const char* name);

#endif  // PENDROX_TOOLS_WINDOWS_READERS_H
