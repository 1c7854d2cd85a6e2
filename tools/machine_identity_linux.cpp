// The machine's identity on Linux: /proc/cpuinfo below the root, cpuid where the processor has it.
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "machine_identity.h"

namespace {

// Empty where there is no /proc/cpuinfo (a chroot without /proc).
std::string cpuinfoText(const std::string& root) {
  std::string path = root.empty() ? "/" : root;
  if (path.back() != '/') path += '/';
  std::ifstream file(path + "proc/cpuinfo");
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

std::string osName() { return "Linux"; }

std::string readProcessorModel(const std::string& root) {
  const std::string brand = cpuidBrand();
  return brand.empty() ? cpuinfoModel(cpuinfoText(root)) : brand;
}

int readLogicalProcessors() {
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<int>(count) : 0;
}

int readHypervisor() { return cpuidHypervisor(); }

// qemu-user passes the host's /proc/cpuinfo through: a processor of another architecture.
std::string readEmulator(const std::string& root, const std::string& architecture) {
  return userModeEmulator(cpuinfoText(root), architecture);
}

std::string readNativeArchitecture() { return ""; }
