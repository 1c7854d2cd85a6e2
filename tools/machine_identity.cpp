/*
 * Completes the platform reader's record of the machine with the build's architecture and the
 * emulator that runs the program, and turns the raw text and registers such readers obtain into
 * values. The architecture comes from compiler macros, so it describes the program, while
 * nativeArchitecture describes the machine; a difference between the two is what systemEmulation
 * reports. The functions share no state: each works from its arguments, apart from the cpuid calls
 * and the platform's reader. An empty emulator text means that none was found, while std::nullopt
 * means that nobody could tell, and emulatorOf keeps the two apart.
 */
#include "machine_identity.h"

#include <cctype>
#include <sstream>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

// An architecture by the name Windows gives it.
std::string windowsArchitectureName(const std::string& architecture) {
  if (architecture == "x86_64") return "x86-64";
  if (architecture == "aarch64") return "ARM64";
  return architecture;
}

}  // namespace

MachineIdentity machineIdentity(const std::string& root) {
  MachineIdentity machine = readPlatformIdentity(root);
  machine.architecture = architectureName();
  // Needs the architecture set just above: were it still empty, any known native architecture
  // would differ from it and be reported as emulation.
  machine.emulator = emulatorOf(machine.emulator, machine.architecture, machine.nativeArchitecture);
  return machine;
}

std::string architectureName() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#else
#error "pendrox-trace names x86_64 and aarch64: name this architecture in architectureName"
#endif
}

#if defined(__x86_64__) || defined(__i386__)

std::optional<std::string> cpuidBrand() {
  // The highest extended leaf: unsigned with GCC's cpuid.h, int with clang's.
  const auto highestLeaf = static_cast<unsigned int>(__get_cpuid_max(0x80000000, nullptr));
  // The brand spans three leaves, so a processor whose highest is below 0x80000004 has no complete
  // one; __get_cpuid_max gives 0 when extended leaves are not supported, which ends here too.
  if (highestLeaf < 0x80000004u) return std::nullopt;
  CpuidLeaf leaves[3] = {};
  for (unsigned int leaf = 0; leaf < 3; leaf++) {
    CpuidLeaf& r = leaves[leaf];
    __get_cpuid(0x80000002 + leaf, &r.eax, &r.ebx, &r.ecx, &r.edx);
  }
  const std::string brand = brandStringOf(leaves);
  if (brand.empty()) return std::nullopt;
  return brand;
}

std::optional<bool> cpuidHypervisor() {
  CpuidLeaf leaf1 = {};
  if (!__get_cpuid(1, &leaf1.eax, &leaf1.ebx, &leaf1.ecx, &leaf1.edx)) return std::nullopt;
  return hypervisorBitOf(leaf1);
}

#else

std::optional<std::string> cpuidBrand() { return std::nullopt; }

std::optional<bool> cpuidHypervisor() { return std::nullopt; }

#endif

std::string brandStringOf(const CpuidLeaf (&leaves)[3]) {
  // The 49th byte stays zero, so the conversion to std::string ends even when all 48 are used. For
  // example, leaf 1, ebx (r = 1), byte 2 lands at 16 + 4 + 2 = 22.
  char brand[48 + 1] = {};
  for (int leaf = 0; leaf < 3; leaf++) {
    const unsigned int registers[4] = {leaves[leaf].eax, leaves[leaf].ebx, leaves[leaf].ecx,
                                       leaves[leaf].edx};
    // Each register holds four characters, the first in its lowest byte.
    for (int r = 0; r < 4; r++)
      for (int byte = 0; byte < 4; byte++)
        brand[16 * leaf + 4 * r + byte] = static_cast<char>((registers[r] >> (8 * byte)) & 0xffu);
  }
  return withoutPadding(brand);
}

bool hypervisorBitOf(const CpuidLeaf& leaf1) { return ((leaf1.ecx >> 31) & 1u) != 0; }

std::string withoutPadding(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  const size_t last = text.find_last_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

std::string cpuinfoKey(const std::string& line) {
  const size_t colon = line.find(':');
  if (colon == std::string::npos || colon == 0) return "";
  // "model name\t: X" has its colon at 11 and its last non-blank before it at 9, giving 10
  // characters. With only blanks before the colon, npos + 1 wraps to 0 and the key is empty. A
  // colon at 0 is refused above because colon - 1 would wrap and search the whole line.
  return line.substr(0, line.find_last_not_of(" \t", colon - 1) + 1);
}

std::string cpuinfoModel(const std::string& text) {
  std::istringstream cpuinfo(text);
  for (std::string line; std::getline(cpuinfo, line);) {
    const std::string key = cpuinfoKey(line);
    const size_t colon = line.find(':');
    // The value starts after the colon and one space. A line that ends at its colon fails the
    // length test, which keeps substr in range, and the search goes on.
    if ((key == "model name" || key == "Model" || key == "Hardware") && colon + 2 <= line.size())
      return line.substr(colon + 2);
  }
  return "";
}

std::string userModeEmulator(const std::string& cpuinfo, const std::string& architecture) {
  bool x86 = false, arm = false;
  std::istringstream lines(cpuinfo);
  for (std::string line; std::getline(lines, line);) {
    const std::string key = cpuinfoKey(line);
    x86 = x86 || key == "vendor_id";
    arm = arm || key == "CPU implementer";
  }
  if (x86 && architecture != "x86_64") return "user-mode emulator (x86_64 processor)";
  if (arm && architecture != "aarch64") return "user-mode emulator (ARM processor)";
  return "";
}

std::optional<std::string> windowsMachineArchitecture(bool answered, unsigned nativeMachine) {
  if (!answered) return std::nullopt;
  if (nativeMachine == kWindowsMachineX86_64) return "x86_64";
  if (nativeMachine == kWindowsMachineArm64) return "aarch64";
  return std::nullopt;
}

std::string systemEmulation(const std::string& architecture,
                            const std::optional<std::string>& nativeArchitecture) {
  if (!nativeArchitecture || nativeArchitecture->empty() || *nativeArchitecture == architecture)
    return "";
  return windowsArchitectureName(architecture) + " emulation on " +
         windowsArchitectureName(*nativeArchitecture);
}

std::optional<std::string> emulatorOf(const std::optional<std::string>& emulatorRead,
                                      const std::string& architecture,
                                      const std::optional<std::string>& nativeArchitecture) {
  if (emulatorRead && !emulatorRead->empty()) return emulatorRead;
  const std::string emulation = systemEmulation(architecture, nativeArchitecture);
  if (!emulation.empty()) return emulation;
  // Either empty or unknown by now, and returned as it came.
  return emulatorRead;
}

std::string releaseArchiveName(const std::string& os, const std::string& architecture,
                               const std::string& version) {
  std::string system = os;
  for (char& c : system) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string processor = os == "macOS" ? "universal" : architecture;
  return "pendrox-" + version + "-" + system + "-" + processor +
         (os == "Windows" ? ".zip" : ".tar.gz");
}

std::string emulationAdvice(const MachineIdentity& machine, const std::string& version) {
  const std::string emulation = systemEmulation(machine.architecture, machine.nativeArchitecture);
  // Another emulator, such as Wine, or an unknown one gets no advice. A non-empty emulation also
  // implies that nativeArchitecture has a value, which the dereference below relies on.
  if (emulation.empty() || machine.emulator != emulation) return "";
  return "  " + emulation + ": take " +
         releaseArchiveName(machine.os, *machine.nativeArchitecture, version) +
         ", whose programs run on this machine natively\n";
}
