// The machine state's readers: Linux's (which take a root folder, on every system) against fake
// roots, folders that hold the files of /sys and /proc a machine would show, written in the formats
// the kernel documents (sysfs-class-power and sysfs-devices-system-cpu in
// Documentation/ABI/testing, cpufreq.rst, intel_pstate.rst and amd-pstate.rst in
// Documentation/admin-guide/pm, proc(5) for /proc/stat); the text of the state; and the readers of
// the machine that runs the tests.
#include "machine_state.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "linux_readers.h"
#include "machine_identity.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;

using Words = std::vector<std::string>;

// A fake root: a folder of its own (a TempFolder), removed at the end.
class FakeRoot : public TempFolder {
 public:
  std::string root() const { return path(); }

  // remove_all takes a single file or a whole folder with what it holds, and a name that is not
  // there is no error, so a layout can take away parts without asking whether they exist.
  void remove(const std::string& name) const { fs::remove_all(file(name)); }

  // Every regular file below the root, relative to it.
  std::vector<std::string> files() const {
    // Paths come back relative to the root so that they can go straight back into write(); folders
    // are left out, since only files hold content to restore.
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(path()))
      if (entry.is_regular_file()) found.push_back(fs::relative(entry.path(), path()).string());
    return found;
  }
};

// Relative, as every name given to write() here is, and ending in a slash so that "cpu0/..." or
// "cpufreq/boost" can be appended directly.
const std::string kCpu = "sys/devices/system/cpu/";

// A sysfs attribute: its value and a newline.
void attribute(const FakeRoot& fake, const std::string& file, const std::string& value) {
  // The newline is part of the format, so a reader that compared the raw text with "1" or "Mains"
  // would fail. Cases that need exact bytes, such as an empty file, call write() themselves.
  fake.write(file, value + "\n");
}

// cpuN/cpufreq of a CPU: its governor and driver, and its energy preference where the driver has
// one.
void cpufreqCpu(const FakeRoot& fake, int cpu, const std::string& governor,
                const std::string& driver, const std::string& preference = "") {
  const std::string folder = kCpu + "cpu" + std::to_string(cpu) + "/cpufreq/";
  attribute(fake, folder + "scaling_governor", governor);
  attribute(fake, folder + "scaling_driver", driver);
  // An empty preference leaves the file out instead of writing an empty one, as for a driver
  // without preferences; a file that is there but empty is a case of its own in stateCases().
  if (!preference.empty()) attribute(fake, folder + "energy_performance_preference", preference);
}

// One folder of /sys/class/power_supply. Only the type is written unasked: an attribute not passed
// in is a missing file, not an empty one, and the cases rely on that difference.
void supply(const FakeRoot& fake, const std::string& name, const std::string& type,
            const std::vector<std::pair<std::string, std::string>>& attributes) {
  const std::string folder = "sys/class/power_supply/" + name + "/";
  attribute(fake, folder + "type", type);
  for (const auto& entry : attributes) attribute(fake, folder + entry.first, entry.second);
}

// The cpu line of /proc/stat with the given steal column; busy 170 ticks of 1220 otherwise.
std::string statText(long long steal) {
  // Steal is the eighth number of the first line. The cpu0 line repeats the other numbers with a
  // steal of 0, so a reader that took that line instead of the sum would show up as a wrong count.
  return "cpu  100 20 30 1000 50 5 5 " + std::to_string(steal) +
         " 40 0\ncpu0 100 20 30 1000 50 5 5 0 40 0\nintr 12345\n";
}

// A thermal_throttle folder of a CPU with its place (package, core) and counts.
void throttle(const FakeRoot& fake, int cpu, int package, int core, long long coreCount,
              long long packageCount) {
  // Writes one CPU's view only. The caller has to give siblings of a core the same core count and
  // CPUs of a package the same package count, or different ones on purpose. Calling it again for
  // the same CPU overwrites the files, which is how a test lets counts grow.
  const std::string folder = kCpu + "cpu" + std::to_string(cpu) + "/";
  attribute(fake, folder + "topology/physical_package_id", std::to_string(package));
  attribute(fake, folder + "topology/core_id", std::to_string(core));
  attribute(fake, folder + "thermal_throttle/core_throttle_count", std::to_string(coreCount));
  attribute(fake, folder + "thermal_throttle/package_throttle_count", std::to_string(packageCount));
}

// A laptop with an AC adapter and a battery, under acpi-cpufreq with schedutil on two CPUs and
// boost on: the layouts below change one part of it.
void laptop(const FakeRoot& fake, const std::string& acOnline, const std::string& batteryStatus) {
  supply(fake, "AC", "Mains", {{"online", acOnline}});
  supply(fake, "BAT0", "Battery", {{"status", batteryStatus}, {"present", "1"}});
  cpufreqCpu(fake, 0, "schedutil", "acpi-cpufreq");
  cpufreqCpu(fake, 1, "schedutil", "acpi-cpufreq");
  attribute(fake, kCpu + "cpufreq/boost", "1");
}

// USER_HZ, the ticks of a second in /proc/stat: 100 on every architecture the project builds for
// (x86_64, aarch64).
constexpr long long kUserHz = 100;

// One call reads both counters, and each is unknown on its own: the throttle tests have no
// proc/stat and still get their throttle count, while the steal tests have no thermal_throttle
// folders.
RunCounters countersBelow(const FakeRoot& fake) { return linuxRunCounters(fake.root(), kUserHz); }

// A layout and what linuxMachineState must make of it. Unknown is an empty string for the power
// source and the driver, an empty list for governors and preferences, and -1 for boost.
struct StateCase {
  const char* name;
  std::function<void(const FakeRoot&)> build;
  std::string powerSource;
  Words governors;
  std::string driver;
  Words preferences;
  // 1 is on, 0 is off and -1 unknown. It follows cpufreq/boost directly but is the reverse of
  // intel_pstate/no_turbo, where 0 means on.
  int boost;
  // Not read from a file: it is what powerSaving() concludes from the governors, the driver and
  // the preferences together.
  bool powerSaving;
};

const std::vector<StateCase>& stateCases() {
  // The power cases fix an order of precedence. A discharging battery means battery even with the
  // adapter online; otherwise an online supply means mains; otherwise a battery that is there
  // means battery. Batteries of other devices and empty bays do not count, and with nothing left
  // to judge by the source stays unknown.
  static const std::vector<StateCase> cases = {
      {"laptop on battery: discharging, AC offline",
       [](const FakeRoot& f) { laptop(f, "0", "Discharging"); },
       "battery",
       {"schedutil"},
       "acpi-cpufreq",
       {},
       1,
       false},
      {"the same laptop plugged in, charging",
       [](const FakeRoot& f) { laptop(f, "1", "Charging"); },
       "mains",
       {"schedutil"},
       "acpi-cpufreq",
       {},
       1,
       false},
      {"the same laptop plugged in, battery full",
       [](const FakeRoot& f) { laptop(f, "1", "Full"); },
       "mains",
       {"schedutil"},
       "acpi-cpufreq",
       {},
       1,
       false},
      {"plugged in but drawing on the battery",
       [](const FakeRoot& f) { laptop(f, "1", "Discharging"); },
       "battery",
       {"schedutil"},
       "acpi-cpufreq",
       {},
       1,
       false},
      {"AC offline, battery not charging",
       [](const FakeRoot& f) { laptop(f, "0", "Not charging"); },
       "battery",
       {"schedutil"},
       "acpi-cpufreq",
       {},
       1,
       false},
      {"battery full, no adapter listed",
       [](const FakeRoot& f) {
         // With no adapter listed, a full battery is the only supply known, so the answer is
         // battery although it is not discharging.
         supply(f, "BAT1", "Battery", {{"status", "Full"}});
       },
       "battery",
       {},
       "",
       {},
       -1,
       false},
      {"battery removed from its bay, AC online",
       [](const FakeRoot& f) {
         supply(f, "AC", "Mains", {{"online", "1"}});
         // present 0 marks an empty bay, so neither this supply nor its status may weigh against
         // the adapter.
         supply(f, "BAT0", "Battery", {{"present", "0"}, {"status", "Unknown"}});
       },
       "mains",
       {},
       "",
       {},
       -1,
       false},
      {"powered over USB-C, battery not charging",
       [](const FakeRoot& f) {
         // For USB supplies sysfs uses 2 for online with a programmable voltage, so a reader that
         // took only 1 as online would miss this charger.
         supply(f, "ucsi-source-psy-USBC000:001", "USB", {{"online", "2"}});
         // The same status gives battery in the case with the adapter offline; here the USB supply
         // that is online decides.
         supply(f, "BAT0", "Battery", {{"status", "Not charging"}});
       },
       "mains",
       {},
       "",
       {},
       -1,
       false},
      {"desktop with performance and a wireless mouse's discharging battery",
       [](const FakeRoot& f) {
         // Scope Device says that the battery feeds a peripheral. Without that check this desktop
         // would be reported as running on battery, and the user told to plug it in.
         supply(f, "hidpp_battery_0", "Battery", {{"status", "Discharging"}, {"scope", "Device"}});
         // Four CPUs with one governor must still give a single entry in the list.
         for (int cpu = 0; cpu < 4; cpu++) cpufreqCpu(f, cpu, "performance", "acpi-cpufreq");
         attribute(f, kCpu + "cpufreq/boost", "1");
       },
       "",
       {"performance"},
       "acpi-cpufreq",
       {},
       1,
       false},
      {"laptop with powersave and the power preference under intel_pstate",
       [](const FakeRoot& f) {
         supply(f, "AC", "Mains", {{"online", "1"}});
         supply(f, "BAT0", "Battery", {{"status", "Full"}});
         // Under intel_pstate in active mode powersave is a dynamic policy, so the governor alone
         // proves nothing; it is the power preference that makes this state a saving one. The next
         // case differs in the preference and expects false.
         cpufreqCpu(f, 0, "powersave", "intel_pstate", "power");
         cpufreqCpu(f, 1, "powersave", "intel_pstate", "power");
         // The value is inverted: turbo is not disabled, so boost is expected to be 1.
         attribute(f, kCpu + "intel_pstate/no_turbo", "0");
       },
       "mains",
       {"powersave"},
       "intel_pstate",
       {"power"},
       1,
       true},
      {"powersave under intel_pstate with balance_performance: dynamic, not saving",
       [](const FakeRoot& f) {
         // No boost file of either kind is written here, hence the -1, and no power supply, hence
         // the empty source.
         cpufreqCpu(f, 0, "powersave", "intel_pstate", "balance_performance");
         cpufreqCpu(f, 1, "powersave", "intel_pstate", "balance_performance");
       },
       "",
       {"powersave"},
       "intel_pstate",
       {"balance_performance"},
       -1,
       false},
      {"powersave under amd-pstate-epp with balance_power: dynamic, not saving",
       [](const FakeRoot& f) { cpufreqCpu(f, 0, "powersave", "amd-pstate-epp", "balance_power"); },
       "",
       {"powersave"},
       "amd-pstate-epp",
       {"balance_power"},
       -1,
       false},
      {"powersave under acpi-cpufreq holds the lowest frequency",
       [](const FakeRoot& f) { cpufreqCpu(f, 0, "powersave", "acpi-cpufreq"); },
       "",
       {"powersave"},
       "acpi-cpufreq",
       {},
       -1,
       true},
      {"powersave under intel_cpufreq (intel_pstate passive) holds the lowest frequency",
       [](const FakeRoot& f) { cpufreqCpu(f, 0, "powersave", "intel_cpufreq"); },
       "",
       {"powersave"},
       "intel_cpufreq",
       {},
       -1,
       true},
      {"governors that differ between CPUs, listed once each and sorted",
       [](const FakeRoot& f) {
         // The governors are merged over the CPUs: performance, powersave, performance becomes two
         // sorted entries. One CPU held at its lowest frequency is enough for powerSaving to be
         // true. CPU 10 also needs the reader to accept folder names with two digits.
         cpufreqCpu(f, 0, "performance", "acpi-cpufreq");
         cpufreqCpu(f, 1, "powersave", "acpi-cpufreq");
         cpufreqCpu(f, 10, "performance", "acpi-cpufreq");
       },
       "",
       {"performance", "powersave"},
       "acpi-cpufreq",
       {},
       -1,
       true},
      {"only the policy folders",
       [](const FakeRoot& f) {
         // No cpuN/cpufreq folder exists in this layout, so the governor and driver can only come
         // from cpufreq/policy0.
         attribute(f, kCpu + "cpufreq/policy0/scaling_governor", "ondemand");
         attribute(f, kCpu + "cpufreq/policy0/scaling_driver", "cppc_cpufreq");
       },
       "",
       {"ondemand"},
       "cppc_cpufreq",
       {},
       -1,
       false},
      {"boost off: cpufreq/boost 0",
       [](const FakeRoot& f) {
         cpufreqCpu(f, 0, "schedutil", "acpi-cpufreq");
         attribute(f, kCpu + "cpufreq/boost", "0");
       },
       "",
       {"schedutil"},
       "acpi-cpufreq",
       {},
       0,
       false},
      {"boost off: intel_pstate/no_turbo 1",
       [](const FakeRoot& f) {
         cpufreqCpu(f, 0, "performance", "intel_pstate", "performance");
         // The reverse of the boost file: 1 disables turbo, so boost is expected to be 0.
         attribute(f, kCpu + "intel_pstate/no_turbo", "1");
       },
       "",
       {"performance"},
       "intel_pstate",
       {"performance"},
       0,
       false},
      {"a VM: no cpufreq, no power supply",
       [](const FakeRoot& f) {
         // Makes a cpu0 folder without cpufreq, so that the reader finds a CPU but no frequency
         // policy for it.
         attribute(f, kCpu + "cpu0/topology/physical_package_id", "0");
         // Creates the power_supply folder with no supply in it. The reader must not take this
         // plain file for a supply.
         f.write("sys/class/power_supply/.keep", "");
         f.write("proc/stat", statText(7));
       },
       "",
       {},
       "",
       {},
       -1,
       false},
      {"malformed files",
       [](const FakeRoot& f) {
         // The space makes the type an unknown one, so the discharging status beside it must not
         // lead to battery.
         supply(f, "BAT0", "Bat tery", {{"status", "Discharging"}});
         supply(f, "AC", "Mains", {{"online", "yes"}});
         // A full battery alone would give battery, as in the case without an adapter. Here the
         // adapter's online value cannot be read, so mains cannot be ruled out and the source
         // stays unknown.
         supply(f, "BAT1", "Battery", {{"status", "Full"}});
         // The escape ends before the o, which is no hexadecimal digit, so a single control
         // character sits inside the word. The value has to be dropped whole, not shortened or
         // cleaned up.
         f.write(kCpu + "cpu0/cpufreq/scaling_governor", "perf\x01ormance\n");
         f.write(kCpu + "cpu0/cpufreq/scaling_driver", "acpi cpufreq\n");
         // Only lower-case letters, so it is the length that must rule this value out.
         f.write(kCpu + "cpu0/cpufreq/energy_performance_preference", std::string(5000, 'p'));
         // Neither boost file holds a 0 or a 1, so no fallback from one to the other can give an
         // answer.
         attribute(f, kCpu + "cpufreq/boost", "2");
         attribute(f, kCpu + "intel_pstate/no_turbo", "-1");
       },
       "",
       {},
       "",
       {},
       -1,
       false},
      {"empty files",
       [](const FakeRoot& f) {
         // Written without attribute(), so each file has no bytes at all, not even a newline. A
         // file that opens but is empty must count as unknown, like a missing one.
         for (const char* file :
              {"sys/class/power_supply/BAT0/type", "sys/class/power_supply/BAT0/status",
               "sys/class/power_supply/AC/type", "sys/class/power_supply/AC/online",
               "sys/devices/system/cpu/cpu0/cpufreq/scaling_governor",
               "sys/devices/system/cpu/cpu0/cpufreq/scaling_driver",
               "sys/devices/system/cpu/cpu0/cpufreq/energy_performance_preference",
               "sys/devices/system/cpu/cpufreq/boost",
               "sys/devices/system/cpu/intel_pstate/no_turbo"})
           f.write(file, "");
       },
       "",
       {},
       "",
       {},
       -1,
       false},
      {"a root that does not exist",
       [](const FakeRoot& f) { f.remove(""); },
       "",
       {},
       "",
       {},
       -1,
       false},
  };
  return cases;
}

TEST(MachineState, ReadsTheStateOfEachFakeMachine) {
  for (const StateCase& c : stateCases()) {
    SCOPED_TRACE(c.name);
    // A new root for each case, so no file of an earlier layout can leak into the next.
    const FakeRoot fake;
    c.build(fake);
    const MachineState state = linuxMachineState(fake.root());
    EXPECT_EQ(state.powerSource, c.powerSource);
    EXPECT_EQ(state.governors, c.governors);
    EXPECT_EQ(state.scalingDriver, c.driver);
    EXPECT_EQ(state.energyPreferences, c.preferences);
    EXPECT_EQ(state.boost, c.boost);
    // Reading the state does not measure load, which takes two readings some time apart; the field
    // stays unknown until measureBusyPercent's result is put there.
    EXPECT_EQ(state.busyPercentBeforeRuns, -1);
    EXPECT_EQ(state.powerPlan, "");
    EXPECT_EQ(powerSaving(state), c.powerSaving);
  }
}

TEST(MachineState, ThrottleEventsCountEachCoreAndPackageOnce) {
  // One package of two cores with two SMT siblings each (cpu0 and cpu2 on core 0, cpu1 and cpu3 on
  // core 1): every sibling shows its core's count, every CPU the package's.
  const FakeRoot fake;
  // Rewrites all four CPUs at once so that siblings agree. After the CPU number come the package
  // and then the core, so cpu2 is package 0, core 0.
  const auto counts = [&](long long core0, long long core1, long long package) {
    throttle(fake, 0, 0, 0, core0, package);
    throttle(fake, 1, 0, 1, core1, package);
    throttle(fake, 2, 0, 0, core0, package);
    throttle(fake, 3, 0, 1, core1, package);
  };
  counts(5, 2, 7);
  const RunCounters before = countersBelow(fake);
  // Adding up every file would give 2 * 5 + 2 * 2 + 4 * 7 = 42; counting each core and the package
  // once gives 14.
  EXPECT_EQ(before.throttleEvents, 5 + 2 + 7);
  counts(8, 2, 10);  // core 0 throttled three times during the run, the package three times
  const RunCounters after = countersBelow(fake);
  EXPECT_EQ(after.throttleEvents, 8 + 2 + 10);
  // 20 - 14 = 6: one hot spell adds to both the core's and the package's count, and the difference
  // keeps both.
  EXPECT_EQ(throttleEventsBetween(before, after), 6);
  // No change is a known 0, which must stay distinct from the -1 for unknown.
  EXPECT_EQ(throttleEventsBetween(after, after), 0);
}

// The siblings are read one after another, so a count that grew meanwhile shows its new value in
// the later ones: each core and package counts with the largest of its repeats, wherever it is.
TEST(MachineState, ThrottleEventsTakeTheLargestRepeatOfACount) {
  const FakeRoot fake;
  throttle(fake, 0, 0, 0, 9, 12);  // read after the core and the package throttled again
  throttle(fake, 1, 0, 1, 2, 11);
  throttle(fake, 2, 0, 0, 8, 11);
  throttle(fake, 3, 0, 1, 3, 11);  // core 1 throttled again before its last sibling was read
  // Core 0 has 9 and 8, core 1 has 2 and 3, the package 12 and three times 11, so the result is
  // 24. Taking the first sibling would lose core 1's last event, taking the last would lose core
  // 0's and the package's.
  EXPECT_EQ(countersBelow(fake).throttleEvents, 9 + 3 + 12);
}

TEST(MachineState, ThrottleEventsOfTwoPackagesAndOfCpusOfUnknownPlace) {
  const FakeRoot fake;
  throttle(fake, 0, 0, 0, 1, 10);
  throttle(fake, 1, 1, 0, 2, 20);  // core 0 of another package: another core
  // A core is identified by package and core number together. By core number alone, the counts 1
  // and 2 would merge into 2 and the sum would be 32 instead of 33.
  EXPECT_EQ(countersBelow(fake).throttleEvents, 1 + 2 + 10 + 20);
  // Without topology each CPU counts on its own.
  fake.remove(kCpu + "cpu0/topology");
  fake.remove(kCpu + "cpu1/topology");
  // CPUs of unknown place must not share one place: merged, only the larger counts 2 and 20 would
  // remain, 22 instead of 33.
  EXPECT_EQ(countersBelow(fake).throttleEvents, 1 + 2 + 10 + 20);
  // A CPU without thermal_throttle (offline, or no such sensor) adds nothing.
  attribute(fake, kCpu + "cpu2/topology/physical_package_id", "0");
  // cpu2 now has a topology but no throttle folder, and that is not an error. A folder that is
  // there with a bad or absent count is one, as the next test shows.
  EXPECT_EQ(countersBelow(fake).throttleEvents, 1 + 2 + 10 + 20);
}

// One bad count makes the whole sum unknown. A partial sum would look like a real one, and a count
// that dropped out or came back between two readings would distort the difference.
TEST(MachineState, ThrottleEventsUnknown) {
  const struct {
    const char* name;
    std::function<void(const FakeRoot&)> damage;
  } cases[] = {
      {"no thermal_throttle anywhere (a VM, an AMD processor)",
       [](const FakeRoot& f) {
         // Both folders have to go: with only one removed, that CPU would add nothing and the
         // other's counts would still be summed.
         f.remove(kCpu + "cpu0/thermal_throttle");
         f.remove(kCpu + "cpu1/thermal_throttle");
       }},
      {"a count that is not a number",
       [](const FakeRoot& f) {
         attribute(f, kCpu + "cpu1/thermal_throttle/core_throttle_count", "x");
       }},
      {"an empty count",
       [](const FakeRoot& f) {
         // cpu1 still shows the same package's count, but a readable repeat does not make up for
         // the empty one.
         f.write(kCpu + "cpu0/thermal_throttle/package_throttle_count", "");
       }},
      {"a missing count",
       [](const FakeRoot& f) { f.remove(kCpu + "cpu0/thermal_throttle/core_throttle_count"); }},
      {"a negative count",
       [](const FakeRoot& f) {
         attribute(f, kCpu + "cpu0/thermal_throttle/core_throttle_count", "-3");
       }},
      {"a count too large to add",
       [](const FakeRoot& f) {
         // Each count and even their sum still fit a long long, whose limit is about 9.2 * 10^18,
         // so the reader has to give up before the type itself overflows.
         attribute(f, kCpu + "cpu0/thermal_throttle/core_throttle_count", "999999999999999999");
         attribute(f, kCpu + "cpu1/thermal_throttle/core_throttle_count", "999999999999999999");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FakeRoot fake;
    throttle(fake, 0, 0, 0, 1, 1);
    throttle(fake, 1, 0, 1, 1, 1);
    // Proves that the root is readable before the damage: core counts 1 and 1 and one package
    // count make 3. A -1 afterwards then comes from the damage alone.
    ASSERT_EQ(countersBelow(fake).throttleEvents, 3);
    c.damage(fake);
    EXPECT_EQ(countersBelow(fake).throttleEvents, -1);
  }
}

TEST(MachineState, StealGrowsDuringARun) {
  const FakeRoot fake;
  fake.write("proc/stat", statText(100));
  const RunCounters before = countersBelow(fake);
  EXPECT_EQ(before.stealTicks, 100);
  fake.write("proc/stat", statText(350));
  const RunCounters after = countersBelow(fake);
  EXPECT_EQ(after.stealTicks, 350);
  // 350 - 100 = 250 ticks at 100 ticks a second are 2.5 seconds.
  EXPECT_DOUBLE_EQ(stealSecondsBetween(before, after), 2.5);
  EXPECT_DOUBLE_EQ(stealSecondsBetween(after, after), 0);
  // A counter that went back gives unknown, not a negative time.
  EXPECT_EQ(stealSecondsBetween(after, before), -1);
  // A default RunCounters holds -1 in both counts. Subtracting without a check would turn that
  // into 351 ticks of steal.
  EXPECT_EQ(stealSecondsBetween(RunCounters{}, after), -1);
  EXPECT_EQ(stealSecondsBetween(before, RunCounters{}), -1);
}

TEST(MachineState, ThrottleAndStealDifferencesWithUnknowns) {
  const RunCounters unknown{};
  EXPECT_EQ(unknown.throttleEvents, -1);
  EXPECT_EQ(unknown.stealTicks, -1);
  // The first value in the braces is throttleEvents. A plain 4 - (-1) would give 5, which looks
  // just like the real difference in the last line of this test.
  EXPECT_EQ(throttleEventsBetween(unknown, {4, 0}), -1);
  EXPECT_EQ(throttleEventsBetween({4, 0}, unknown), -1);
  EXPECT_EQ(throttleEventsBetween({4, 0}, {3, 0}), -1);
  EXPECT_EQ(throttleEventsBetween({4, 0}, {9, 0}), 5);
}

TEST(MachineState, ProcessorTimesAndStealFromProcStat) {
  // Busy is everything except idle and iowait, and guest is not added again: 100 + 20 + 30 + 5 + 5
  // + 10 = 170, and with 1000 + 50 the total is 1220. Without the steal column both drop by 10,
  // and with four columns they are 150 and 1150.
  const struct {
    const char* name;
    std::string text;
    // What linuxProcessorTimes must return; busy and total are compared only when it is true.
    bool known;
    // Steal is judged separately: a line of four or seven columns gives valid times but a steal of
    // -1, unknown rather than 0.
    long long busy, total, steal;
  } cases[] = {
      // user 100 nice 20 system 30 idle 1000 iowait 50 irq 5 softirq 5 steal 10; guest 40 is in
      // user already.
      {"ten columns", "cpu  100 20 30 1000 50 5 5 10 40 0\n", true, 170, 1220, 10},
      {"no newline", "cpu  100 20 30 1000 50 5 5 10 40 0", true, 170, 1220, 10},
      {"eight columns (before guest)", "cpu  100 20 30 1000 50 5 5 10\n", true, 170, 1220, 10},
      {"seven columns (before steal)", "cpu  100 20 30 1000 50 5 5\n", true, 160, 1210, -1},
      {"four columns (before iowait)", "cpu  100 20 30 1000\n", true, 150, 1150, -1},
      {"three columns", "cpu  100 20 30\n", false, 0, 0, -1},
      {"empty", "", false, 0, 0, -1},
      {"a CPU's line first", "cpu0 100 20 30 1000 50 5 5 10 40 0\n", false, 0, 0, -1},
      {"a word among the numbers", "cpu  100 20 thirty 1000 50 5 5 10 40 0\n", false, 0, 0, -1},
      {"a negative number", "cpu  100 20 30 1000 50 5 5 -10 40 0\n", false, 0, 0, -1},
      {"a number of 25 digits", "cpu  1000000000000000000000000 20 30 1000 50 5 5 10\n", false, 0,
       0, -1},
      {"a tab", "cpu\t100 20 30 1000 50 5 5 10 40 0\n", false, 0, 0, -1},
      {"a first line longer than 4 KiB", "cpu  " + std::string(5000, '1') + "\n", false, 0, 0, -1},
      {"binary", std::string("cpu  1\0 2 3 4 5 6 7 8\n", 22), false, 0, 0, -1},
  };
  // The binary case passes its length of 22 to the string, since without it the text would end at
  // the NUL and test a short line instead.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FakeRoot fake;
    fake.write("proc/stat", c.text);
    // -5 is no possible time, so a reader that returned true without filling both values would be
    // caught.
    long long busy = -5, total = -5;
    EXPECT_EQ(linuxProcessorTimes(fake.root(), busy, total), c.known);
    if (c.known) {
      EXPECT_EQ(busy, c.busy);
      EXPECT_EQ(total, c.total);
    }
    // The same text goes through the second reader, which has to reject the same damaged lines.
    EXPECT_EQ(countersBelow(fake).stealTicks, c.steal);
  }
}

TEST(MachineState, BusyPercentBetweenTwoReadings) {
  const struct {
    long long busyBefore, totalBefore, busyAfter, totalAfter;
    // The growth of busy over the growth of total: from 1000 to 1010 and from 5000 to 5200 is 10
    // of 200, or 5. An unknown reading, a total that stands still or a busy time that goes back
    // gives -1.
    double percent;
  } cases[] = {
      {0, 0, 50, 100, 50},
      {1000, 5000, 1010, 5200, 5},
      {1000, 5000, 1000, 5400, 0},
      {1000, 5000, 1200, 5200, 100},
      {1000, 5000, 1300, 5200, 100},  // iowait went down: the share
                                      // is held at 100
      {1000, 5000, 1100, 5000, -1},   // no time passed
      {1000, 5000, 900, 5200, -1},    // busy time went back
      {-1, 5000, 1000, 5200, -1},
      {1000, -1, 1000, 5200, -1},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(busyPercentBetween(c.busyBefore, c.totalBefore, c.busyAfter, c.totalAfter),
                     c.percent)
        << c.busyBefore << " " << c.totalBefore << " " << c.busyAfter << " " << c.totalAfter;
}

// Processor times that cannot be read, or that do not move, give no busy share; it returns at once
// when the first reading fails.
TEST(MachineState, MeasureBusyPercentOfAStillMachineIsUnknown) {
  // Starts without proc/stat, so the first reading fails; the file is added further down.
  const FakeRoot fake;
  // Reads the file anew at each call, so a test can change the times between two readings.
  const auto timesBelow = [&fake](long long& busy, long long& total) {
    return linuxProcessorTimes(fake.root(), busy, total);
  };
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(measureBusyPercent(timesBelow, 5), -1);
  // The measurement was asked to last 5 seconds, so finishing within 4 shows that it did not wait
  // after the failed first reading.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  fake.write("proc/stat", statText(0));
  // The file does not change between the two readings, so the total grows by 0 and there is
  // nothing to divide by: unknown, not 0 percent.
  EXPECT_EQ(measureBusyPercent(timesBelow, 0.01), -1);
  fake.write("proc/stat", "cpu  100 0 0 100\n");
  // Counts the calls of the reader below. The test is on the old value, so it is the second call
  // that rewrites the file before reading it: busy goes from 100 to 200 and total from 200 to 400,
  // which is 50 percent.
  int readings = 0;
  EXPECT_DOUBLE_EQ(measureBusyPercent(
                       [&](long long& busy, long long& total) {
                         // 100 of 200 more ticks busy by the second reading.
                         if (readings++ == 1) fake.write("proc/stat", "cpu  200 0 0 200\n");
                         return timesBelow(busy, total);
                       },
                       0),
                   50.0);
}

// Leaves powerPlan and powerPlanSaving at their defaults, so it suits states described by
// governors; the two states with a power plan are filled by hand in the test below.
MachineState stateWith(const std::string& power, const Words& governors, const std::string& driver,
                       const Words& preferences, int boost, double busy) {
  MachineState state;
  state.powerSource = power;
  state.governors = governors;
  state.scalingDriver = driver;
  state.energyPreferences = preferences;
  state.boost = boost;
  state.busyPercentBeforeRuns = busy;
  return state;
}

// Compares the whole text, so a missing or extra line of advice fails too. The first line states
// what is known; each condition worth acting on adds an indented line below it. Apart from the
// case with nothing known, the expected wording is the same on every system the tests run on.
TEST(MachineState, LinesSayTheStateAndWhatToDo) {
  MachineState powerSaver;
  powerSaver.powerSource = "battery";
  // The plan's name comes in the system's language, so the advice has to rest on powerPlanSaving
  // and not on the name.
  powerSaver.powerPlan = "Energiesparmodus";
  powerSaver.powerPlanSaving = true;
  MachineState balanced;
  balanced.powerSource = "mains";
  balanced.powerPlan = "Balanced";
  // Shares are printed as whole percents, rounded to the nearest: 3.4 becomes 3, and 42.6 in a
  // case below becomes 43. The warning starts above 10, so exactly 10 gives none.
  balanced.busyPercentBeforeRuns = 3.4;
  const struct {
    const char* name;
    MachineState state;
    std::string lines;
  } cases[] = {
      {"all unknown, the frequency policy by its platform's name", MachineState{},
       "machine: power unknown, " + frequencyPolicyName() +
           " unknown, boost unknown, processor busy share before the runs unknown\n"},
      {"a quiet desktop", stateWith("mains", {"performance"}, "acpi-cpufreq", {}, 1, 3.4),
       "machine: power mains, governor performance (acpi-cpufreq), boost on, processor 3% busy "
       "before the runs\n"},
      {"exactly 10 % busy is not warned of", stateWith("mains", {"schedutil"}, "", {}, 1, 10),
       "machine: power mains, governor schedutil, boost on, processor 10% busy before the runs\n"},
      {"every condition",
       stateWith("battery", {"performance", "powersave"}, "acpi-cpufreq", {}, 0, 42.6),
       "machine: power battery, governors performance, powersave (acpi-cpufreq), boost off, "
       "processor 43% busy before the runs\n"
       "  on battery: plug the machine in\n"
       "  power saving: choose the performance governor\n"
       "  boost off: turn boost on\n"
       "  other programs busy before the runs: close the busy programs\n"},
      {"the power preference under intel_pstate",
       stateWith("mains", {"powersave"}, "intel_pstate", {"balance_power", "power"}, 1, 0),
       "machine: power mains, governor powersave (intel_pstate; energy preference balance_power, "
       "power), boost on, processor 0% busy before the runs\n"
       "  power saving: choose the performance governor\n"},
      {"powersave under intel_pstate with balance_performance",
       stateWith("mains", {"powersave"}, "intel_pstate", {"balance_performance"}, 1, 0),
       "machine: power mains, governor powersave (intel_pstate; energy preference "
       "balance_performance), boost on, processor 0% busy before the runs\n"},
      {"Windows' Power saver plan, named in German", powerSaver,
       "machine: power battery, power plan Energiesparmodus, boost unknown, processor busy share "
       "before the runs unknown\n"
       "  on battery: plug the machine in\n"
       "  power saving: choose the High performance or Balanced power plan\n"},
      {"Windows' Balanced plan", balanced,
       "machine: power mains, power plan Balanced, boost unknown, processor 3% busy before the "
       "runs\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(machineStateLines(c.state), c.lines) << c.name;
}

TEST(MachineState, PowerSavingNeedsTheDriverToJudgePowersave) {
  // The governor's name means different things under different drivers, so with the driver unknown
  // no saving is claimed.
  EXPECT_FALSE(powerSaving(stateWith("", {"powersave"}, "", {}, -1, -1)));
  // amd-pstate and amd-pstate-epp have to be told apart by the full name: under the first
  // powersave itself is saving, under the second the energy preference decides.
  EXPECT_TRUE(powerSaving(stateWith("", {"powersave"}, "amd-pstate", {}, -1, -1)));
  EXPECT_FALSE(powerSaving(stateWith("", {"powersave"}, "amd-pstate-epp", {"default"}, -1, -1)));
  EXPECT_FALSE(powerSaving(stateWith("", {"performance"}, "acpi-cpufreq", {}, -1, -1)));
  EXPECT_FALSE(powerSaving(MachineState{}));
}

// Every value a reader can give: one of its known values or unknown.
void expectKnownOrUnknown(const MachineState& state, const RunCounters& counters) {
  // The shape a value read from a file may have: 1 to 64 letters, digits, underscores, hyphens or
  // dots. Spaces, control characters and overlong text must have been turned into unknown before
  // this point.
  const auto isWord = [](const std::string& word) {
    if (word.empty() || word.size() > 64) return false;
    // The cast matters for garbage bytes: isalnum is undefined for a negative char.
    for (const char c : word)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.')
        return false;
    return true;
  };
  const auto expectWords = [&](const Words& words) {
    for (size_t i = 0; i < words.size(); i++) {
      EXPECT_TRUE(isWord(words[i])) << words[i];
      // Strictly less than the next one checks two rules at once, the sorted order and the absence
      // of duplicates.
      if (i > 0) {
        EXPECT_LT(words[i - 1], words[i]);
      }
    }
  };
  EXPECT_TRUE(state.powerSource.empty() || state.powerSource == "mains" ||
              state.powerSource == "battery")
      << state.powerSource;
  expectWords(state.governors);
  expectWords(state.energyPreferences);
  // An unknown driver is an empty string and so is allowed apart; an unknown governor is an empty
  // list, and an empty word inside that list is an error.
  EXPECT_TRUE(state.scalingDriver.empty() || isWord(state.scalingDriver)) << state.scalingDriver;
  EXPECT_TRUE(state.boost >= -1 && state.boost <= 1) << state.boost;
  EXPECT_GE(counters.throttleEvents, -1);
  EXPECT_GE(counters.stealTicks, -1);
  const std::string lines = machineStateLines(state);
  // rfind from position 0 looks at the start only, so this checks the prefix.
  EXPECT_EQ(lines.rfind("machine: ", 0), 0u) << lines;
  // Printable ASCII and newlines only, so that no byte of a damaged file reaches the text shown to
  // the user.
  for (const char c : lines) EXPECT_TRUE(c == '\n' || (c >= ' ' && c <= '~')) << lines;
}

void expectBusyWithinTotal(bool known, long long busy, long long total) {
  // After a failed reading the two numbers mean nothing, so nothing is checked.
  if (!known) return;
  EXPECT_GE(busy, 0);
  EXPECT_LE(busy, total);
}

// Garbage of the kinds a damaged or unexpected file could hold.
std::string garbage(std::mt19937& random) {
  // A number from 0 to n - 1. The standard fixes mt19937's output, so modulo gives the same
  // sequence with every library, which uniform_int_distribution does not promise.
  const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::string text;
  switch (below(8)) {
    case 0:
      break;  // empty
    case 1:
      // Up to 63 bytes of any value, NUL included, and sometimes none at all.
      for (int i = below(64); i > 0; i--) text += static_cast<char>(below(256));
      break;
    case 2:  // 17 to 23 digits: around the largest count a long long holds
      text = std::string(static_cast<size_t>(17 + below(7)), '9') + "\n";
      break;
    case 3:
      // below(1000) can be 0, so "-0" comes up as well as true negative numbers.
      text = "-" + std::to_string(below(1000)) + "\n";
      break;
    case 4: {
      // Values that are valid in some file but often land in the wrong one, and fragments of a
      // stat line. The below(18) that picks from them has to match the number of entries, or it
      // would read past the array.
      static const char* const words[] = {"1",
                                          "0",
                                          "2",
                                          "powersave",
                                          "performance",
                                          "power",
                                          "Battery",
                                          "Mains",
                                          "USB",
                                          "Device",
                                          "Discharging",
                                          "Charging",
                                          "Not charging",
                                          "cpu  1 2 3 4 5 6 7 8",
                                          "cpu ",
                                          " ",
                                          "\n",
                                          "\0"};
      // One to three words, each followed by one space or none, so words also run together, as in
      // "10" or "powerpower".
      for (int i = 1 + below(3); i > 0; i--) text += words[below(18)] + std::string(below(2), ' ');
      if (below(2) == 0) text += "\n";
      break;
    }
    case 5:
      // 4000 to 4199 copies of one digit, lengths on both sides of 4096, to try the limit on a
      // line's length.
      text =
          std::string(static_cast<size_t>(4000 + below(200)), static_cast<char>('0' + below(10)));
      break;
    case 6:
      text = "cpu ";
      // None to 13 numbers, so both lines too short to use and lines with more columns than the
      // kernel prints occur.
      for (int i = below(14); i > 0; i--) text += " " + std::to_string(random() % 100000000000ULL);
      break;
    default:
      text = std::to_string(below(100)) + "\n";
      break;
  }
  return text;
}

// Seeded: a failure repeats, and its iteration is named.
TEST(MachineState, FuzzedFilesGiveKnownValuesOrUnknownNeverACrash) {
  // One fake laptop whose every file is put back before the next round: making and removing
  // folders is slow on a busy disk, rewriting files is not.
  const FakeRoot fake;
  laptop(fake, "1", "Charging");
  // Overwrites what laptop() wrote for cpu0 and leaves cpu1 under acpi-cpufreq, so the undamaged
  // root already mixes drivers and governors. With no_turbo added, both kinds of boost file are
  // there too.
  cpufreqCpu(fake, 0, "powersave", "intel_pstate", "power");
  attribute(fake, kCpu + "intel_pstate/no_turbo", "0");
  supply(fake, "usb", "USB", {{"online", "1"}, {"scope", "System"}});
  throttle(fake, 0, 0, 0, 3, 4);
  throttle(fake, 1, 0, 1, 5, 4);
  fake.write("proc/stat", statText(9));
  // Name and original content of each file, taken before the first damage. The rounds go through
  // this list and not the folder, so a file removed in one round can come back in the next.
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& file : fake.files())
    files.emplace_back(file, readFile((fs::path(fake.root()) / file).string()));
  std::mt19937 random(20240531);
  for (int round = 0; round < 60; round++) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (const auto& file : files) {
      const fs::path path = fs::path(fake.root()) / file.first;
      // The round before may have left a folder in this place, and a file cannot be written over
      // it. Nothing is ever put into such a folder, so remove, which takes only empty ones, is
      // enough.
      if (fs::is_directory(path)) fs::remove(path);
      // Six outcomes, three of them garbage: about half of the files are damaged in content, and a
      // sixth each are restored, removed or replaced by a folder.
      switch (random() % 6) {
        case 0:
          fake.write(file.first, file.second);  // as it was
          break;
        case 1:
          fs::remove(path);
          break;
        case 2:  // a folder where a file was
          // The file may already be gone from an earlier round; remove then returns false without
          // an error.
          fs::remove(path);
          fs::create_directory(path);
          break;
        default:
          fake.write(file.first, garbage(random));
      }
    }
    expectKnownOrUnknown(linuxMachineState(fake.root()), countersBelow(fake));
    long long busy = 0, total = 0;
    expectBusyWithinTotal(linuxProcessorTimes(fake.root(), busy, total), busy, total);
    // Stops at the first bad round, so its trace is not buried under the failures of the rounds
    // after it.
    if (::testing::Test::HasFailure()) break;
  }
}

// The readers on the machine that runs the tests: values may be unknown (a VM has no cpufreq or
// power supply), but every one comes back, and the processor times are always there (Linux's
// /proc/stat unless /proc is not mounted).
TEST(MachineState, ReadersReturnOnThisMachine) {
  const std::string root = "/";
  long long busy = 0, total = 0;
  const bool timesKnown = readProcessorTimes(root, busy, total);
  // Skips only when all three hold: the times are unknown, the system is Linux and /proc/stat
  // cannot be opened. If the file is there but could not be read, the check below fails as it
  // should.
  if (!timesKnown && machineIdentity().os == "Linux" && !std::ifstream("/proc/stat"))
    GTEST_SKIP() << "/proc is not mounted (a chroot): the readers are tested on fake roots only";
  EXPECT_TRUE(timesKnown);
  expectBusyWithinTotal(timesKnown, busy, total);
  const MachineState state = readMachineState(root);
  const RunCounters before = readRunCounters(root);
  expectKnownOrUnknown(state, before);
  // A platform that counts steal (its ticks of a second known) reads it.
  const bool countsSteal = before.stealTicksPerSecond > 0;
  if (countsSteal) {
    EXPECT_GE(before.stealTicks, 0);
  }
  // Unlike a fake root, a real machine's processor times move on during the 0.2 seconds, so -1 for
  // unknown is not accepted here.
  const double percent = measureBusyPercent(root, 0.2);
  EXPECT_GE(percent, 0);
  EXPECT_LE(percent, 100);
  // A power plan only where the frequency policy is one.
  if (frequencyPolicyName() != "power plan") {
    // Where the policy is a governor, both plan fields have to keep their defaults.
    EXPECT_EQ(state.powerPlan, "");
    EXPECT_FALSE(state.powerPlanSaving);
  }
  const RunCounters after = readRunCounters(root);
  const long long throttled = throttleEventsBetween(before, after);
  EXPECT_TRUE(throttled == -1 || throttled >= 0);
  // With steal counted on this platform the difference must be known, so at least 0; elsewhere -1
  // is the expected answer.
  EXPECT_GE(stealSecondsBetween(before, after), countsSteal ? 0 : -1);
}

}  // namespace
