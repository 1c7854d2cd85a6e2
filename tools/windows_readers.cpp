/*
 * Turns raw answers of Windows' calls into seconds, busy and total counts, and a processor name.
 * The time functions all go through fileTimeUnits, which joins the two halves into one 64-bit
 * count.
 */
#include "windows_readers.h"

#include <limits>

#include "machine_identity.h"

unsigned long long fileTimeUnits(const FileTime& time) {
  // The cast comes before the shift because shifting a 32-bit value by 32 is undefined. High 1 and
  // low 5 give 4294967301.
  return (static_cast<unsigned long long>(time.high) << 32) | time.low;
}

double fileTimeSeconds(const FileTime& time) {
  // 10^7 units of 100 ns in a second.
  return static_cast<double>(fileTimeUnits(time)) / 1e7;
}

double processCpuSecondsOf(const FileTime& kernel, const FileTime& user) {
  return fileTimeSeconds(kernel) + fileTimeSeconds(user);
}

bool systemTimesBusyAndTotal(const FileTime& idle, const FileTime& kernel, const FileTime& user,
                             long long& busy, long long& total) {
  constexpr unsigned long long kLargest = std::numeric_limits<long long>::max();
  const unsigned long long idleUnits = fileTimeUnits(idle), kernelUnits = fileTimeUnits(kernel),
                           userUnits = fileTimeUnits(user);
  // The order matters: kernelUnits is known to be at most kLargest before it is subtracted from
  // it, so that subtraction cannot wrap. On false, busy and total are left untouched.
  if (kernelUnits < idleUnits || kernelUnits > kLargest || userUnits > kLargest - kernelUnits)
    return false;
  // With idle 70, kernel 100 and user 20, busy is 50 and total 120. Busy never exceeds total, so
  // the check on the sum covers both casts.
  busy = static_cast<long long>(kernelUnits - idleUnits + userUnits);
  total = static_cast<long long>(kernelUnits + userUnits);
  return true;
}

std::optional<std::string> windowsProcessorModel(const std::optional<std::string>& cpuidBrand,
                                                 const std::string& nameString,
                                                 const std::string& identifier) {
  // A missing brand becomes an empty text and is passed over like any name that is empty once its
  // padding is gone.
  for (const std::string& name : {cpuidBrand.value_or(""), nameString, identifier}) {
    const std::string model = withoutPadding(name);
    if (!model.empty()) return model;
  }
  return std::nullopt;
}
