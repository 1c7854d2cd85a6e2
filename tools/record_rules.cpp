/*
 * Defines the limits and texts that the header declares, each from a macro of record_rules_data.h,
 * and puts figures into such texts.
 */
#include "record_rules.h"

#include "record_rules_data.h"

// A const at namespace scope is private to its file by default; the header's extern declarations,
// included above, are what let other files link to these.
const double kSteadySpreadPercent = PENDROX_RULE_STEADY_SPREAD_PERCENT;
const double kBusyPercent = PENDROX_RULE_BUSY_PERCENT;
const double kBusyBeforeRunsPercent = PENDROX_RULE_BUSY_BEFORE_RUNS_PERCENT;
const double kStealSharePercent = PENDROX_RULE_STEAL_SHARE_PERCENT;

const char* const kReasonBusy = PENDROX_RULE_REASON_BUSY;
const char* const kReasonSpeed = PENDROX_RULE_REASON_SPEED;
const char* const kReasonWarmUp = PENDROX_RULE_REASON_WARM_UP;
const char* const kReasonSpread = PENDROX_RULE_REASON_SPREAD;
const char* const kReasonThrottled = PENDROX_RULE_REASON_THROTTLED;
const char* const kReasonSteal = PENDROX_RULE_REASON_STEAL;
const char* const kReasonBusyBefore = PENDROX_RULE_REASON_BUSY_BEFORE;

const char* const kCountNotVerified = PENDROX_RULE_COUNT_NOT_VERIFIED;
const char* const kCountNotRelease = PENDROX_RULE_COUNT_NOT_RELEASE;
const char* const kCountEmulator = PENDROX_RULE_COUNT_EMULATOR;
const char* const kCountEmulatorUnknown = PENDROX_RULE_COUNT_EMULATOR_UNKNOWN;
const char* const kCountBattery = PENDROX_RULE_COUNT_BATTERY;
const char* const kCountPowerPlan = PENDROX_RULE_COUNT_POWER_PLAN;
const char* const kCountPowerPolicy = PENDROX_RULE_COUNT_POWER_POLICY;
const char* const kCountUnsteady = PENDROX_RULE_COUNT_UNSTEADY;
const char* const kCountNotJudged = PENDROX_RULE_COUNT_NOT_JUDGED;

// Works on a copy, one figure after the other, so a value that itself contains a later figure's
// {name} has that replaced too.
std::string filledIn(const std::string& text,
                     const std::vector<std::pair<std::string, std::string>>& figures) {
  std::string filled = text;
  for (const auto& [name, value] : figures) {
    const std::string placeholder = "{" + name + "}";
    // The search resumes behind the inserted value: a value that contains its own placeholder,
    // such as "{run}" for run, would otherwise be replaced without end.
    for (size_t at = filled.find(placeholder); at != std::string::npos;
         at = filled.find(placeholder, at + value.size()))
      filled.replace(at, placeholder.size(), value);
  }
  return filled;
}
