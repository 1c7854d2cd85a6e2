// Linux's readers below a root folder: sysfs (power_supply, cpufreq, thermal_throttle, topology),
// /proc/stat and /proc/cpuinfo, in the formats the kernel documents.
#include "linux_readers.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <utility>

#include "machine_identity.h"

namespace {

namespace fs = std::filesystem;

// Every file read here holds one short line (a sysfs attribute holds one value; the first line of
// /proc/stat is a few hundred bytes at most): more than this is not the documented format.
constexpr std::size_t kLongestText = 4096;

// Sums of counts beyond this are not believed (and would overflow).
constexpr long long kLargestSum = 1000000000000000000LL;

std::string pathBelow(const std::string& root, const std::string& path) {
  std::string joined = root.empty() ? "/" : root;
  if (joined.back() != '/') joined += '/';
  return joined + path;
}

// The first line of a file, without its newline; false when the file cannot be read, is empty,
// or its first line is longer than any documented one.
bool readFirstLine(const std::string& path, std::string& line) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::string text(kLongestText + 1, '\0');
  file.read(&text[0], static_cast<std::streamsize>(text.size()));
  if (file.bad()) return false;
  text.resize(static_cast<std::size_t>(file.gcount()));
  const std::size_t end = text.find('\n');
  if (end == std::string::npos && text.size() > kLongestText) return false;
  line = text.substr(0, end);
  return !line.empty();
}

// A sysfs attribute that holds one word (a governor, a driver, a type): letters, digits, '_', '-'
// and '.', as the kernel names them; false for anything else.
bool readWord(const std::string& path, std::string& word) {
  std::string line;
  if (!readFirstLine(path, line)) return false;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (line.empty() || line.size() > 64) return false;
  for (const char c : line) {
    const bool letterOrDigit =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letterOrDigit && c != '_' && c != '-' && c != '.') return false;
  }
  word = line;
  return true;
}

// A decimal count without sign, of at most 18 digits, so that sums of a few never overflow; false
// on anything else.
bool parseCount(const std::string& text, long long& count) {
  if (text.empty() || text.size() > 18) return false;
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  count = value;
  return true;
}

bool readCount(const std::string& path, long long& count) {
  std::string word;
  return readWord(path, word) && parseCount(word, count);
}

// A text of the power_supply status, which holds a space ("Not charging").
bool readStatus(const std::string& path, std::string& status) {
  std::string line;
  if (!readFirstLine(path, line)) return false;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  status = line;
  return true;
}

// The entries of a folder whose names start with prefix followed by a number (cpu0, policy3), in
// the order of their numbers.
std::vector<std::string> numberedEntries(const std::string& folder, const std::string& prefix) {
  std::vector<std::pair<long long, std::string>> found;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    long long number = 0;
    if (name.compare(0, prefix.size(), prefix) == 0 &&
        parseCount(name.substr(prefix.size()), number))
      found.emplace_back(number, name);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (const auto& entry : found) names.push_back(entry.second);
  return names;
}

std::vector<std::string> entriesOf(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error))
    names.push_back(entry->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string cpuFolder(const std::string& root) {
  return pathBelow(root, "sys/devices/system/cpu/");
}

// The cpufreq folders of every policy: cpuN/cpufreq (a link to policyM, so CPUs of one policy
// repeat it) and, for kernels that list the policies alone, cpufreq/policyM.
std::vector<std::string> cpufreqFolders(const std::string& root) {
  const std::string cpus = cpuFolder(root);
  std::vector<std::string> folders;
  for (const std::string& cpu : numberedEntries(cpus, "cpu"))
    folders.push_back(cpus + cpu + "/cpufreq/");
  for (const std::string& policy : numberedEntries(cpus + "cpufreq/", "policy"))
    folders.push_back(cpus + "cpufreq/" + policy + "/");
  return folders;
}

// The distinct words of one attribute over every cpufreq folder, sorted.
std::vector<std::string> distinctCpufreqWords(const std::string& root,
                                              const std::string& attribute) {
  std::set<std::string> words;
  for (const std::string& folder : cpufreqFolders(root)) {
    std::string word;
    if (readWord(folder + attribute, word)) words.insert(word);
  }
  return {words.begin(), words.end()};
}

// What the power_supply class (Documentation/ABI/testing/sysfs-class-power) says about the
// supplies of the system itself.
struct SupplyFacts {
  bool batteryPresent = false;
  bool batteryDischarging = false;
  bool batteryCharging = false;
  bool externalOnline = false;
  bool externalUnreadable = false;
};

// Mains, the USB types (USB, and the older USB_DCP, USB_C, USB_PD ...) and Wireless bring power
// from outside.
bool isExternalSupply(const std::string& type) {
  return type == "Mains" || type == "Wireless" || type.compare(0, 3, "USB") == 0;
}

void addSupply(const std::string& folder, SupplyFacts& facts) {
  std::string type, scope;
  if (!readWord(folder + "type", type)) return;
  // A supply of scope Device powers a peripheral (a wireless mouse's battery), not this machine.
  if (readWord(folder + "scope", scope) && scope == "Device") return;
  if (type == "Battery") {
    // Without the present attribute a battery counts as present.
    long long present = 1;
    if (readCount(folder + "present", present) && present == 0) return;
    facts.batteryPresent = true;
    std::string status;
    if (readStatus(folder + "status", status)) {
      facts.batteryDischarging = facts.batteryDischarging || status == "Discharging";
      facts.batteryCharging = facts.batteryCharging || status == "Charging";
    }
  } else if (isExternalSupply(type)) {
    // online: 0 offline, 1 online, 2 online with a programmable voltage (USB PPS).
    long long online = 0;
    if (!readCount(folder + "online", online))
      facts.externalUnreadable = true;
    else if (online >= 1)
      facts.externalOnline = true;
  }
}

// The columns of the first line of /proc/stat ("cpu  user nice system idle iowait irq softirq
// steal guest guest_nice", proc(5)), in USER_HZ ticks; empty when it is not that line.
std::vector<long long> processorColumns(const std::string& root) {
  std::string line;
  if (!readFirstLine(pathBelow(root, "proc/stat"), line)) return {};
  if (line.compare(0, 4, "cpu ") != 0) return {};
  std::vector<long long> columns;
  std::size_t at = 3;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    std::size_t end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    long long value = 0;
    if (!parseCount(line.substr(start, end - start), value)) return {};
    columns.push_back(value);
    at = end;
  }
  return columns;
}

// The physical package of a CPU (topology/physical_package_id); the CPU's own name when unknown,
// so that a CPU of unknown place is counted on its own.
std::string packageOf(const std::string& cpuPath, const std::string& cpu) {
  std::string package;
  if (readWord(cpuPath + "topology/physical_package_id", package)) return package;
  return "cpu " + cpu;
}

std::string coreOf(const std::string& cpuPath, const std::string& cpu) {
  std::string core;
  if (readWord(cpuPath + "topology/core_id", core)) return packageOf(cpuPath, cpu) + " " + core;
  return "cpu " + cpu;
}

std::string readPowerSource(const std::string& root) {
  const std::string supplies = pathBelow(root, "sys/class/power_supply/");
  SupplyFacts facts;
  for (const std::string& supply : entriesOf(supplies)) addSupply(supplies + supply + "/", facts);
  // A discharging battery runs the machine even with an adapter plugged in that gives too little.
  if (facts.batteryDischarging) return "battery";
  if (facts.externalOnline || facts.batteryCharging) return "mains";
  if (facts.batteryPresent && !facts.externalUnreadable) return "battery";
  return "";
}

std::vector<std::string> readGovernors(const std::string& root) {
  return distinctCpufreqWords(root, "scaling_governor");
}

std::string readScalingDriver(const std::string& root) {
  // One driver serves every CPU; the first CPU that names it says it.
  for (const std::string& folder : cpufreqFolders(root)) {
    std::string driver;
    if (readWord(folder + "scaling_driver", driver)) return driver;
  }
  return "";
}

std::vector<std::string> readEnergyPreferences(const std::string& root) {
  return distinctCpufreqWords(root, "energy_performance_preference");
}

int readBoost(const std::string& root) {
  // cpufreq.rst: cpufreq/boost is 1 when boost is on (acpi-cpufreq, amd-pstate); intel_pstate.rst:
  // intel_pstate/no_turbo is 1 when turbo is off.
  long long value = 0;
  if (readCount(cpuFolder(root) + "cpufreq/boost", value) && value <= 1)
    return static_cast<int>(value);
  if (readCount(cpuFolder(root) + "intel_pstate/no_turbo", value) && value <= 1)
    return value == 1 ? 0 : 1;
  return -1;
}

long long readThrottleEvents(const std::string& root) {
  // Documentation/ABI/testing/sysfs-devices-system-cpu: every CPU shows the throttle count of its
  // core and of its package, so a core's count repeats for its SMT siblings and a package's for
  // all its CPUs. Each core and each package is counted once, by topology/core_id and
  // physical_package_id, taking the largest of its repeats (read a moment apart); a CPU of unknown
  // topology is counted on its own. A count that cannot be read makes the whole unknown, so that
  // two readings are always sums over the same counters.
  const std::string cpus = cpuFolder(root);
  std::map<std::string, long long> cores, packages;
  for (const std::string& cpu : numberedEntries(cpus, "cpu")) {
    const std::string cpuPath = cpus + cpu + "/";
    const std::string folder = cpuPath + "thermal_throttle/";
    std::error_code error;
    if (!fs::is_directory(folder, error)) continue;
    long long core = 0, package = 0;
    if (!readCount(folder + "core_throttle_count", core) ||
        !readCount(folder + "package_throttle_count", package))
      return -1;
    long long& coreCount = cores[coreOf(cpuPath, cpu)];
    coreCount = std::max(coreCount, core);
    long long& packageCount = packages[packageOf(cpuPath, cpu)];
    packageCount = std::max(packageCount, package);
  }
  if (cores.empty()) return -1;
  long long total = 0;
  for (const auto* counts : {&cores, &packages})
    for (const auto& count : *counts) {
      if (count.second > kLargestSum - total) return -1;
      total += count.second;
    }
  return total;
}

long long readStealTicks(const std::string& root) {
  const std::vector<long long> columns = processorColumns(root);
  // Steal is the 8th column (since Linux 2.6.11).
  return columns.size() >= 8 ? columns[7] : -1;
}

}  // namespace

MachineState linuxMachineState(const std::string& root) {
  MachineState state;
  state.powerSource = readPowerSource(root);
  state.governors = readGovernors(root);
  state.scalingDriver = readScalingDriver(root);
  state.energyPreferences = readEnergyPreferences(root);
  state.boost = readBoost(root);
  return state;
}

RunCounters linuxRunCounters(const std::string& root, long long stealTicksPerSecond) {
  RunCounters counters;
  counters.throttleEvents = readThrottleEvents(root);
  counters.stealTicks = readStealTicks(root);
  if (stealTicksPerSecond > 0) counters.stealTicksPerSecond = stealTicksPerSecond;
  return counters;
}

bool linuxProcessorTimes(const std::string& root, long long& busy, long long& total) {
  const std::vector<long long> columns = processorColumns(root);
  if (columns.size() < 4) return false;
  // user nice system idle iowait irq softirq steal: guest and guest_nice (9th and 10th) are
  // already counted in user and nice.
  long long busyTicks = 0, idleTicks = 0;
  for (std::size_t column = 0; column < columns.size() && column < 8; column++) {
    long long& sum = (column == 3 || column == 4) ? idleTicks : busyTicks;
    sum += columns[column];
  }
  busy = busyTicks;
  total = busyTicks + idleTicks;
  return true;
}

std::string linuxCpuinfo(const std::string& root) {
  std::ifstream file(pathBelow(root, "proc/cpuinfo"));
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::optional<std::string> linuxProcessorModel(const std::optional<std::string>& cpuidBrand,
                                               const std::string& cpuinfo) {
  if (cpuidBrand) return cpuidBrand;
  const std::string model = cpuinfoModel(cpuinfo);
  if (model.empty()) return std::nullopt;
  return model;
}
