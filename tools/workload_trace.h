// The traced workload of pendrox-trace: the workload that pendrox times, run with an observer that
// writes a line after every step, and the repetition of that run.
//
// A trace is the deterministic part of the output: every line but the elapsed line, each ended by
// '\n'.
#ifndef PENDROX_TOOLS_WORKLOAD_TRACE_H
#define PENDROX_TOOLS_WORKLOAD_TRACE_H

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "run_summary.h"
#include "trace_verify.h"

// What to run: the instance, the seed and the number of generations; readOnly stops after the
// instance line.
struct TraceOptions {
  int seed;
  int generations;
  bool readOnly;
  const char* instance;
};

// Seconds on the monotonic clock: the construction, the generations and the whole workload.
struct PhaseTimes {
  double construction;
  double generations;
  double total;
};

// The line on standard error that says which run and which generation is under way: shown only
// when standard error is a terminal, overwritten in place and cleared at the end.
struct Progress {
  bool shown;
  int run;
  int runs;
  int generations;
};
Progress progressOnTerminal(int runs, int generations);
// True when standard output is a terminal: a trace printed there shows the progress itself.
bool outputIsTerminal();
void showProgress(const Progress& progress, int generation);
void clearProgress(const Progress& progress);

// Seeds the generator, runs the workload and writes its trace lines to out, the fingerprint last
// (the audit's findings go to standard output, before its line); progress, when shown, follows
// the generations.
PhaseTimes traceWorkload(const TraceOptions& options, std::ostream& out, const Progress& progress);

// "elapsed construction=... generations=... total=...", ended by '\n'.
std::string elapsedLine(const PhaseTimes& times);

// Runs the workload runs times. runOnce(run, trace) runs it once (run counts from 1), writes its
// trace to trace and returns its times; check(run, trace) judges that trace, and the first run
// whose check fails (status other than 0) ends the repetition. Each run's line goes to out as it
// ends, then the failed check's text; times holds every run made, the failed one included.
struct Repetition {
  std::vector<RunTimes> times;
  std::string firstTrace;
  Verdict failure;  // status 0 when every check passed
};
using RunOnce = std::function<RunTimes(int run, std::string& trace)>;
using CheckRun = std::function<Verdict(int run, const std::string& trace)>;
Repetition repeatRuns(int runs, const RunOnce& runOnce, const CheckRun& check, std::ostream& out);

// Compares the trace of a later run with the first run's: status 1 and the first line that differs
// when they differ (state that leaked from one run into the next), status 0 otherwise.
Verdict compareWithFirstRun(const std::string& first, const std::string& later, int run);

#endif  // PENDROX_TOOLS_WORKLOAD_TRACE_H
