#include "run_record.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>

#include "build_identity.h"

#ifdef PENDROX_HAVE_JSON
#include <nlohmann/json.hpp>
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

#if defined(__x86_64__) || defined(__i386__)
// The brand string of cpuid leaves 0x80000002 to 0x80000004, without its padding.
std::string cpuidBrand() {
  unsigned int registers[12] = {};
  // The highest extended leaf: unsigned with GCC's cpuid.h, int with clang's.
  const auto highestLeaf = static_cast<unsigned int>(__get_cpuid_max(0x80000000, nullptr));
  if (highestLeaf < 0x80000004u) return "";
  for (unsigned int leaf = 0; leaf < 3; leaf++) {
    unsigned int* r = registers + 4 * leaf;
    __get_cpuid(0x80000002 + leaf, &r[0], &r[1], &r[2], &r[3]);
  }
  char brand[sizeof registers + 1] = {};
  std::memcpy(brand, registers, sizeof registers);
  std::string text = brand;
  const size_t first = text.find_first_not_of(' ');
  const size_t last = text.find_last_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// Bit 31 of ecx in cpuid leaf 1: set by a hypervisor for its guests.
int cpuidHypervisor() {
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return -1;
  return (ecx >> 31) & 1u;
}
#endif

// The value of the first line of /proc/cpuinfo that names the processor's model.
std::string cpuinfoModel() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, line.find_last_not_of(" \t", colon - 1) + 1);
    if ((key == "model name" || key == "Model" || key == "Hardware") && colon + 2 <= line.size())
      return line.substr(colon + 2);
  }
  return "";
}

int logicalProcessorCount() {
#ifdef _WIN32
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return static_cast<int>(info.dwNumberOfProcessors);
#else
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<int>(count) : 0;
#endif
}

}  // namespace

BuildIdentity buildIdentity() {
  return {PENDROX_VERSION, PENDROX_COMMIT,     PENDROX_COMPILER,
          PENDROX_FLAGS,   PENDROX_BUILD_TYPE, PENDROX_RELEASE_BUILD != 0};
}

std::string versionText(const BuildIdentity& build) {
  return std::string("pendrox-trace ") + build.version + "\ncommit: " + build.commit +
         "\ncompiler: " + build.compiler + "\nflags: " + build.flags +
         "\nbuild type: " + build.buildType +
         "\nrelease build: " + (build.releaseBuild ? "yes" : "no (not built by make release)") +
         '\n';
}

std::string buildLine(const BuildIdentity& build) {
  return std::string("build: pendrox-trace ") + build.version + ", commit " + build.commit + ", " +
         build.compiler + " " + build.flags + ", " + build.buildType +
         (build.releaseBuild ? ", release build" : ", not a release build") + '\n';
}

MachineIdentity machineIdentity() {
  MachineIdentity machine;
#ifdef _WIN32
  machine.os = "Windows";
#elif defined(__linux__)
  machine.os = "Linux";
#else
  machine.os = "unknown";
#endif
#if defined(__x86_64__)
  machine.architecture = "x86_64";
#elif defined(__aarch64__)
  machine.architecture = "aarch64";
#else
  machine.architecture = "unknown";
#endif
#if defined(__x86_64__) || defined(__i386__)
  machine.processor = cpuidBrand();
  machine.hypervisor = cpuidHypervisor();
#else
  machine.hypervisor = -1;
#endif
  if (machine.processor.empty()) machine.processor = cpuinfoModel();
  if (machine.processor.empty()) machine.processor = "unknown";
  machine.logicalProcessors = logicalProcessorCount();
  return machine;
}

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  char text[32] = "unknown";
  if (const std::tm* utc = std::gmtime(&now))
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", utc);
  return text;
}

#ifdef PENDROX_HAVE_JSON

bool recordsSupported() { return true; }

std::string recordJson(const RunRecord& record, const BuildIdentity& build,
                       const MachineIdentity& machine, const std::string& date) {
  using json = nlohmann::ordered_json;
  json runs = json::array();
  for (const RunTimes& run : record.runs)
    runs.push_back({{"wall_seconds", run.wallSeconds}, {"cpu_seconds", run.cpuSeconds}});
  const RunSummary& summary = record.summary;
  json document = {
      {"program", "pendrox-trace"},
      {"version", build.version},
      {"build",
       {{"commit", build.commit},
        {"compiler", build.compiler},
        {"flags", build.flags},
        {"build_type", build.buildType},
        {"release_build", build.releaseBuild}}},
      {"platform", {{"os", machine.os}, {"architecture", machine.architecture}}},
      {"processor",
       {{"model", machine.processor},
        {"logical_processors", machine.logicalProcessors},
        {"hypervisor", machine.hypervisor < 0 ? json(nullptr) : json(machine.hypervisor == 1)}}},
      {"date", date},
      {"instance", record.instance},
      {"reference", record.reference == nullptr ? json(nullptr) : json(record.reference)},
      {"runs", runs},
      {"median_wall_seconds", summary.medianWall},
      {"fastest_wall_seconds", summary.fastestWall},
      {"slowest_wall_seconds", summary.slowestWall},
      {"spread_percent", summary.wallSpreadPercent},
      {"cpu_spread_percent", summary.cpuSpreadPercent},
      {"verdict", record.steadiness.steady ? "steady" : "unsteady"},
      {"reasons", record.steadiness.reasons},
      {"pendrox_number", summary.medianNumber},
      {"pendrox_number_range", {summary.fastestNumber, summary.slowestNumber}},
      {"verified", record.verified},
      {"fingerprint",
       record.fingerprint.empty() ? json(nullptr) : json(std::stoll(record.fingerprint))},
  };
  return document.dump(2) + '\n';
}

#else

bool recordsSupported() { return false; }

std::string recordJson(const RunRecord&, const BuildIdentity&, const MachineIdentity&,
                       const std::string&) {
  return "";
}

#endif
