// The checks of pendrox-trace --verify: the reference trace of the shipped instance for the work a
// build does, the comparison of a run's trace with it, and the processor time.
//
// A trace here is the deterministic part of pendrox-trace's output: every line but the elapsed
// line, each ended by '\n'.
#ifndef PENDROX_TOOLS_TRACE_VERIFY_H
#define PENDROX_TOOLS_TRACE_VERIFY_H

#include <string>

#include "randomwork.h"

// The trace that the shipped instance gives with one C library's rand(), whose draws make the work.
struct TraceReference {
  const char* library;  // "glibc" or "Microsoft C runtime"
  const char* trace;
};

// The reference of a work, and that of the work this program does (its generator file's): a build
// with the project's copy of glibc's generator is held against glibc's reference wherever it runs.
TraceReference referenceFor(RandomWork work);
TraceReference referenceOfThisBuild();

// The outcome of a check of a trace (against the reference, or against the first run): the lines
// to print and the exit status. The runs' steadiness is their verdict (run_summary.h).
struct CheckOutcome {
  std::string text;
  int status;
};

// The text after "fingerprint " in trace; empty when there is no such line.
std::string fingerprintOf(const std::string& trace);

// The first line in which two traces differ, counted from 1; "(the trace ends)" stands for the
// line of a trace that is shorter. firstDifference returns false when the traces are equal.
struct LineDifference {
  int lineNumber;
  std::string expected;
  std::string got;
};
bool firstDifference(const std::string& expectedText, const std::string& gotText,
                     LineDifference& difference);

// Compares trace with reference.trace line by line: "verified: ..." with the run's fingerprint
// and status 0 when they are equal, otherwise the first line that differs and status 1.
CheckOutcome checkTrace(const std::string& trace, const TraceReference& reference);

// The processor time this process has used so far, in seconds (user and system): each platform
// family's, in trace_verify_posix.cpp and trace_verify_windows.cpp.
double processCpuSeconds();

#endif  // PENDROX_TOOLS_TRACE_VERIFY_H
