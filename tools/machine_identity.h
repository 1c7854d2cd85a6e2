// The machine the program runs on, as a record names it: the system, the processor's architecture
// and model, its logical processors, whether a hypervisor runs it, and an emulator that runs this
// program in place of the machine itself.
//
// What every platform shares is in machine_identity.cpp: the struct, the architecture (told by the
// compiler), x86's cpuid (any system on an x86 processor), the parsers of /proc/cpuinfo's text, and
// the rules that name an emulator and the archive to take instead.
// Each platform's reader is in machine_identity_<platform>.cpp, chosen by CMake: it fills in what
// its system tells and leaves the rest unknown, and never fails. On Linux it reads below a root
// folder ("/" on a real machine; the readers of linux_readers.h, which tests hand fake ones);
// other platforms ask the system and do not use it (macOS through a table of its calls that tests
// replace: macos_readers.h; Windows through calls whose answers windows_readers.h reads).
#ifndef PENDROX_TOOLS_MACHINE_IDENTITY_H
#define PENDROX_TOOLS_MACHINE_IDENTITY_H

#include <optional>
#include <string>

// Unknown is std::nullopt for every kind of value (a text, a count, a yes or no), the default of
// each; the record writes each unknown as its format always has (run_record.cpp).
struct MachineIdentity {
  std::string os;                        // "Linux", "Windows" or "macOS"
  std::string architecture;              // this build's: "x86_64" or "aarch64"
  std::optional<std::string> processor;  // the processor's model name
  std::optional<int> logicalProcessors;  // the logical processors online
  std::optional<bool> hypervisor;        // as the processor (x86) or macOS reports it
  std::optional<std::string> emulator;   // empty on the machine itself; else "Wine 8.0",
                                         // "user-mode emulator (x86_64 processor)" for a program
                                         // of another architecture, "x86-64 emulation on ARM64"
                                         // (Windows on an ARM64 machine), or "Rosetta 2 (x86_64
                                         // program on Apple silicon)"; unknown where the system
                                         // cannot tell (macOS: sysctl.proc_translated failing)
  std::optional<std::string> nativeArchitecture;  // the machine's own architecture as the system
                                                  // reports it ("x86_64", "aarch64")
};

// The machine: the platform's reader, the architecture, and the emulator as emulatorOf names it.
MachineIdentity machineIdentity(const std::string& root = "/");

// Each platform's reader (machine_identity_<platform>.cpp): os and what its system tells of the
// rest (not the architecture, which machineIdentity adds, nor the system's own emulation, which
// emulatorOf adds to emulator). Linux: cpuid's brand, else /proc/cpuinfo's model; sysconf;
// cpuid's hypervisor bit; qemu-user from /proc/cpuinfo. Windows: windowsProcessorModel (cpuid,
// the registry); GetSystemInfo; cpuid; Wine's wine_get_version; IsWow64Process2. macOS:
// sysctlbyname (macos_readers.h), Rosetta 2 as the emulator.
MachineIdentity readPlatformIdentity(const std::string& root);

// Shared by every platform.
//
// The architecture this program is built for: "x86_64" or "aarch64" (a build for another stops
// at compiling until it is named here).
std::string architectureName();
// x86 processors, on any system: the brand string of cpuid leaves 0x80000002 to 0x80000004 without
// its padding, and bit 31 of ecx in leaf 1, which a hypervisor sets for its guests. Elsewhere (or
// when the leaves are missing, or the brand is empty) unknown.
std::optional<std::string> cpuidBrand();
std::optional<bool> cpuidHypervisor();
// The registers of one cpuid leaf, and what the two above make of them (any system).
struct CpuidLeaf {
  unsigned int eax, ebx, ecx, edx;
};
// The 48 bytes of leaves 0x80000002 to 0x80000004, each leaf's in the order eax, ebx, ecx, edx, up
// to the first NUL and without the padding.
std::string brandStringOf(const CpuidLeaf (&leaves)[3]);
// Bit 31 of leaf 1's ecx, which hardware leaves 0 and a hypervisor sets for its guests.
bool hypervisorBitOf(const CpuidLeaf& leaf1);
// The text without the spaces before and after it, as cpuid and the registry pad a processor's
// name.
std::string withoutPadding(const std::string& text);
// The key of a "key : value" line of /proc/cpuinfo, without the blanks before the colon; empty for
// a line without a colon or with nothing before it.
std::string cpuinfoKey(const std::string& line);
// The value of the first line of /proc/cpuinfo's text that names the processor's model ("model
// name" on x86, "Model" or "Hardware" on ARM); empty when none does.
std::string cpuinfoModel(const std::string& text);
// The emulator that /proc/cpuinfo's text gives away for a program of architecture: the processor
// it describes is of another architecture (x86 keys seen by an aarch64 program, or the reverse).
// Empty when it describes this architecture or nothing.
std::string userModeEmulator(const std::string& cpuinfo, const std::string& architecture);

// The machines that Windows' IsWow64Process2 names (IMAGE_FILE_MACHINE_AMD64 and _ARM64).
const unsigned kWindowsMachineX86_64 = 0x8664;
const unsigned kWindowsMachineArm64 = 0xAA64;
// The architecture of the native machine that IsWow64Process2 gives: "x86_64", "aarch64", or
// unknown when it did not answer (the call is missing before Windows 10 1709) or names another.
std::optional<std::string> windowsMachineArchitecture(bool answered, unsigned nativeMachine);
// The system's emulation of a program of architecture on a machine of nativeArchitecture:
// "x86-64 emulation on ARM64"; empty when the machine is the program's own or unknown.
std::string systemEmulation(const std::string& architecture,
                            const std::optional<std::string>& nativeArchitecture);
// The emulator a record names: the one that emulatorRead found (Wine, qemu-user) before the
// system's own emulation, which Wine hides (it reports the machine that it emulates); unknown
// when emulatorRead is and the system names no emulation of its own.
std::optional<std::string> emulatorOf(const std::optional<std::string>& emulatorRead,
                                      const std::string& architecture,
                                      const std::optional<std::string>& nativeArchitecture);
// The archive of the release for a system and architecture, named as packaging/release.sh names
// it (the system in lower case; a zip for Windows, else a tar.gz; one archive of universal
// programs for every Mac): pendrox-1.0.0-windows-aarch64.zip, pendrox-1.0.0-linux-x86_64.tar.gz,
// pendrox-1.0.0-macos-universal.tar.gz.
std::string releaseArchiveName(const std::string& os, const std::string& architecture,
                               const std::string& version);
// The line of advice that pendrox-trace prints before the runs when the system's own emulation
// runs it (systemEmulation names the record's emulator): the archive whose programs run on the
// machine natively. Empty otherwise.
std::string emulationAdvice(const MachineIdentity& machine, const std::string& version);

#endif  // PENDROX_TOOLS_MACHINE_IDENTITY_H
