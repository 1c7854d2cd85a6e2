#include "macos_readers.h"

#include <algorithm>
#include <cerrno>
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

// A string value: its size asked first, then the value, asked once more at the size that an ENOMEM
// writes back (a value that grew between the two calls); empty when unknown.
std::string sysctlText(const MacosCalls& calls, const char* name) {
  std::size_t size = 0;
  if (calls.sysctlByName(name, nullptr, &size, nullptr, 0) != 0) return "";
  for (int attempt = 0; attempt < 2; attempt++) {
    if (size == 0 || size > kLongestAnswer) return "";
    std::vector<char> buffer(size);
    errno = 0;
    if (calls.sysctlByName(name, buffer.data(), &size, nullptr, 0) == 0) {
      buffer.resize(std::min(size, buffer.size()));
      return textUpToNul(buffer);
    }
    if (errno != ENOMEM || size <= buffer.size()) return "";
  }
  return "";
}

// An int32 value, or the error of the call (ENOMEM for a value of more than 4 bytes); EINVAL for
// a value of fewer.
int sysctlInt32(const MacosCalls& calls, const char* name, std::int32_t& value) {
  std::int32_t read = 0;
  std::size_t size = sizeof read;
  errno = 0;
  if (calls.sysctlByName(name, &read, &size, nullptr, 0) != 0) return errno != 0 ? errno : EINVAL;
  if (size != sizeof read) return EINVAL;
  value = read;
  return 0;
}

std::optional<std::string> knownText(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::string> macosProcessorModel(const MacosCalls& calls) {
  return knownText(sysctlText(calls, "machdep.cpu.brand_string"));
}

std::optional<int> macosLogicalProcessors(const MacosCalls& calls) {
  std::int32_t count = 0;
  if (sysctlInt32(calls, "hw.logicalcpu", count) != 0 || count <= 0) return std::nullopt;
  return count;
}

std::optional<bool> macosHypervisor(const MacosCalls& calls) {
  std::int32_t present = -1;
  if (sysctlInt32(calls, "kern.hv_vmm_present", present) != 0 || (present != 0 && present != 1))
    return std::nullopt;
  return present == 1;
}

std::optional<std::string> macosEmulator(const MacosCalls& calls, const std::string& architecture) {
  std::int32_t translated = 0;
  const int error = sysctlInt32(calls, "sysctl.proc_translated", translated);
  if (error == ENOENT) return "";
  if (error != 0) return std::nullopt;
  if (translated == 1) return "Rosetta 2 (" + architecture + " program on Apple silicon)";
  if (translated == 0) return "";
  return std::nullopt;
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
