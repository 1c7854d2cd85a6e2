#include "macos_readers.h"

#include <algorithm>
#include <vector>

namespace {

// More than any brand string or path a Mac gives: an answer beyond it is not believed (and not
// allocated).
constexpr std::size_t kLongestAnswer = 64 * 1024;

// A first try of _NSGetExecutablePath that fits most paths (macOS's MAXPATHLEN).
constexpr std::uint32_t kFirstPathSize = 1024;

// The text of buffer up to its NUL; empty when it has none, which no documented answer lacks.
std::string textUpToNul(const std::vector<char>& buffer) {
  const auto end = std::find(buffer.begin(), buffer.end(), '\0');
  return end == buffer.end() ? "" : std::string(buffer.begin(), end);
}

// A string value: its size asked first, then the value; empty when unknown.
std::string sysctlText(const MacosCalls& calls, const char* name) {
  std::size_t size = 0;
  if (calls.sysctlByName(name, nullptr, &size, nullptr, 0) != 0 || size == 0 ||
      size > kLongestAnswer)
    return "";
  std::vector<char> buffer(size);
  if (calls.sysctlByName(name, buffer.data(), &size, nullptr, 0) != 0) return "";
  buffer.resize(std::min(size, buffer.size()));
  return textUpToNul(buffer);
}

// An int32 value; false when the name is unknown or its value is not 4 bytes.
bool sysctlInt32(const MacosCalls& calls, const char* name, std::int32_t& value) {
  std::int32_t read = 0;
  std::size_t size = sizeof read;
  if (calls.sysctlByName(name, &read, &size, nullptr, 0) != 0 || size != sizeof read) return false;
  value = read;
  return true;
}

}  // namespace

std::string macosProcessorModel(const MacosCalls& calls) {
  return sysctlText(calls, "machdep.cpu.brand_string");
}

int macosLogicalProcessors(const MacosCalls& calls) {
  std::int32_t count = 0;
  return sysctlInt32(calls, "hw.logicalcpu", count) && count > 0 ? count : 0;
}

int macosHypervisor(const MacosCalls& calls) {
  std::int32_t present = -1;
  if (!sysctlInt32(calls, "kern.hv_vmm_present", present)) return -1;
  return present == 0 || present == 1 ? present : -1;
}

std::string macosEmulator(const MacosCalls& calls, const std::string& architecture) {
  std::int32_t translated = 0;
  if (!sysctlInt32(calls, "sysctl.proc_translated", translated) || translated != 1) return "";
  return "Rosetta 2 (" + architecture + " program on Apple silicon)";
}

std::string macosExecutablePath(const MacosCalls& calls) {
  std::uint32_t size = kFirstPathSize;
  std::vector<char> buffer(size);
  if (calls.executablePath(buffer.data(), &size) != 0) {
    // Too small: once more at the size asked for, which must be larger and believable.
    if (size <= buffer.size() || size > kLongestAnswer) return "";
    buffer.assign(size, '\0');
    if (calls.executablePath(buffer.data(), &size) != 0) return "";
  }
  return textUpToNul(buffer);
}

bool macosProcessorTimes(const MacosCalls& calls, long long& busy, long long& total) {
  std::int32_t info[kHostCpuLoadInfoCount] = {};
  std::uint32_t count = kHostCpuLoadInfoCount;
  if (calls.hostStatistics(kHostCpuLoadInfo, info, &count) != 0 || count != kHostCpuLoadInfoCount)
    return false;
  // Each counter is a natural_t (32 bits, unsigned) in a word of host_info_t. One that wraps
  // between two readings makes busy or total go down, which busyPercentBetween takes for unknown.
  const auto ticks = [&info](int state) {
    return static_cast<long long>(static_cast<std::uint32_t>(info[state]));
  };
  busy = ticks(kCpuStateUser) + ticks(kCpuStateSystem) + ticks(kCpuStateNice);
  total = busy + ticks(kCpuStateIdle);
  return true;
}
