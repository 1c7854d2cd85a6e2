// The machine's identity: the parsers of /proc/cpuinfo's text (with the keys and layouts the
// kernel prints on x86 and ARM), the Linux readers against fake roots that hold such a file, and
// every reader on the machine that runs the tests. On Windows the readers ask the system and take
// no root, so only the parsers, the rules and the real machine's readers are tested there; the
// rules that name Windows' emulation take IsWow64Process2's answers, as Windows documents them.
#include "machine_identity.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "test_util.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {

const std::string kX86 =
    "processor\t: 0\nvendor_id\t: AuthenticAMD\ncpu family\t: 25\nmodel\t\t: 1\n"
    "model name\t: AMD EPYC 7B13\n\nprocessor\t: 1\nvendor_id\t: AuthenticAMD\n"
    "model name\t: AMD EPYC 7B14\n";
const std::string kArm =
    "processor\t: 0\nBogoMIPS\t: 50.00\nCPU implementer\t: 0x41\nCPU part\t: 0xd0c\n\n"
    "Model\t\t: Raspberry Pi 4 Model B Rev 1.4\n";

// A root folder of its own (a TempFolder) holding proc/cpuinfo, none when the text is empty.
class CpuinfoRoot : public TempFolder {
 public:
  explicit CpuinfoRoot(const std::string& cpuinfo) {
    if (!cpuinfo.empty()) write("proc/cpuinfo", cpuinfo);
  }

  std::string root() const { return path(); }
};

TEST(MachineIdentity, CpuinfoKeyIsTheTextBeforeTheColon) {
  const struct {
    const char* line;
    const char* key;
  } cases[] = {
      {"model name\t: AMD EPYC 7B13", "model name"},
      {"CPU implementer\t: 0x41", "CPU implementer"},
      {"flags\t\t:", "flags"},
      {"Model   \t : Raspberry Pi", "Model"},
      {"no colon here", ""},
      {": a value without a key", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(cpuinfoKey(c.line), c.key) << "line " << c.line;
}

TEST(MachineIdentity, CpuinfoModelIsTheFirstLineThatNamesIt) {
  const struct {
    const char* name;
    std::string text;
    std::string model;
  } cases[] = {
      {"x86: the first processor's model name, not its model number", kX86, "AMD EPYC 7B13"},
      {"ARM: Model", kArm, "Raspberry Pi 4 Model B Rev 1.4"},
      {"older ARM kernels: Hardware", "Processor\t: ARMv7\nHardware\t: BCM2835\n", "BCM2835"},
      {"a value that holds a colon", "model name\t: Intel(R) Xeon(R): 2.20GHz\n",
       "Intel(R) Xeon(R): 2.20GHz"},
      {"a key without its value", "model name\t:\nModel\t: Later\n", "Later"},
      {"no model", "processor\t: 0\nmodel\t\t: 1\n", ""},
      {"no text", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(cpuinfoModel(c.text), c.model) << "case " << c.name;
}

TEST(MachineIdentity, APaddedNameLosesItsOuterSpacesOnly) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"  Intel(R) Xeon(R) CPU @ 2.20GHz  ", "Intel(R) Xeon(R) CPU @ 2.20GHz"},
      {"Snapdragon (TM) 8cx Gen 3 @ 3.0 GHz", "Snapdragon (TM) 8cx Gen 3 @ 3.0 GHz"},
      {"    ", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(withoutPadding(c.text), c.expected) << "case '" << c.text << "'";
}

TEST(MachineIdentity, ADifferentArchitectureInCpuinfoNamesAUserModeEmulator) {
  struct Case {
    const char* name;
    std::string cpuinfo;
    std::string architecture;
    std::string emulator;
  };
  const std::string x86 = "processor\t: 0\nvendor_id\t: AuthenticAMD\nmodel name\t: AMD EPYC\n";
  const std::string arm = "processor\t: 0\nBogoMIPS\t: 50.00\nCPU implementer\t: 0x41\n";
  const Case cases[] = {
      {"x86 program on x86", x86, "x86_64", ""},
      {"aarch64 program on x86", x86, "aarch64", "user-mode emulator (x86_64 processor)"},
      {"aarch64 program on ARM", arm, "aarch64", ""},
      {"x86 program on ARM", arm, "x86_64", "user-mode emulator (ARM processor)"},
      {"no cpuinfo", "", "aarch64", ""},
      {"a value that names a key", "model name\t: vendor_id\n", "aarch64", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(userModeEmulator(c.cpuinfo, c.architecture), c.emulator) << "case " << c.name;
}

// IsWow64Process2's native machine (or its absence), the program's architecture and what
// readEmulator found, as a record names the emulator and pendrox-trace advises before the runs.
TEST(MachineIdentity, WindowsNativeMachineNamesTheSystemsEmulation) {
  const struct {
    const char* name;
    std::string architecture;
    bool answered;
    unsigned nativeMachine;
    std::string emulatorRead;
    std::string nativeArchitecture;
    std::string emulator;
    std::string advice;
  } cases[] = {
      {"x86-64 program on x86-64", "x86_64", true, 0x8664, "", "x86_64", "", ""},
      {"x86-64 program on ARM64", "x86_64", true, 0xAA64, "", "aarch64",
       "x86-64 emulation on ARM64",
       "  x86-64 emulation on ARM64: take pendrox-1.2.3-windows-aarch64.zip, whose programs run "
       "on this machine natively\n"},
      {"ARM64 program on ARM64", "aarch64", true, 0xAA64, "", "aarch64", "", ""},
      {"the call missing (before Windows 10 1709)", "x86_64", false, 0, "", "", "", ""},
      {"the call failed, a machine left in place", "x86_64", false, 0xAA64, "", "", "", ""},
      {"another native machine (x86)", "x86_64", true, 0x014c, "", "", "", ""},
      {"Wine, which answers 0x8664", "x86_64", true, 0x8664, "Wine 8.0", "x86_64", "Wine 8.0", ""},
      {"Wine on an ARM64 machine: Wine first, no archive", "x86_64", true, 0xAA64, "Wine 8.0",
       "aarch64", "Wine 8.0", ""},
  };
  for (const auto& c : cases) {
    const std::string native = windowsMachineArchitecture(c.answered, c.nativeMachine);
    EXPECT_EQ(native, c.nativeArchitecture) << "case " << c.name;
    const std::string emulator = emulatorOf(c.emulatorRead, c.architecture, native);
    EXPECT_EQ(emulator, c.emulator) << "case " << c.name;
    MachineIdentity machine{"Windows", c.architecture, "unknown", 8, 0, emulator, native};
    EXPECT_EQ(emulationAdvice(machine, "1.2.3"), c.advice) << "case " << c.name;
  }
}

TEST(MachineIdentity, ReleaseArchiveNamesTheSystemAndArchitecture) {
  const struct {
    const char* os;
    const char* architecture;
    const char* archive;
  } cases[] = {
      {"Windows", "aarch64", "pendrox-1.2.3-windows-aarch64.zip"},
      {"Windows", "x86_64", "pendrox-1.2.3-windows-x86_64.zip"},
      {"Linux", "x86_64", "pendrox-1.2.3-linux-x86_64.tar.gz"},
      {"Linux", "aarch64", "pendrox-1.2.3-linux-aarch64.tar.gz"},
      {"macOS", "aarch64", "pendrox-1.2.3-macos-universal.tar.gz"},
      {"macOS", "x86_64", "pendrox-1.2.3-macos-universal.tar.gz"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(releaseArchiveName(c.os, c.architecture, "1.2.3"), c.archive)
        << "case " << c.os << " " << c.architecture;
}

#ifdef PENDROX_SOURCE_DIR
// Every archive that packaging/release.sh builds ("build PLATFORM KIND", "build_universal
// PLATFORM KIND") has the name that releaseArchiveName gives it, so the advice names an archive
// of the release.
TEST(MachineIdentity, ReleaseArchiveNameIsTheNameReleaseShGives) {
  std::ifstream script(PENDROX_SOURCE_DIR "/packaging/release.sh");
  ASSERT_TRUE(script) << "packaging/release.sh";
  const std::map<std::string, std::string> osNames = {
      {"linux", "Linux"}, {"windows", "Windows"}, {"macos", "macOS"}};
  std::set<std::string> seen;
  for (std::string line; std::getline(script, line);) {
    std::istringstream words(line);
    std::string command, platform, kind;
    if (!(words >> command >> platform >> kind) ||
        (command != "build" && command != "build_universal"))
      continue;
    const size_t dash = platform.find('-');
    const auto os = osNames.find(platform.substr(0, dash));
    if (dash == std::string::npos || os == osNames.end()) continue;
    seen.insert(platform);
    EXPECT_EQ(releaseArchiveName(os->second, platform.substr(dash + 1), "1.2.3"),
              "pendrox-1.2.3-" + platform + "." + kind)
        << line;
  }
  for (const char* platform : {"windows-aarch64", "windows-x86_64", "macos-universal"})
    EXPECT_EQ(seen.count(platform), 1u) << "no " << platform << " archive in packaging/release.sh";
}
#endif

// The Linux readers read proc/cpuinfo below the root; cpuid's brand, where the processor has it,
// names the model before the file does.
TEST(MachineIdentity, LinuxReadersReadCpuinfoBelowTheRoot) {
  if (onWindows()) GTEST_SKIP() << "Windows' readers ask the system and read no fake root";
  const struct {
    const char* name;
    std::string cpuinfo;
    std::string model;
    std::string emulatorOfX86Program;
    std::string emulatorOfArmProgram;
  } cases[] = {
      {"x86 machine", kX86, "AMD EPYC 7B13", "", "user-mode emulator (x86_64 processor)"},
      {"ARM machine", kArm, "Raspberry Pi 4 Model B Rev 1.4", "user-mode emulator (ARM processor)",
       ""},
      {"no /proc", "", "", "", ""},
  };
  const std::string brand = cpuidBrand();
  for (const auto& c : cases) {
    const CpuinfoRoot fake(c.cpuinfo);
    EXPECT_EQ(readProcessorModel(fake.root()), brand.empty() ? c.model : brand) << c.name;
    EXPECT_EQ(readEmulator(fake.root(), "x86_64"), c.emulatorOfX86Program) << c.name;
    EXPECT_EQ(readEmulator(fake.root(), "aarch64"), c.emulatorOfArmProgram) << c.name;
    const MachineIdentity machine = machineIdentity(fake.root());
    EXPECT_EQ(machine.os, "Linux") << c.name;
    EXPECT_EQ(machine.architecture, architectureName()) << c.name;
    const std::string expected = brand.empty() ? c.model : brand;
    EXPECT_EQ(machine.processor, expected.empty() ? "unknown" : expected) << c.name;
  }
}

// The readers on the machine that runs the tests: the system and architecture this build is for,
// a count of processors, and cpuid's answers exactly on x86.
TEST(MachineIdentity, ReadersReturnOnThisMachine) {
  const MachineIdentity machine = machineIdentity();
  EXPECT_EQ(machine.os, onWindows() ? "Windows" : "Linux");
  EXPECT_EQ(machine.architecture, architectureName());
  EXPECT_NE(machine.architecture, "unknown");
  EXPECT_FALSE(machine.processor.empty());
  EXPECT_GT(machine.logicalProcessors, 0);
  EXPECT_EQ(machine.hypervisor, cpuidHypervisor());
  if (machine.architecture == "x86_64") {
    EXPECT_NE(cpuidBrand(), "");
    EXPECT_EQ(machine.processor, cpuidBrand());
    EXPECT_TRUE(machine.hypervisor == 0 || machine.hypervisor == 1);
  } else {
    EXPECT_EQ(cpuidBrand(), "");
    EXPECT_EQ(machine.hypervisor, -1);
  }
  if (onWindows()) {
    EXPECT_TRUE(machine.emulator.empty() || machine.emulator.rfind("Wine ", 0) == 0 ||
                machine.emulator == systemEmulation(machine.architecture, "aarch64"))
        << machine.emulator;
  } else {
    EXPECT_EQ(machine.nativeArchitecture, "");
  }
}

#ifdef _WIN32
// Under Wine (the Windows suite's runner) IsWow64Process2 is there and answers as Wine for the
// program's own architecture does, without ending the program: no WOW64 process (process machine
// 0, IMAGE_FILE_MACHINE_UNKNOWN) and the program's machine as the native one, 0x8664 under Wine
// for x86_64, 0xAA64 under Wine for ARM64. The record names Wine and no other emulation.
TEST(MachineIdentity, WineAnswersIsWow64Process2WithTheProgramsOwnMachine) {
  const MachineIdentity machine = machineIdentity();
  if (machine.emulator.rfind("Wine ", 0) != 0) GTEST_SKIP() << "not under Wine";
  using IsWow64Process2Call = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
  const auto isWow64Process2 = reinterpret_cast<IsWow64Process2Call>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "IsWow64Process2")));
  ASSERT_NE(isWow64Process2, nullptr);
  USHORT processMachine = 0xFFFF, nativeMachine = 0;
  ASSERT_NE(isWow64Process2(GetCurrentProcess(), &processMachine, &nativeMachine), 0);
  EXPECT_EQ(processMachine, 0u);
  EXPECT_EQ(nativeMachine,
            machine.architecture == "x86_64" ? kWindowsMachineX86_64 : kWindowsMachineArm64);
  EXPECT_EQ(readNativeArchitecture(), machine.architecture);
  EXPECT_EQ(machine.nativeArchitecture, machine.architecture);
  EXPECT_EQ(emulationAdvice(machine, "1.2.3"), "");
}
#endif

}  // namespace

#ifdef _WIN32
namespace {

// A text value of the first processor's registry key, without its padding; empty when unreadable.
std::string processorRegistryValue(const char* value) {
  char text[256] = {};
  DWORD size = sizeof text - 1;
  if (RegGetValueA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", value,
                   RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
    return "";
  return withoutPadding(text);
}

}  // namespace

// Where cpuid cannot name the processor (ARM64 Windows) the registry does: its ProcessorNameString,
// else (empty under Wine for ARM64) the key's Identifier. Wine keeps both as Windows does; Wine
// for x86_64 names the processor in ProcessorNameString, as cpuid does.
TEST(MachineIdentity, TheRegistryNamesTheProcessor) {
  const std::string name = processorRegistryValue("ProcessorNameString");
  const std::string identifier = processorRegistryValue("Identifier");
  const std::string expected = name.empty() ? identifier : name;
  EXPECT_FALSE(expected.empty()) << "neither ProcessorNameString nor Identifier is there";
  const std::string brand = cpuidBrand();
  EXPECT_EQ(brand.empty(), architectureName() != "x86_64");
  EXPECT_EQ(machineIdentity().processor, brand.empty() ? expected : brand)
      << "ProcessorNameString '" << name << "', Identifier '" << identifier << "'";
}
#endif
