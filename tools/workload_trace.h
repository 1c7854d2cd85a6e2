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

// "Error - cannot open the instance file 'INSTANCE'": what a run says when its file cannot be
// opened.
std::string missingInstanceMessage(const char* instance);

// "elapsed construction=... generations=... total=...", ended by '\n'.
std::string elapsedLine(const PhaseTimes& times);

// One run as RunOnce made it: its times, the process it ran in and its trace. A run that gave no
// result (its process failed) has failure.status 1 and failure.text to print.
struct MeasuredRun {
  RunTimes times;
  long processId;
  std::string trace;
  CheckOutcome failure;
};

// Runs the workload runs times. runOnce(run) runs it once (run counts from 1); check(run, trace)
// judges the trace of every run, the last included. Each run's line goes to out as it ends; the
// first run that gives no result, or whose check fails (status other than 0), ends the repetition
// with its text, and so does standard output that can no longer be written (status 1, no text).
// times and processIds hold every run that gave a result, the failed check's included.
struct Repetition {
  std::vector<RunTimes> times;
  std::vector<long> processIds;
  std::string firstTrace;
  CheckOutcome failure;  // status 0 when every run gave its result and passed its check
};
using RunOnce = std::function<MeasuredRun(int run)>;
using CheckRun = std::function<CheckOutcome(int run, const std::string& trace)>;
Repetition repeatRuns(int runs, int allowedTimeFactor, const RunOnce& runOnce,
                      const CheckRun& check, std::ostream& out);

// The checks of the two modes: every run against the reference (--verify), or every run after the
// first against the first (runs of one process, where a difference is state left over).
CheckRun checkAgainstReference(const TraceReference& reference);
CheckRun checkAgainstFirstRun();

// Compares the trace of a later run with the first run's: status 1 and the first line that differs
// when they differ (state that leaked from one run into the next), status 0 otherwise.
CheckOutcome compareWithFirstRun(const std::string& first, const std::string& later, int run);

#endif  // PENDROX_TOOLS_WORKLOAD_TRACE_H
