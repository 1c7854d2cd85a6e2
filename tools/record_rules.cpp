#include "record_rules.h"

#include <algorithm>

#include "record_rules_data.h"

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

const std::vector<CountRule> kCountRules = {PENDROX_COUNT_RULES};
const char* const kMarks = PENDROX_MARKS;

std::string filledIn(const std::string& text,
                     const std::vector<std::pair<std::string, std::string>>& figures) {
  std::string filled = text;
  for (const auto& [name, value] : figures) {
    const std::string placeholder = "{" + name + "}";
    for (size_t at = filled.find(placeholder); at != std::string::npos;
         at = filled.find(placeholder, at + value.size()))
      filled.replace(at, placeholder.size(), value);
  }
  return filled;
}

const CountRule* countRuleOf(const std::string& reason) {
  for (const CountRule& rule : kCountRules) {
    const std::string text = rule.text;
    const std::string words = text.substr(0, std::min(text.find(" ("), text.find(" {")));
    if (reason.rfind(words, 0) == 0) return &rule;
  }
  return nullptr;
}

std::string countingMarks(const std::vector<std::string>& countReasons) {
  std::string marks;
  for (const char* mark = kMarks; *mark != '\0'; mark++)
    for (const std::string& reason : countReasons)
      if (countRuleOf(reason) != nullptr && countRuleOf(reason)->mark == *mark) {
        marks += *mark;
        break;
      }
  return marks;
}
