// What a measurement was made with and on: the build of pendrox-trace, the machine, and the record
// of repeated runs that pendrox-trace --record writes as a JSON document for the organisers.
#ifndef PENDROX_TOOLS_RUN_RECORD_H
#define PENDROX_TOOLS_RUN_RECORD_H

#include <string>
#include <vector>

#include "machine_identity.h"
#include "machine_state.h"
#include "run_summary.h"

// The build, as CMake configured it.
struct BuildIdentity {
  const char* version;
  const char* commit;  // "unknown" outside a git checkout
  const char* compiler;
  const char* flags;
  const char* buildType;
  bool releaseBuild;      // built by make release: the only programs whose numbers count
  const char* generator;  // the rand() of the program's generator file, e.g. "glibc's rand()"
  const char* reference;  // the library of the reference that --verify holds the work against
};
BuildIdentity buildIdentity();

// "pendrox-trace 1.0.0", then one "name: value" line per field.
std::string versionText(const BuildIdentity& build);
// One line: "build: ..." naming the version, commit, compiler, flags and build type.
std::string buildLine(const BuildIdentity& build);

// Everything a record holds beyond the build and the machine.
struct RunRecord {
  std::string instance;
  const char* reference;  // the C library whose reference trace the runs were checked against,
                          // or nullptr when they were not
  int runsRequested;
  std::vector<RunTimes> runs;  // the runs that gave a result
  std::vector<long> processIds;
  std::vector<RunMachine> runMachine;  // what the machine did during each run; may be shorter
                                       // (unknown for the runs it lacks)
  MachineState state;                  // what the machine was set to when the runs started
  RunSummary summary;
  Steadiness steadiness;
  bool verified;
  std::vector<std::string> countReasons;
  std::string fingerprint;    // the first run's, as the trace prints it; empty when it has none
  std::string programSha256;  // the program file's SHA-256; empty when unknown
};

// The date and time now, in UTC, as ISO 8601: 2026-12-16T09:20:49Z.
std::string utcNow();

// True when this build can write records (it was built with the JSON library).
bool recordsSupported();

// The record as a JSON document, written with the date given.
std::string recordJson(const RunRecord& record, const BuildIdentity& build,
                       const MachineIdentity& machine, const std::string& date);

#endif  // PENDROX_TOOLS_RUN_RECORD_H
