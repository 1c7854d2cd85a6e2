// The Windows readers' arithmetic over answers shaped as Windows documents its calls: FILETIME
// (minwinbase.h) counts 100-nanosecond units in two 32-bit halves; GetSystemTimes' kernel time
// includes its idle time; the processor's name is cpuid's brand string, else the registry's
// ProcessorNameString, else its Identifier (CentralProcessor\0). They run on every system.
#include "windows_readers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "machine_state.h"

namespace {

constexpr std::uint32_t kTop = 0xffffffffu;

TEST(WindowsReaders, FileTimesCountHundredNanosecondUnitsInTwoHalves) {
  const struct {
    const char* name;
    FileTime time;
    unsigned long long units;
    double seconds;
  } cases[] = {
      {"nothing", {0, 0}, 0, 0},
      {"one second is 10^7 units", {10000000, 0}, 10000000, 1},
      {"15.4 s of processor time", {154000000, 0}, 154000000, 15.4},
      {"the low half full", {kTop, 0}, 4294967295ULL, 429.4967295},
      {"one unit of the high half is 2^32", {0, 1}, 4294967296ULL, 429.4967296},
      {"both halves", {5, 2}, 8589934597ULL, 858.9934597},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fileTimeUnits(c.time), c.units) << "case " << c.name;
    EXPECT_DOUBLE_EQ(fileTimeSeconds(c.time), c.seconds) << "case " << c.name;
  }
}

// GetProcessTimes: the process's processor time is its kernel time and its user time.
TEST(WindowsReaders, ProcessCpuSecondsAreKernelAndUserTime) {
  const struct {
    const char* name;
    FileTime kernel, user;
    double seconds;
  } cases[] = {
      {"a run of 15.4 s, mostly user time", {4000000, 0}, {150000000, 0}, 15.4},
      {"user time alone", {0, 0}, {10000000, 0}, 1},
      {"kernel time alone", {2500000, 0}, {0, 0}, 0.25},
      {"an hour, beyond the low half", {1640261632, 8}, {0, 0}, 3600},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(processCpuSecondsOf(c.kernel, c.user), c.seconds) << "case " << c.name;
}

// GetSystemTimes: "the amount of time that the system has spent executing in Kernel mode
// (including all threads in all processes, on all processors)", idle time included.
TEST(WindowsReaders, SystemTimesCountKernelTimeLessIdleAsBusy) {
  const struct {
    const char* name;
    FileTime idle, kernel, user;
    bool known;
    long long busy, total;
  } cases[] = {
      {"an idle machine: its kernel time is its idle time",
       {9000, 0},
       {9000, 0},
       {0, 0},
       true,
       0,
       9000},
      {"a busy machine", {0, 0}, {3000, 0}, {7000, 0}, true, 10000, 10000},
      {"a third busy", {6000, 0}, {7000, 0}, {2000, 0}, true, 3000, 9000},
      {"counts beyond the low half", {0, 2}, {0, 3}, {kTop, 0}, true, 8589934591LL, 17179869183LL},
      {"idle above kernel, which Windows never answers", {5, 0}, {4, 0}, {0, 0}, false, 0, 0},
      {"a count beyond a long long", {0, 0}, {kTop, kTop}, {0, 0}, false, 0, 0},
      {"kernel and user beyond a long long together",
       {0, 0},
       {0, 0x7fffffffu},
       {0, 0x7fffffffu},
       false,
       0,
       0},
  };
  for (const auto& c : cases) {
    long long busy = -1, total = -1;
    ASSERT_EQ(systemTimesBusyAndTotal(c.idle, c.kernel, c.user, busy, total), c.known)
        << "case " << c.name;
    if (!c.known) continue;
    EXPECT_EQ(busy, c.busy) << "case " << c.name;
    EXPECT_EQ(total, c.total) << "case " << c.name;
  }
}

// Two readings of an idle machine, a second apart: 0 % busy, not the 100 % that counting the idle
// time as busy gives.
TEST(WindowsReaders, TwoReadingsOfAnIdleMachineGiveNoBusyShare) {
  long long busyBefore = 0, totalBefore = 0, busyAfter = 0, totalAfter = 0;
  ASSERT_TRUE(
      systemTimesBusyAndTotal({50000000, 0}, {60000000, 0}, {8000000, 0}, busyBefore, totalBefore));
  // Eight processors idle for a second: 8 x 10^7 units of idle time, within the kernel time.
  ASSERT_TRUE(
      systemTimesBusyAndTotal({130000000, 0}, {140000000, 0}, {8000000, 0}, busyAfter, totalAfter));
  EXPECT_DOUBLE_EQ(busyPercentBetween(busyBefore, totalBefore, busyAfter, totalAfter), 0.0);
}

TEST(WindowsReaders, TheProcessorIsNamedByCpuidThenTheRegistrysNameThenItsIdentifier) {
  const std::string xeon = "Intel(R) Xeon(R) CPU @ 2.20GHz";
  const std::string snapdragon = "Snapdragon(R) X Elite - X1E78100 - Qualcomm(R) Oryon(TM) CPU";
  const std::string armIdentifier = "ARMv8 (64-bit) Family 8 Model D4B Revision   0";
  const struct {
    const char* name;
    std::optional<std::string> brand;
    std::string nameString, identifier;
    std::optional<std::string> model;
  } cases[] = {
      {"x86: cpuid's brand before the registry's", xeon, "Intel Xeon (registry)",
       "Intel64 Family 6 Model 85 Stepping 7", xeon},
      {"ARM64: no cpuid, the registry's name", std::nullopt, snapdragon, armIdentifier, snapdragon},
      {"the registry's name padded", std::nullopt, "  " + snapdragon + "    ", armIdentifier,
       snapdragon},
      {"ARM64 with an empty name (Wine for ARM64): the Identifier", std::nullopt, "", armIdentifier,
       armIdentifier},
      {"a name of spaces alone: the Identifier", std::nullopt, "    ", armIdentifier,
       armIdentifier},
      {"the name missing: the Identifier padded", std::nullopt, "", "  " + armIdentifier + " ",
       armIdentifier},
      {"nothing names it", std::nullopt, "", "", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(windowsProcessorModel(c.brand, c.nameString, c.identifier), c.model)
        << "case " << c.name;
}

}  // namespace
