// Runs of pendrox-trace --verify, each in a process of its own, as pendrox makes its run: the
// program starts its own file again for every run, and the child hands its trace and its times
// back on standard output, the times on the last line.
#ifndef PENDROX_TOOLS_SEPARATE_RUN_H
#define PENDROX_TOOLS_SEPARATE_RUN_H

#include <string>
#include <vector>

#include "run_summary.h"
#include "workload_trace.h"

// What a child printed on standard output (CR LF read as LF) and how it ended: exitStatus when it
// exited, else -1 with ending saying why ("was killed by signal 9 (Killed)", "could not be
// started (Exec format error)").
struct ChildOutcome {
  std::string output;
  int exitStatus;
  std::string ending;
  long processId;
};

// Starts this program's own file with arguments, standard input and standard error shared with
// this process, reads its standard output to the end and waits for it; the outcome says when the
// child could not start. On a POSIX system the file is selfLink, by default the one the platform
// names (programFile, program_file.h: /proc/self/exe on Linux, _NSGetExecutablePath's on macOS), or
// startName (argv[0], looked up in PATH when it names no folder) where that does not exist or is
// unknown: on a Linux without /proc, or in a test that names a missing link to stand for one.
// Windows asks for the module's file.
ChildOutcome runThisProgram(const char* startName, const std::vector<std::string>& arguments,
                            const char* selfLink = nullptr);

// The identifier of this process.
long thisProcessId();

// The two above are each platform family's (separate_run_posix.cpp, separate_run_windows.cpp); the
// rest is shared (separate_run.cpp).
//
// Appends count bytes to text, leaving out carriage returns (CR LF read as LF).
void appendWithoutCarriageReturns(std::string& text, const char* bytes, size_t count);

// The last line a child writes after its trace: "times wall=W cpu=C process=P", the seconds with
// every digit a double holds.
std::string timesLine(const RunTimes& times, long processId);

// Splits a child's output into its trace and its times; false when the output does not end with
// a times line.
bool readChildOutput(const std::string& output, std::string& trace, RunTimes& times,
                     long& processId);

// Run run of runs as its process ended: its trace, times and process identifier when the child
// exited with status 0 and its output ends with a times line; else the failure (status 1) says
// what the child printed and, unless it ended with status 1 after saying why, how it ended.
MeasuredRun measuredChildRun(int run, int runs, const ChildOutcome& child);

#endif  // PENDROX_TOOLS_SEPARATE_RUN_H
