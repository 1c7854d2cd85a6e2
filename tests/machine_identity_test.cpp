// The machine's identity: the parsers of /proc/cpuinfo's text (with the keys and layouts the
// kernel prints on x86 and ARM), the Linux readers against fake roots that hold such a file, and
// every reader on the machine that runs the tests. On Windows the readers ask the system and take
// no root, so only the parsers and the real machine's readers are tested there.
#include "machine_identity.h"

#include <gtest/gtest.h>

#include <string>

#include "test_util.h"

namespace {

const std::string kX86 =
    "processor\t: 0\nvendor_id\t: AuthenticAMD\ncpu family\t: 25\nmodel\t\t: 1\n"
    "model name\t: AMD EPYC 7B13\n\nprocessor\t: 1\nvendor_id\t: AuthenticAMD\n"
    "model name\t: AMD EPYC 7B14\n";
const std::string kArm =
    "processor\t: 0\nBogoMIPS\t: 50.00\nCPU implementer\t: 0x41\nCPU part\t: 0xd0c\n\n"
    "Model\t\t: Raspberry Pi 4 Model B Rev 1.4\n";

bool onWindows() {
#ifdef _WIN32
  return true;
#else
  return false;
#endif
}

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
    EXPECT_TRUE(machine.emulator.empty() || machine.emulator.rfind("Wine ", 0) == 0)
        << machine.emulator;
  }
}

}  // namespace
