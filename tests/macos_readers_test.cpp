// The macOS readers through their table of calls, handed stand-ins that answer as macOS documents
// them: sysctlbyname(3) (0, or -1 with errno ENOENT for an unknown name, and ENOMEM for a value
// that does not fit, the size needed written back and as much of the value as fits copied, as
// XNU's sysctl_old_user does; strings with their NUL, integers as int32), dyld's
// _NSGetExecutablePath (-1 and the size needed when the buffer is too small) and host_statistics'
// HOST_CPU_LOAD_INFO (flavor 3, four natural_t counters in the order user, system, idle, nice).
// They run on every system.
#include "macos_readers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "machine_state.h"
#include "record_rules.h"
#include "run_summary.h"

namespace {

// A sysctl name and its value's bytes; or the error its every call fails with; or a size that the
// call without a buffer answers, smaller than the value (a value that grew since).
struct SysctlValue {
  std::string name;
  std::string bytes;
  int error = 0;
  std::size_t sizeBefore = 0;
};

SysctlValue text(const std::string& name, const std::string& value) { return {name, value + '\0'}; }

SysctlValue int32(const std::string& name, std::int32_t value) {
  std::string bytes(sizeof value, '\0');
  std::memcpy(&bytes[0], &value, sizeof value);
  return {name, bytes};
}

SysctlValue int64(const std::string& name, std::int64_t value) {
  std::string bytes(sizeof value, '\0');
  std::memcpy(&bytes[0], &value, sizeof value);
  return {name, bytes};
}

SysctlValue failing(const std::string& name, int error) { return {name, "", error}; }

SysctlValue grown(const std::string& name, const std::string& value, std::size_t sizeBefore) {
  return {name, value + '\0', 0, sizeBefore};
}

// The stand-ins' answers: plain functions, as the table takes, read what the case set here.
std::vector<SysctlValue> sysctlValues;
std::string executablePath;
int executablePathRefusals = 0;  // calls that answer -1 whatever the buffer's size
int executablePathCalls = 0;
std::uint32_t loadTicks[4] = {};  // user, system, idle, nice
int hostStatisticsResult = 0;
std::uint32_t hostStatisticsCount = 4;

int fakeSysctlByName(const char* name, void* oldValue, std::size_t* oldLength, void* newValue,
                     std::size_t newLength) {
  if (newValue != nullptr || newLength != 0) {
    errno = EPERM;
    return -1;
  }
  for (SysctlValue& value : sysctlValues) {
    if (value.name != name) continue;
    if (value.error != 0) {
      errno = value.error;
      return -1;
    }
    if (oldValue == nullptr) {
      *oldLength = value.sizeBefore != 0 ? value.sizeBefore : value.bytes.size();
      value.sizeBefore = 0;
      return 0;
    }
    const std::size_t room = *oldLength;
    std::memcpy(oldValue, value.bytes.data(), std::min(room, value.bytes.size()));
    *oldLength = value.bytes.size();
    if (room < value.bytes.size()) {
      errno = ENOMEM;
      return -1;
    }
    return 0;
  }
  errno = ENOENT;
  return -1;
}

int fakeExecutablePath(char* buffer, std::uint32_t* size) {
  executablePathCalls++;
  const auto needed = static_cast<std::uint32_t>(executablePath.size() + 1);
  if (executablePathCalls <= executablePathRefusals || *size < needed) {
    *size = needed;
    return -1;
  }
  std::memcpy(buffer, executablePath.c_str(), needed);
  return 0;
}

// HOST_CPU_LOAD_INFO is flavor 3, of 4 words (mach/host_info.h); KERN_INVALID_ARGUMENT (4) for
// another flavor or too little room, as the kernel answers.
int fakeHostStatistics(int flavor, std::int32_t* info, std::uint32_t* count) {
  if (flavor != 3 || *count < 4) return 4;
  if (hostStatisticsResult != 0) return hostStatisticsResult;
  std::memcpy(info, loadTicks, sizeof loadTicks);
  *count = hostStatisticsCount;
  return 0;
}

const MacosCalls kFakeCalls = {fakeSysctlByName, fakeExecutablePath, fakeHostStatistics};

// Each row: the answers of the stand-in, what the readers make of them, and the behaviour it
// follows, as Apple's sysctl(3) and sysctlbyname(3) (and XNU's sysctl_old_user) document it.
TEST(MacosReaders, BrandStringAndLogicalProcessorsComeFromSysctl) {
  const std::string intel = "Intel(R) Core(TM) i9-9880H CPU @ 2.30GHz";
  const struct {
    const char* documented;
    std::vector<SysctlValue> values;
    std::optional<std::string> model;
    std::optional<int> logicalProcessors;
  } cases[] = {
      {"0: a string value with its NUL, an int32 count (Apple silicon)",
       {text("machdep.cpu.brand_string", "Apple M2 Pro"), int32("hw.logicalcpu", 12)},
       "Apple M2 Pro",
       12},
      {"0: a string value with its NUL, an int32 count (Intel)",
       {text("machdep.cpu.brand_string", intel), int32("hw.logicalcpu", 16)},
       intel,
       16},
      {"ENOMEM, oldlenp too short: the size needed written back, asked again at it",
       {grown("machdep.cpu.brand_string", intel, 8)},
       intel,
       std::nullopt},
      {"0: an empty string, its NUL alone: no brand",
       {text("machdep.cpu.brand_string", "")},
       std::nullopt,
       std::nullopt},
      {"ENOENT: the names are unknown", {}, std::nullopt, std::nullopt},
      {"0: a count of 0, which no machine has",
       {int32("hw.logicalcpu", 0)},
       std::nullopt,
       std::nullopt},
      {"ENOMEM: an int64 does not fit an int32's 4 bytes, though 4 of its bytes are copied",
       {int64("hw.logicalcpu", 8)},
       std::nullopt,
       std::nullopt},
      {"EPERM: the names refused",
       {failing("machdep.cpu.brand_string", EPERM), failing("hw.logicalcpu", EPERM)},
       std::nullopt,
       std::nullopt},
  };
  for (const auto& c : cases) {
    sysctlValues = c.values;
    EXPECT_EQ(macosProcessorModel(kFakeCalls), c.model) << c.documented;
    EXPECT_EQ(macosLogicalProcessors(kFakeCalls), c.logicalProcessors) << c.documented;
  }
}

TEST(MacosReaders, HvVmmPresentTellsAHypervisor) {
  const struct {
    const char* documented;
    std::vector<SysctlValue> values;
    std::optional<bool> hypervisor;
  } cases[] = {
      {"kern.hv_vmm_present 1: a virtual machine", {int32("kern.hv_vmm_present", 1)}, true},
      {"kern.hv_vmm_present 0: the machine itself", {int32("kern.hv_vmm_present", 0)}, false},
      {"ENOENT: a system without the name", {}, std::nullopt},
      {"another value, which Apple does not document",
       {int32("kern.hv_vmm_present", 2)},
       std::nullopt},
      {"EPERM: refused", {failing("kern.hv_vmm_present", EPERM)}, std::nullopt},
  };
  for (const auto& c : cases) {
    sysctlValues = c.values;
    EXPECT_EQ(macosHypervisor(kFakeCalls), c.hypervisor) << c.documented;
  }
}

// Rosetta 2 names the emulator, and a record with an emulator does not count; nor does one that
// cannot tell whether Rosetta 2 translates it. Each row as Apple's "About the Rosetta translation
// environment" reads sysctl.proc_translated.
TEST(MacosReaders, ProcTranslatedNamesRosettaAndTheRecordDoesNotCount) {
  const std::string rosetta = "Rosetta 2 (x86_64 program on Apple silicon)";
  const std::string unknown =
      std::find_if(kCountRules.begin(), kCountRules.end(), [](const CountRule& rule) {
        return std::strcmp(rule.name, "emulator_unknown") == 0;
      })->text;
  const struct {
    const char* documented;
    std::vector<SysctlValue> values;
    std::optional<std::string> emulator;
    std::vector<std::string> countReasons;
  } cases[] = {
      {"1: the process runs translated",
       {int32("sysctl.proc_translated", 1)},
       rosetta,
       {"run under an emulator (" + rosetta + ")"}},
      {"0: the process runs natively", {int32("sysctl.proc_translated", 0)}, "", {}},
      {"ENOENT: native (an Intel Mac, a system before Rosetta 2)", {}, "", {}},
      {"EPERM, an error other than ENOENT: unknown",
       {failing("sysctl.proc_translated", EPERM)},
       std::nullopt,
       {unknown}},
      {"EINVAL, an error other than ENOENT: unknown",
       {failing("sysctl.proc_translated", EINVAL)},
       std::nullopt,
       {unknown}},
      {"another value, which Apple does not document: unknown",
       {int32("sysctl.proc_translated", 2)},
       std::nullopt,
       {unknown}},
  };
  for (const auto& c : cases) {
    sysctlValues = c.values;
    const std::optional<std::string> emulator = macosEmulator(kFakeCalls, "x86_64");
    EXPECT_EQ(emulator, c.emulator) << c.documented;
    EXPECT_EQ(countReasons({true, true, emulator.value_or(""), emulator.has_value()},
                           MachineState{}, {true, true, {}}),
              c.countReasons)
        << c.documented;
  }
}

TEST(MacosReaders, ExecutablePathIsAskedAgainAtTheSizeDyldNeeds) {
  const std::string deep = "/Users/anna/" + std::string(3000, 'd') + "/pendrox-trace";
  const std::string longestFirst = "/" + std::string(1022, 'p');  // 1024 bytes with its NUL
  const struct {
    const char* name;
    std::string path;
    int refusals;
    std::string read;
    int calls;
  } cases[] = {
      {"fits", "/Users/anna/pendrox-1.0.0-macos/pendrox-trace", 0,
       "/Users/anna/pendrox-1.0.0-macos/pendrox-trace", 1},
      {"fits exactly", longestFirst, 0, longestFirst, 1},
      {"one byte too long", longestFirst + "q", 0, longestFirst + "q", 2},
      {"too small, then retried", deep, 0, deep, 2},
      {"failing every time", deep, 5, "", 2},
      {"failing without asking for more", "/Users/anna/pendrox-trace", 5, "", 1},
  };
  for (const auto& c : cases) {
    executablePath = c.path;
    executablePathRefusals = c.refusals;
    executablePathCalls = 0;
    EXPECT_EQ(macosExecutablePath(kFakeCalls), c.read) << "case " << c.name;
    EXPECT_EQ(executablePathCalls, c.calls) << "case " << c.name;
  }
}

TEST(MacosReaders, CpuLoadTicksGiveBusyAndTotal) {
  const struct {
    const char* name;
    std::uint32_t ticks[4];  // user, system, idle, nice
    int result;
    std::uint32_t count;
    bool known;
    long long busy, total;
  } cases[] = {
      {"user, system and nice are busy", {700, 200, 9000, 100}, 0, 4, true, 1000, 10000},
      {"an idle machine", {0, 0, 5000, 0}, 0, 4, true, 0, 5000},
      {"counters above 2^31 (natural_t)",
       {4000000000u, 1, 4000000000u, 2},
       0,
       4,
       true,
       4000000003LL,
       8000000003LL},
      {"the call fails (KERN_FAILURE)", {1, 2, 3, 4}, 5, 4, false, 0, 0},
      {"fewer words than the flavor has", {1, 2, 3, 4}, 0, 3, false, 0, 0},
  };
  for (const auto& c : cases) {
    std::memcpy(loadTicks, c.ticks, sizeof loadTicks);
    hostStatisticsResult = c.result;
    hostStatisticsCount = c.count;
    long long busy = 0, total = 0;
    ASSERT_EQ(macosProcessorTimes(kFakeCalls, busy, total), c.known) << "case " << c.name;
    if (!c.known) continue;
    EXPECT_EQ(busy, c.busy) << "case " << c.name;
    EXPECT_EQ(total, c.total) << "case " << c.name;
  }
  hostStatisticsResult = 0;
  hostStatisticsCount = 4;
}

// Two readings a second apart give the busy share before the runs: 300 of 1000 ticks busy.
TEST(MacosReaders, TwoReadingsOfTheLoadTicksGiveTheBusyShare) {
  const std::uint32_t before[4] = {5000, 2000, 90000, 500};
  const std::uint32_t after[4] = {5200, 2080, 90700, 520};
  long long busyBefore = 0, totalBefore = 0, busyAfter = 0, totalAfter = 0;
  std::memcpy(loadTicks, before, sizeof loadTicks);
  ASSERT_TRUE(macosProcessorTimes(kFakeCalls, busyBefore, totalBefore));
  std::memcpy(loadTicks, after, sizeof loadTicks);
  ASSERT_TRUE(macosProcessorTimes(kFakeCalls, busyAfter, totalAfter));
  EXPECT_DOUBLE_EQ(busyPercentBetween(busyBefore, totalBefore, busyAfter, totalAfter), 30.0);
}

}  // namespace
