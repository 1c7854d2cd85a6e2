// The machine's identity: the parsers of /proc/cpuinfo's text (with the keys and layouts the
// kernel prints on x86 and ARM), the Linux readers against fake roots that hold such a file, and
// every reader on the machine that runs the tests. On Windows the readers ask the system and take
// no root, so only the parsers, the rules and the real machine's readers are tested there; the
// rules that name Windows' emulation take IsWow64Process2's answers, as Windows documents them.
#include "machine_identity.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "linux_readers.h"
#include "test_util.h"
#include "windows_readers.h"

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

// cpuid's leaves as the processor fills them (Intel's SDM, AMD's APM): the brand string's 48 bytes
// in leaves 0x80000002 to 0x80000004, four characters a register, the first in the lowest byte;
// the hypervisor's bit 31 of leaf 1's ecx, while bit 31 of edx is another feature (PBE on Intel).
TEST(MachineIdentity, CpuidRegistersGiveTheBrandAndTheHypervisorBit) {
  // The leaves that hold text's first 48 bytes (NULs after it).
  struct BrandLeaves {
    CpuidLeaf leaves[3] = {};
    explicit BrandLeaves(const std::string& text) {
      for (std::size_t i = 0; i < 48 && i < text.size(); i++) {
        CpuidLeaf& leaf = leaves[i / 16];
        unsigned int* registers[4] = {&leaf.eax, &leaf.ebx, &leaf.ecx, &leaf.edx};
        *registers[i % 16 / 4] |= static_cast<unsigned int>(static_cast<unsigned char>(text[i]))
                                  << (8 * (i % 4));
      }
    }
  };
  const struct {
    const char* name;
    std::string bytes;
    std::string brand;
  } brands[] = {
      {"Intel, padded before", "       Intel(R) Xeon(R) CPU @ 2.20GHz",
       "Intel(R) Xeon(R) CPU @ 2.20GHz"},
      {"AMD, padded after", "AMD EPYC 7B13 64-Core Processor                ",
       "AMD EPYC 7B13 64-Core Processor"},
      {"all 48 bytes without a NUL", std::string(47, 'x') + "y", std::string(47, 'x') + "y"},
      {"no brand", "", ""},
  };
  for (const auto& c : brands)
    EXPECT_EQ(brandStringOf(BrandLeaves(c.bytes).leaves), c.brand) << "case " << c.name;
  const unsigned int bit31 = 1u << 31;
  const struct {
    const char* name;
    CpuidLeaf leaf1;
    bool hypervisor;
  } leaves1[] = {
      {"a guest: ecx bit 31", {0x000306f0, 0x00010800, bit31 | 0x7ffefbffu, 0x1f8bfbffu}, true},
      {"the machine itself", {0x000306f0, 0x00010800, 0x7ffefbffu, 0x1f8bfbffu}, false},
      {"edx bit 31 (PBE) alone is not a hypervisor",
       {0, 0, 0x7ffefbffu, bit31 | 0x1f8bfbffu},
       false},
      {"ecx bit 31 alone", {0, 0, bit31, 0}, true},
      {"every other bit set", {~0u, ~0u, ~bit31, ~0u}, false},
  };
  for (const auto& c : leaves1)
    EXPECT_EQ(hypervisorBitOf(c.leaf1), c.hypervisor) << "case " << c.name;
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
// the platform's reader found, as a record names the emulator and pendrox-trace advises before the
// runs.
TEST(MachineIdentity, WindowsNativeMachineNamesTheSystemsEmulation) {
  const struct {
    const char* name;
    std::string architecture;
    bool answered;
    unsigned nativeMachine;
    std::optional<std::string> emulatorRead;
    std::optional<std::string> nativeArchitecture;
    std::optional<std::string> emulator;
    std::string advice;
  } cases[] = {
      {"x86-64 program on x86-64", "x86_64", true, 0x8664, "", "x86_64", "", ""},
      {"x86-64 program on ARM64", "x86_64", true, 0xAA64, "", "aarch64",
       "x86-64 emulation on ARM64",
       "  x86-64 emulation on ARM64: take pendrox-1.2.3-windows-aarch64.zip, whose programs run "
       "on this machine natively\n"},
      {"ARM64 program on ARM64", "aarch64", true, 0xAA64, "", "aarch64", "", ""},
      {"the call missing (before Windows 10 1709)", "x86_64", false, 0, "", std::nullopt, "", ""},
      {"the call failed, a machine left in place", "x86_64", false, 0xAA64, "", std::nullopt, "",
       ""},
      {"another native machine (x86)", "x86_64", true, 0x014c, "", std::nullopt, "", ""},
      {"an emulator unknown, no emulation of the system's", "x86_64", false, 0, std::nullopt,
       std::nullopt, std::nullopt, ""},
      {"an emulator unknown, the system's emulation named", "x86_64", true, 0xAA64, std::nullopt,
       "aarch64", "x86-64 emulation on ARM64",
       "  x86-64 emulation on ARM64: take pendrox-1.2.3-windows-aarch64.zip, whose programs run "
       "on this machine natively\n"},
      {"Wine, which answers 0x8664", "x86_64", true, 0x8664, "Wine 8.0", "x86_64", "Wine 8.0", ""},
      {"Wine on an ARM64 machine: Wine first, no archive", "x86_64", true, 0xAA64, "Wine 8.0",
       "aarch64", "Wine 8.0", ""},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> native =
        windowsMachineArchitecture(c.answered, c.nativeMachine);
    EXPECT_EQ(native, c.nativeArchitecture) << "case " << c.name;
    const std::optional<std::string> emulator = emulatorOf(c.emulatorRead, c.architecture, native);
    EXPECT_EQ(emulator, c.emulator) << "case " << c.name;
    MachineIdentity machine{"Windows", c.architecture, std::nullopt, 8, false, emulator, native};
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

// Linux's reader reads proc/cpuinfo below the root (on any system: a root is all it takes); cpuid's
// brand, where the processor has it, names the model before the file does.
TEST(MachineIdentity, LinuxReadersReadCpuinfoBelowTheRoot) {
  const struct {
    const char* name;
    std::string cpuinfo;
    std::optional<std::string> model;
    std::string emulatorOfX86Program;
    std::string emulatorOfArmProgram;
  } cases[] = {
      {"x86 machine", kX86, "AMD EPYC 7B13", "", "user-mode emulator (x86_64 processor)"},
      {"ARM machine", kArm, "Raspberry Pi 4 Model B Rev 1.4", "user-mode emulator (ARM processor)",
       ""},
      {"no /proc", "", std::nullopt, "", ""},
  };
  for (const auto& c : cases) {
    const CpuinfoRoot fake(c.cpuinfo);
    const std::string cpuinfo = linuxCpuinfo(fake.root());
    EXPECT_EQ(cpuinfo, c.cpuinfo) << c.name;
    EXPECT_EQ(linuxProcessorModel(std::nullopt, cpuinfo), c.model) << c.name;
    EXPECT_EQ(linuxProcessorModel("AMD EPYC 9654 96-Core Processor", cpuinfo),
              "AMD EPYC 9654 96-Core Processor")
        << c.name;
    EXPECT_EQ(userModeEmulator(cpuinfo, "x86_64"), c.emulatorOfX86Program) << c.name;
    EXPECT_EQ(userModeEmulator(cpuinfo, "aarch64"), c.emulatorOfArmProgram) << c.name;
  }
}

// The readers on the machine that runs the tests: the system and architecture this build is for,
// a count of processors, and cpuid's answers exactly on x86.
TEST(MachineIdentity, ReadersReturnOnThisMachine) {
  const MachineIdentity machine = machineIdentity();
  EXPECT_TRUE(machine.os == "Linux" || machine.os == "Windows" || machine.os == "macOS")
      << machine.os;
  EXPECT_EQ(machine.architecture, architectureName());
  EXPECT_TRUE(machine.processor.has_value());
  EXPECT_GT(machine.logicalProcessors.value_or(0), 0);
  EXPECT_EQ(machine.hypervisor, cpuidHypervisor());
  if (machine.architecture == "x86_64") {
    EXPECT_TRUE(cpuidBrand().has_value());
    EXPECT_EQ(machine.processor, cpuidBrand());
    EXPECT_TRUE(machine.hypervisor.has_value());
  } else {
    EXPECT_EQ(cpuidBrand(), std::nullopt);
    EXPECT_EQ(machine.hypervisor, std::nullopt);
  }
  // The emulators a test suite runs under: none, Wine, qemu-user, the system's own.
  const std::string emulator = machine.emulator.value_or("unknown");
  EXPECT_TRUE(emulator.empty() || emulator.rfind("Wine ", 0) == 0 ||
              emulator.rfind("user-mode emulator (", 0) == 0 ||
              emulator == systemEmulation(machine.architecture, "aarch64"))
      << emulator;
}

#ifdef _WIN32
// Under Wine (the Windows suite's runner) IsWow64Process2 is there and answers as Wine for the
// program's own architecture does, without ending the program: no WOW64 process (process machine
// 0, IMAGE_FILE_MACHINE_UNKNOWN) and the program's machine as the native one, 0x8664 under Wine
// for x86_64, 0xAA64 under Wine for ARM64. The record names Wine and no other emulation.
TEST(MachineIdentity, WineAnswersIsWow64Process2WithTheProgramsOwnMachine) {
  const MachineIdentity machine = machineIdentity();
  if (machine.emulator.value_or("").rfind("Wine ", 0) != 0) GTEST_SKIP() << "not under Wine";
  using IsWow64Process2Call = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
  const auto isWow64Process2 = reinterpret_cast<IsWow64Process2Call>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "IsWow64Process2")));
  ASSERT_NE(isWow64Process2, nullptr);
  USHORT processMachine = 0xFFFF, nativeMachine = 0;
  ASSERT_NE(isWow64Process2(GetCurrentProcess(), &processMachine, &nativeMachine), 0);
  EXPECT_EQ(processMachine, 0u);
  EXPECT_EQ(nativeMachine,
            machine.architecture == "x86_64" ? kWindowsMachineX86_64 : kWindowsMachineArm64);
  EXPECT_EQ(machine.nativeArchitecture.value_or("unknown"), machine.architecture);
  EXPECT_EQ(emulationAdvice(machine, "1.2.3"), "");
}
#endif

}  // namespace

#ifdef _WIN32
// Where cpuid cannot name the processor (ARM64 Windows) the registry does: its ProcessorNameString,
// else (empty under Wine for ARM64) the key's Identifier. Wine keeps both as Windows does; Wine
// for x86_64 names the processor in ProcessorNameString, as cpuid does.
TEST(MachineIdentity, TheRegistryNamesTheProcessor) {
  const std::string name = withoutPadding(registryProcessorValue(kRegistryProcessorName));
  const std::string identifier =
      withoutPadding(registryProcessorValue(kRegistryProcessorIdentifier));
  const std::string expected = name.empty() ? identifier : name;
  EXPECT_FALSE(expected.empty()) << "neither ProcessorNameString nor Identifier is there";
  const std::optional<std::string> brand = cpuidBrand();
  EXPECT_EQ(brand.has_value(), architectureName() == "x86_64");
  EXPECT_EQ(machineIdentity().processor.value_or("unknown"), brand.value_or(expected))
      << "ProcessorNameString '" << name << "', Identifier '" << identifier << "'";
}
#endif
