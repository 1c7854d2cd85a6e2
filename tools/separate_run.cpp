// What every platform shares: the child's output and how a failed run is told. Starting the child
// is each platform's, in separate_run_<posix|windows>.cpp.
#include "separate_run.h"

#include <cstdio>

namespace {

// What to print for a run whose process gave no result: what it printed (the reader's message,
// for one), then how it ended unless it ended with status 1 after saying why. Status 127 is how a
// spawned child reports that its program could not be executed (under qemu-user without
// binfmt_misc, for one).
std::string childFailureText(int run, int runs, const ChildOutcome& child) {
  std::string text = child.output;
  if (!text.empty() && text.back() != '\n') text += '\n';
  const std::string which = "run " + std::to_string(run) + " of " + std::to_string(runs);
  // Status 1 with some output matches neither branch, so the child's own message stands alone.
  // Status 0 gets here when the times line was missing: "Error - run 2 of 3 ended without its
  // result (exit status 0)".
  if (!child.ending.empty())
    text += "Error - " + which + " ended without its result: its process " + child.ending + '\n';
  else if (child.exitStatus != 1 || child.output.empty())
    text += "Error - " + which + " ended without its result (exit status " +
            std::to_string(child.exitStatus) +
            (child.exitStatus == 127 ? ": its program file could not be started" : "") + ")\n";
  return text;
}

}  // namespace

MeasuredRun measuredChildRun(int run, int runs, const ChildOutcome& child) {
  MeasuredRun measured{{0, 0}, child.processId, "", {"", 0}};
  // The status is tested first, so output of a failed child is not parsed; a child that did not
  // start has -1 and fails here too. On success the process identifier the child reported replaces
  // the one known from the start.
  if (child.exitStatus != 0 ||
      !readChildOutput(child.output, measured.trace, measured.times, measured.processId))
    measured.failure = {childFailureText(run, runs, child), 1};
  return measured;
}

std::string timesLine(const RunTimes& times, long processId) {
  // 17 significant digits bring a double back unchanged. Such a number takes at most 24
  // characters, so the line stays well below 160.
  char line[160];
  std::snprintf(line, sizeof line, "times wall=%.17g cpu=%.17g process=%ld\n", times.wallSeconds,
                times.cpuSeconds, processId);
  return line;
}

bool readChildOutput(const std::string& output, std::string& trace, RunTimes& times,
                     long& processId) {
  if (output.empty() || output.back() != '\n') return false;
  // The search starts before the final newline and so finds the end of the line above. For
  // "a\ntimes ...\n" it finds index 1 and the last line starts at 2. For "\n" alone the
  // subtraction wraps to npos, the last line comes out empty and the parse fails.
  const size_t lineEnd = output.rfind('\n', output.size() - 2);
  const size_t start = lineEnd == std::string::npos ? 0 : lineEnd + 1;
  const std::string line = output.substr(start);
  // Receives the character after the process number, which must be the newline: "process=12 x" is
  // refused. A refusal may leave times and processId partly overwritten, but not trace.
  char end = 0;
  if (std::sscanf(line.c_str(), "times wall=%lf cpu=%lf process=%ld%c", &times.wallSeconds,
                  &times.cpuSeconds, &processId, &end) != 4 ||
      end != '\n')
    return false;
  trace = output.substr(0, start);
  return true;
}

void appendWithoutCarriageReturns(std::string& text, const char* bytes, size_t count) {
  for (size_t i = 0; i < count; i++)
    if (bytes[i] != '\r') text += bytes[i];
}
