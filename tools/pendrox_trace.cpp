// pendrox-trace: runs the benchmark workload on an instance file and prints what it did, so that
// two builds can be compared line by line; with --verify, compares runs on the shipped instance
// with the reference built into the program, each run in a process of its own as pendrox makes
// its run. --runs repeats the run and judges how steady its time is; --record writes the figures
// as a JSON document.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "application.h"
#include "durable_file.h"
#include "failure.h"
#include "machine_state.h"
#include "machine_watch.h"
#include "program_checksum.h"
#include "run_record.h"
#include "run_summary.h"
#include "separate_run.h"
#include "trace_verify.h"
#include "workload_trace.h"

namespace {

const char* const kUsage =
    "usage: pendrox-trace [--seed N] [--generations N] [--runs N] [--record FILE] INSTANCE\n"
    "       pendrox-trace --read-only INSTANCE\n"
    "       pendrox-trace --verify [--runs N] [--record FILE]\n"
    "       pendrox-trace --version\n";
const char* const kOptions =
    "\n"
    "Runs the workload that pendrox times and prints a line after every step (the trace).\n"
    "  INSTANCE         the instance file to run the workload on\n"
    "  --seed N         the seed instead of 200480\n"
    "  --generations N  at most N generations instead of 100\n"
    "  --read-only      stop once the instance is read and its matrices are built\n"
    "  --verify         run on benchmarkinput.ttp in this folder with the default seed and\n"
    "                   generations, each run in a process of its own as pendrox makes its run,\n"
    "                   and compare every run's trace with the reference built into the program\n"
    "  --runs N         make N runs (1 to 20) and judge how steady their time is; on an\n"
    "                   INSTANCE they run in one process, and each must repeat the first's trace\n"
    "  --record FILE    write the runs' figures, the build and the machine to FILE (JSON)\n"
    "  --version        print the version and how this program was built\n"
    "  --help           print this text\n";
const char* const kShippedInstance = "benchmarkinput.ttp";
// The option that makes one --verify run in a process of its own: the parent starts this
// program with it, followed by the run's number and the number of runs.
const char* const kVerifyRunOption = "--verify-run";
const int kMostRuns = 20;
// Said when the record names no checksum of this program (its own file could not be read: on
// Linux, /proc/self/exe where /proc is not mounted), so that the record's null is explained.
const char* const kNoChecksumNote =
    "note: pendrox-trace could not read its own program file, so the record names no checksum of "
    "it and the organisers cannot match it with the published programs (on Linux, /proc must be "
    "mounted)\n";
// The folder below which the machine's state is read on Linux.
const char* const kMachineRoot = "/";
// The busy share before the first run is measured over this many seconds.
const double kBusyMeasureSeconds = 1.0;

[[noreturn]] void exitWithUsage(const std::string& problem = "") {
  if (!problem.empty()) std::cerr << "pendrox-trace: " << problem << '\n';
  std::cerr << kUsage;
  std::exit(2);
}

// text as a whole number from lowest to highest, or the usage with what was wrong.
int parseWholeNumber(const char* option, const char* text, long long lowest, long long highest) {
  long long value = 0;
  bool valid = *text != '\0';
  for (const char* c = text; valid && *c != '\0'; c++) {
    valid = *c >= '0' && *c <= '9';
    value = value * 10 + (*c - '0');
    valid = valid && value <= highest;
  }
  if (!valid || value < lowest)
    exitWithUsage(std::string(option) + " takes a whole number from " + std::to_string(lowest) +
                  " to " + std::to_string(highest) + ", not '" + text + "'");
  return static_cast<int>(value);
}

struct Options {
  TraceOptions trace;
  bool verify;
  bool version;
  bool traceOptionGiven;  // --seed, --generations or --read-only, which --verify does not take
  int runs;               // 0 when --runs is not given: one run, printed as before
  const char* record;     // nullptr without --record
  int verifyRun;          // with --verify-run: this process makes run verifyRun of runs
};

void checkCombination(const Options& options) {
  if (options.version) return;
  if (options.verifyRun > 0) {
    if (options.verify || options.record != nullptr || options.trace.instance != nullptr ||
        options.traceOptionGiven || options.verifyRun > options.runs)
      exitWithUsage();
    return;
  }
  if (options.verify == (options.trace.instance != nullptr)) exitWithUsage();
  if (options.verify && options.traceOptionGiven) exitWithUsage();
  if (options.trace.readOnly && (options.runs != 0 || options.record != nullptr)) exitWithUsage();
}

// Reads one option at argv[i] into options; returns the index of its last word.
int parseOption(int argc, char** argv, int i, Options& options) {
  const bool hasValue = i + 1 < argc;
  if (std::strcmp(argv[i], "--verify") == 0 && !options.verify) {
    options.verify = true;
  } else if (std::strcmp(argv[i], "--seed") == 0 && hasValue) {
    options.trace.seed = parseWholeNumber("--seed", argv[++i], 0, 2147483647);
    options.traceOptionGiven = true;
  } else if (std::strcmp(argv[i], "--generations") == 0 && hasValue) {
    options.trace.generations = parseWholeNumber("--generations", argv[++i], 0, 2147483647);
    options.traceOptionGiven = true;
  } else if (std::strcmp(argv[i], "--read-only") == 0) {
    options.trace.readOnly = true;
    options.traceOptionGiven = true;
  } else if (std::strcmp(argv[i], "--runs") == 0 && hasValue) {
    options.runs = parseWholeNumber("--runs", argv[++i], 1, kMostRuns);
  } else if (std::strcmp(argv[i], "--record") == 0 && hasValue && argv[i + 1][0] != '\0') {
    options.record = argv[++i];
  } else if (std::strcmp(argv[i], kVerifyRunOption) == 0 && i + 2 < argc && i == 1) {
    options.verifyRun = parseWholeNumber(kVerifyRunOption, argv[++i], 1, kMostRuns);
    options.runs = parseWholeNumber(kVerifyRunOption, argv[++i], 1, kMostRuns);
  } else if (argv[i][0] == '-' || options.trace.instance != nullptr) {
    exitWithUsage();
  } else {
    options.trace.instance = argv[i];
  }
  return i;
}

Options parseOptions(int argc, char** argv, const RunParameters& defaults) {
  Options options{{defaults.randomSeed, defaults.maxGenerations, false, nullptr},
                  false,
                  false,
                  false,
                  0,
                  nullptr,
                  0};
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) options.version = true;
  for (int i = 1; i < argc && !options.version; i++) i = parseOption(argc, argv, i, options);
  checkCombination(options);
  return options;
}

// Passes every character to two stream buffers: the first run of a repeated trace goes to
// standard output as it happens and into the string it is compared with.
class TeeBuffer : public std::streambuf {
 public:
  TeeBuffer(std::streambuf* first, std::streambuf* second) : first_(first), second_(second) {}

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    if (first_->sputc(ch) == traits_type::eof() || second_->sputc(ch) == traits_type::eof())
      return traits_type::eof();
    return c;
  }
  int sync() override { return first_->pubsync(); }

 private:
  std::streambuf* first_;
  std::streambuf* second_;
};

// The record file. The path and its folder are tried before the first run, so that one that
// cannot be written fails at once, and is left as it was (no empty record behind a run that fails
// before it has figures); write puts the record there whole after the last run, or leaves the file
// as it was (durable_file.h).
class RecordFile {
 public:
  explicit RecordFile(const char* path) : path_(path) {
    if (path_ == nullptr) return;
    if (!recordsSupported()) fail("this pendrox-trace was built without the JSON library", "");
    const bool existed = static_cast<bool>(std::ifstream(path_));
    errno = 0;
    std::ofstream probe(path_, std::ios::out | std::ios::app | std::ios::binary);
    if (!probe) fail("cannot write the record", errno != 0 ? std::strerror(errno) : "");
    probe.close();
    if (!existed) std::remove(path_);
    const std::string why = checkFolderTakesNewFile(path_);
    if (!why.empty()) fail("cannot write the record", why.c_str());
  }
  // Writes the record and says where, and when it names no checksum of this program, why.
  void write(RunRecord record, const MachineIdentity& machine) const {
    if (path_ == nullptr) return;
    record.programSha256 = programSha256();
    const std::string why =
        writeFileWhole(path_, recordJson(record, buildIdentity(), machine, utcNow()));
    if (!why.empty()) fail("cannot write the record", why.c_str());
    if (record.programSha256.empty()) std::cout << kNoChecksumNote;
    std::error_code error;
    const std::filesystem::path where = std::filesystem::absolute(path_, error);
    std::cout << "record written to " << (error ? std::string(path_) : where.string()) << '\n'
              << std::flush;
  }

 private:
  [[noreturn]] void fail(const char* what, const char* why) const {
    exitWithMessage(std::string("Error - ") + what + " '" + path_ + "'" +
                    (*why != '\0' ? std::string(": ") + why : ""));
  }
  const char* path_;
};

// One run of the workload in this process, its trace written to out, with its phase times and
// CPU seconds; a trace that is printed as it happens shows no progress line on the same terminal.
struct TimedRun {
  PhaseTimes phases;
  RunTimes times;
};
TimedRun runOnce(const TraceOptions& options, int run, int runs, std::ostream& out,
                 bool printed = false) {
  Progress progress = progressOnTerminal(runs, options.generations);
  progress.run = run;
  if (printed && outputIsTerminal()) progress.shown = false;
  const double cpuAtStart = processCpuSeconds();
  const PhaseTimes phases = traceWorkload(options, out, progress);
  const double cpuSeconds = processCpuSeconds() - cpuAtStart;
  clearProgress(progress);
  return {phases, {phases.total, cpuSeconds}};
}

// Reads the machine's state, with the share of the processor that other programs took over about
// a second, and says it with advice for each condition that would slow or unsteady the number or
// keep it from counting.
MachineWatch announceMachineState() {
  MachineWatch watch = startWatch(kMachineRoot, kBusyMeasureSeconds);
  std::cout << machineStateLines(watch.state)
            << emulationAdvice(watch.identity, buildIdentity().version) << std::flush;
  return watch;
}

// The summary and the verdict of the runs made, and the record when any run gave its figures.
void reportRuns(const Repetition& repetition, int runs, const char* reference,
                const TraceOptions& options, MachineWatch watch, const RecordFile& record) {
  if (repetition.times.empty()) return;
  const RunParameters parameters = makeRunParameters();
  const MachineIdentity& machine = watch.identity;
  // A run that gave no result ended the repetition; what the machine did meanwhile goes with it.
  watch.runs.resize(std::min(watch.runs.size(), repetition.times.size()));
  const RunSummary summary = summarizeRuns(repetition.times, parameters.allowedTimeFactor);
  const Steadiness steadiness =
      judgeRuns(repetition.times, summary, watch.runs, watch.state.busyPercentBeforeRuns);
  const bool completed = repetition.failure.status == 0;
  if (completed) std::cout << summaryLines(summary) << verdictLine(steadiness) << std::flush;
  const bool verified = completed && reference != nullptr;
  RunRecord made{};
  made.instance = options.instance;
  made.reference = reference;
  made.runsRequested = runs;
  made.runs = repetition.times;
  made.processIds = repetition.processIds;
  made.runMachine = watch.runs;
  made.state = watch.state;
  made.summary = summary;
  made.steadiness = steadiness;
  made.verified = verified;
  made.countReasons = countReasons({verified, buildIdentity().releaseBuild,
                                    machine.emulator.value_or(""), machine.emulator.has_value()},
                                   watch.state, steadiness);
  made.fingerprint = fingerprintOf(repetition.firstTrace);
  record.write(made, machine);
}

// The first run's trace goes to standard output as it happens, with its elapsed line; every later
// run's trace is only kept, to be compared with the first.
MeasuredRun traceRepeatedRun(const TraceOptions& options, int run, int runs) {
  std::ostringstream captured;
  MeasuredRun measured{{0, 0}, thisProcessId(), "", {"", 0}};
  if (run > 1) {
    measured.times = runOnce(options, run, runs, captured).times;
  } else {
    TeeBuffer tee(std::cout.rdbuf(), captured.rdbuf());
    std::ostream out(&tee);
    const TimedRun first = runOnce(options, run, runs, out, true);
    std::cout << elapsedLine(first.phases) << std::flush;
    measured.times = first.times;
  }
  measured.trace = captured.str();
  return measured;
}

int runTrace(const Options& options) {
  if (options.runs == 0 && options.record == nullptr) {
    const PhaseTimes times = traceWorkload(options.trace, std::cout, Progress{});
    if (!options.trace.readOnly) std::cout << elapsedLine(times) << std::flush;
    return 0;
  }
  const RecordFile record(options.record);
  const int runs = options.runs == 0 ? 1 : options.runs;
  MachineWatch watch = announceMachineState();
  const Repetition repetition = repeatRuns(
      runs, makeRunParameters().allowedTimeFactor,
      [&](int run) {
        return watchedRun(watch, [&] { return traceRepeatedRun(options.trace, run, runs); });
      },
      checkAgainstFirstRun(), std::cout);
  reportRuns(repetition, runs, nullptr, options.trace, watch, record);
  return repetition.failure.status;
}

TraceOptions shippedInstanceOptions(const RunParameters& defaults) {
  return {defaults.randomSeed, defaults.maxGenerations, false, kShippedInstance};
}

// One --verify run in this process, started by the parent with --verify-run: the trace of the run
// that it compares with the reference, then the times line.
int makeVerifyRun(const Options& options, const RunParameters& defaults) {
  std::ostringstream captured;
  const TimedRun timed =
      runOnce(shippedInstanceOptions(defaults), options.verifyRun, options.runs, captured);
  std::cout << captured.str() << timesLine(timed.times, thisProcessId()) << std::flush;
  return 0;
}

// Run run of runs as pendrox makes its run: in a new process of this program.
MeasuredRun verifyRunInOwnProcess(const char* startName, int run, int runs) {
  return measuredChildRun(
      run, runs,
      runThisProgram(startName, {kVerifyRunOption, std::to_string(run), std::to_string(runs)}));
}

// Runs the workload with the default options on the shipped instance in the current folder and
// compares each run's trace with the reference of the work this build does.
int verifyBuild(const Options& options, const char* startName) {
  const TraceReference reference = referenceOfThisBuild();
  const RecordFile record(options.record);
  std::cout << "verifying: the workload on " << kShippedInstance << " against the "
            << reference.library << " reference\n"
            << buildLine(buildIdentity()) << std::flush;
  // A missing instance is said at once, without starting a run's process for it.
  if (!std::ifstream(kShippedInstance)) exitWithMessage(missingInstanceMessage(kShippedInstance));
  const RunParameters defaults = makeRunParameters();
  const int runs = options.runs == 0 ? 1 : options.runs;
  MachineWatch watch = announceMachineState();
  const Repetition repetition = repeatRuns(
      runs, defaults.allowedTimeFactor,
      [&](int run) {
        return watchedRun(watch, [&] { return verifyRunInOwnProcess(startName, run, runs); });
      },
      checkAgainstReference(reference), std::cout);
  reportRuns(repetition, runs, reference.library, shippedInstanceOptions(defaults), watch, record);
  if (repetition.failure.status == 0)
    std::cout << checkTrace(repetition.firstTrace, reference).text << std::flush;
  return repetition.failure.status;
}

int runProgram(int argc, char** argv) {
  const RunParameters defaults = makeRunParameters();
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::cout << kUsage << kOptions;
    return 0;
  }
  const Options options = parseOptions(argc, argv, defaults);
  if (options.version) {
    std::cout << versionText(buildIdentity()) << std::flush;
    return 0;
  }
  if (options.verifyRun > 0) return makeVerifyRun(options, defaults);
  if (options.verify) return verifyBuild(options, argv[0]);
  return runTrace(options);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
  // A reader that has gone makes the writes fail, which is reported below, instead of ending the
  // program without a word.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  int status = 1;
  try {
    status = runProgram(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cout << "Sorry, not enough memory to run the workload" << std::endl;
  } catch (const std::exception& error) {
    std::cout << "Error - " << error.what() << std::endl;
  }
  if (!std::cout.flush()) {
    std::cerr << "Error - the output could not be written\n";
    return 1;
  }
  return status;
}
