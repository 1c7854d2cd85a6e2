// The macOS readers of the machine's identity and state and of the program's own file, over the
// system calls they need, handed in as a table (MacosCalls): the macOS platform files pass the
// system's own (macos_calls.cpp, built on macOS only), the tests on any system pass stand-ins that
// answer as macOS documents, so that every reader is tested where no Mac is. This file and
// macos_readers.cpp include no Apple header: the calls' shapes and the few constants they take are
// repeated here, and macos_calls.cpp checks them against Apple's headers when it is built.
//
// The readers return unknown as machine_identity.h and machine_state.h say (std::nullopt for the
// identity's values; false for the processor times; an empty path) and never fail.
#ifndef PENDROX_TOOLS_MACOS_READERS_H
#define PENDROX_TOOLS_MACOS_READERS_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct MacosCalls {
  // sysctlbyname(3): 0 on success, -1 with errno set on failure (ENOENT for an unknown name;
  // ENOMEM when the value does not fit *oldLength bytes, which it then sets to the size needed).
  // With oldValue null it only sets *oldLength to the value's size. A string comes with its NUL;
  // the integers read here are int32.
  int (*sysctlByName)(const char* name, void* oldValue, std::size_t* oldLength, void* newValue,
                      std::size_t newLength);
  // dyld's _NSGetExecutablePath(3): 0 with a path of the program's file in buffer, NUL-terminated,
  // *size unchanged; -1 with *size set to the size needed when the buffer is too small.
  int (*executablePath)(char* buffer, std::uint32_t* size);
  // host_statistics(mach_host_self(), flavor, info, count): 0 (KERN_SUCCESS) with *count words of
  // info written, *count being info's room in words on entry; another kern_return_t on failure.
  int (*hostStatistics)(int flavor, std::int32_t* info, std::uint32_t* count);
};

// host_statistics' flavor of the processor load counters and its size in words
// (mach/host_info.h), and the counters' order in it (mach/machine.h's CPU_STATE_*).
constexpr int kHostCpuLoadInfo = 3;
constexpr std::uint32_t kHostCpuLoadInfoCount = 4;
constexpr int kCpuStateUser = 0;
constexpr int kCpuStateSystem = 1;
constexpr int kCpuStateIdle = 2;
constexpr int kCpuStateNice = 3;

// The readers.
//
// machdep.cpu.brand_string: "Apple M2 Pro", or an Intel processor's brand; unknown when missing or
// empty.
std::optional<std::string> macosProcessorModel(const MacosCalls& calls);
// hw.logicalcpu; unknown when missing or not above 0.
std::optional<int> macosLogicalProcessors(const MacosCalls& calls);
// kern.hv_vmm_present: 1 in a virtual machine, 0 on the machine itself; unknown when the name is
// missing or its value is neither.
std::optional<bool> macosHypervisor(const MacosCalls& calls);
// sysctl.proc_translated, as Apple's "About the Rosetta translation environment" reads it: 1 in a
// process that Rosetta 2 translates, "Rosetta 2 (x86_64 program on Apple silicon)" for a program
// of that architecture; 0, or failing with ENOENT (Intel Macs, systems before Rosetta 2): native,
// empty; failing with another error, or another value: unknown.
std::optional<std::string> macosEmulator(const MacosCalls& calls, const std::string& architecture);
// The path of the program's own file as dyld gives it (it may pass through a symbolic link); empty
// when unknown.
std::string macosExecutablePath(const MacosCalls& calls);
// The host's processor load counters (host_statistics' HOST_CPU_LOAD_INFO: ticks of every
// processor together since boot), as readProcessorTimes reports them: busy is user, system and
// nice, total adds idle; false when unknown.
bool macosProcessorTimes(const MacosCalls& calls, long long& busy, long long& total);

// The system's own calls (macos_calls.cpp, macOS only).
const MacosCalls& macosSystemCalls();

#endif  // PENDROX_TOOLS_MACOS_READERS_H
