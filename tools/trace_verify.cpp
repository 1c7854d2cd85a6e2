/*
 * Decides whether a run's trace is the expected one and words the answer. The reference is chosen
 * by the kind of random work, then checkTrace has firstDifference walk both texts in step and
 * stops at the first line that is not the same. That line becomes the message with status 1;
 * without one, the run's fingerprint is reported with status 0. The functions keep no state
 * between calls, and the texts compared are only read.
 */
#include "trace_verify.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "reference_traces.h"

namespace {

const char* const kTraceEnds = "(the trace ends)";

CheckOutcome differenceAt(int lineNumber, const std::string& expected, const std::string& got,
                          const char* library) {
  return {"not verified: line " + std::to_string(lineNumber) + " of the trace differs from the " +
              library + " reference\n  expected: " + expected + "\n  got:      " + got + '\n',
          1};
}

}  // namespace

// Every work other than microsoft is held against the glibc reference.
TraceReference referenceFor(RandomWork work) {
  if (work == RandomWork::microsoft) return {"Microsoft C runtime", kWindowsReferenceTrace};
  return {"glibc", kGlibcReferenceTrace};
}

TraceReference referenceOfThisBuild() { return referenceFor(randomWorkOfThisBuild()); }

std::string fingerprintOf(const std::string& trace) {
  std::istringstream lines(trace);
  // Searching backwards from position 0 can match only at the start of the line, so the word
  // further in is passed over. 12 is the length of "fingerprint " with its space, and the first
  // such line wins.
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("fingerprint ", 0) == 0) return line.substr(12);
  return "";
}

// When this returns false, lineNumber has not been set and the two strings hold nothing of use, so
// difference is to be read only after true.
bool firstDifference(const std::string& expectedText, const std::string& gotText,
                     LineDifference& difference) {
  std::istringstream expectedLines(expectedText);
  std::istringstream gotLines(gotText);
  for (int lineNumber = 1;; lineNumber++) {
    // Both lines are read before either result is tested, which keeps the two streams at the same
    // line number. getline drops the '\n', so a missing one at the very end makes no difference.
    const bool expectedMore = static_cast<bool>(std::getline(expectedLines, difference.expected));
    const bool gotMore = static_cast<bool>(std::getline(gotLines, difference.got));
    if (!expectedMore && !gotMore) return false;
    if (!expectedMore || !gotMore || difference.expected != difference.got) {
      if (!expectedMore) difference.expected = kTraceEnds;
      if (!gotMore) difference.got = kTraceEnds;
      difference.lineNumber = lineNumber;
      return true;
    }
  }
}

CheckOutcome checkTrace(const std::string& trace, const TraceReference& reference) {
  LineDifference difference;
  if (firstDifference(reference.trace, trace, difference))
    return differenceAt(difference.lineNumber, difference.expected, difference.got,
                        reference.library);
  return {
      "verified: this build does the reference work (fingerprint " + fingerprintOf(trace) + ")\n",
      0};
}
