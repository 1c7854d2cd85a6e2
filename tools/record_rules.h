// The rules of the record: the verdict's limits and the texts of its reasons, and those of the
// counting, as tools/record_rules.txt holds them; CMake builds them in when it configures, and
// the organisers' script (tools/pendrox_records.py) reads the same file. A limit is in percent. In
// a text, {name} stands for a figure: filledIn puts the figures in.
#ifndef PENDROX_TOOLS_RECORD_RULES_H
#define PENDROX_TOOLS_RECORD_RULES_H

#include <string>
#include <utility>
#include <vector>

// The verdict's limits: the steady spread, the share of a run's wall-clock time above its CPU time
// that makes it busy, the busy share of the processor before the runs, and the share of its run's
// time from which steal is named.
extern const double kSteadySpreadPercent;
extern const double kBusyPercent;
extern const double kBusyBeforeRunsPercent;
extern const double kStealSharePercent;

// The verdict's reasons: {runs}; {percent}; {first}, {others}; {percent}, {limit}; {events},
// {run}; {seconds}, {run}; {percent}.
extern const char* const kReasonBusy;
extern const char* const kReasonSpeed;
extern const char* const kReasonWarmUp;
extern const char* const kReasonSpread;
extern const char* const kReasonThrottled;
extern const char* const kReasonSteal;
extern const char* const kReasonBusyBefore;

// A reason why a record's number does not count, as tools/record_rules.txt gives it: its name
// (the line's count_NAME without count_), the mark that the organisers' table gives it, the
// record format since which it applies and its text, in which {emulator}, {plan} and {policy}
// stand for figures. Each rule's condition is code, in countReasons (run_summary.cpp), under the
// rule's name.
struct CountRule {
  const char* name;
  char mark;
  int since;
  const char* text;
};
// pendrox-trace's counting rules, in the order of their reasons.
extern const std::vector<CountRule> kCountRules;
// The marks of the organisers' table, in the order a row gives them ("EFOU..."): those of the
// counting rules and the script's own.
extern const char* const kMarks;

// The counting rule whose reason this is, known by the words of its text before its figures;
// nullptr for none.
const CountRule* countRuleOf(const std::string& reason);
// The marks that the organisers' table gives for these count reasons, in kMarks' order.
std::string countingMarks(const std::vector<std::string>& countReasons);

// text with every {name} of figures replaced by its value; a {name} without a figure stays.
std::string filledIn(const std::string& text,
                     const std::vector<std::pair<std::string, std::string>>& figures);

#endif  // PENDROX_TOOLS_RECORD_RULES_H
