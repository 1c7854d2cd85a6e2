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

// Why a record's number does not count, in their order: {emulator}; {plan}; {policy}.
extern const char* const kCountNotVerified;
extern const char* const kCountNotRelease;
extern const char* const kCountEmulator;
extern const char* const kCountEmulatorUnknown;
extern const char* const kCountBattery;
extern const char* const kCountPowerPlan;
extern const char* const kCountPowerPolicy;
extern const char* const kCountUnsteady;
extern const char* const kCountNotJudged;

// text with every {name} of figures replaced by its value; a {name} without a figure stays.
std::string filledIn(const std::string& text,
                     const std::vector<std::pair<std::string, std::string>>& figures);

#endif  // PENDROX_TOOLS_RECORD_RULES_H
