// The machine the program runs on, as a record names it: the system, the processor's architecture
// and model, its logical processors, whether a hypervisor runs it, and an emulator that runs this
// program in place of the machine itself.
//
// What every platform shares is in machine_identity.cpp: the struct, the architecture (told by the
// compiler), x86's cpuid (any system on an x86 processor), the parsers of /proc/cpuinfo's text, and
// the rules that name an emulator and the archive to take instead.
// Each platform's readers are in machine_identity_<platform>.cpp, chosen by CMake. Readers return
// "unknown" as the struct says (an empty string, 0, -1) and never fail. On Linux they read below a
// root folder ("/" on a real machine; tests pass a fake one); other platforms ask the system and
// do not use it (macOS through a table of its calls that tests replace: macos_readers.h).
#ifndef PENDROX_TOOLS_MACHINE_IDENTITY_H
#define PENDROX_TOOLS_MACHINE_IDENTITY_H

#include <string>

struct MachineIdentity {
  std::string os;            // "Linux", "Windows" or "macOS"
  std::string architecture;  // "x86_64" or "aarch64"
  std::string processor;     // the processor's model name, or "unknown"
  int logicalProcessors;     // 0 when unknown
  int hypervisor;            // 1 or 0 as the processor (x86) or macOS reports it, -1 when unknown
  std::string emulator;      // empty on the machine itself; else "Wine 8.0", "user-mode emulator
                             // (x86_64 processor)" for a program of another architecture,
                             // "x86-64 emulation on ARM64" (Windows on an ARM64 machine), or
                             // "Rosetta 2 (x86_64 program on Apple silicon)"
  std::string nativeArchitecture;  // the machine's own architecture as the system reports it
                                   // ("x86_64", "aarch64"); empty where it does not tell
};

// The machine, from the readers below.
MachineIdentity machineIdentity(const std::string& root = "/");

// Shared by every platform.
//
// The architecture this program was built for: "x86_64", "aarch64" or "unknown".
std::string architectureName();
// x86 processors, on any system: the brand string of cpuid leaves 0x80000002 to 0x80000004 without
// its padding, and bit 31 of ecx in leaf 1, which a hypervisor sets for its guests. Elsewhere (or
// when the leaves are missing) empty and -1.
std::string cpuidBrand();
int cpuidHypervisor();
// The registers of one cpuid leaf, and what the two above make of them (any system).
struct CpuidLeaf {
  unsigned int eax, ebx, ecx, edx;
};
// The 48 bytes of leaves 0x80000002 to 0x80000004, each leaf's in the order eax, ebx, ecx, edx, up
// to the first NUL and without the padding.
std::string brandStringOf(const CpuidLeaf (&leaves)[3]);
// Bit 31 of leaf 1's ecx, which hardware leaves 0 and a hypervisor sets for its guests: 1 or 0.
int hypervisorBitOf(const CpuidLeaf& leaf1);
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
// empty when it did not answer (the call is missing before Windows 10 1709) or names another.
std::string windowsMachineArchitecture(bool answered, unsigned nativeMachine);
// The system's emulation of a program of architecture on a machine of nativeArchitecture:
// "x86-64 emulation on ARM64"; empty when the machine is the program's own or unknown.
std::string systemEmulation(const std::string& architecture, const std::string& nativeArchitecture);
// The emulator a record names: the one that emulatorRead found (Wine, qemu-user) before the
// system's own emulation, which Wine hides (it reports the machine that it emulates).
std::string emulatorOf(const std::string& emulatorRead, const std::string& architecture,
                       const std::string& nativeArchitecture);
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

// Each platform's readers (machine_identity_<platform>.cpp).
//
// The system's name as a record gives it: "Linux", "Windows", "macOS".
std::string osName();
// The processor's model name; empty when unknown. Linux: cpuid's brand, else /proc/cpuinfo's model.
// Windows: cpuid's brand, else the registry's (windowsProcessorModel, windows_readers.h).
std::string readProcessorModel(const std::string& root);
// The logical processors online; 0 when unknown.
int readLogicalProcessors();
// 1 when a hypervisor runs the machine, 0 when not, -1 when unknown.
int readHypervisor();
// The emulator that runs this program (Wine; qemu-user for a program of another architecture;
// Rosetta 2); empty when none does. The system's own emulation is told by readNativeArchitecture.
std::string readEmulator(const std::string& root, const std::string& architecture);
// The machine's own architecture as the system reports it to this program, even when the system
// emulates another for it ("x86_64", "aarch64"); empty where it does not tell. Windows:
// IsWow64Process2. Linux: empty (qemu-user is readEmulator's). macOS: empty (Rosetta 2 is
// readEmulator's).
std::string readNativeArchitecture();

#endif  // PENDROX_TOOLS_MACHINE_IDENTITY_H
