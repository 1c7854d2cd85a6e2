// pendrox-trace: runs the benchmark workload on an instance file and prints what it did, so that
// two builds can be compared line by line; with --verify, compares runs on the shipped instance
// with the reference built into the program. --runs repeats the run and judges how steady its
// time is; --record writes the figures as a JSON document.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <new>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "application.h"
#include "run_record.h"
#include "run_summary.h"
#include "trace_verify.h"
#include "workload_trace.h"

namespace {

const char* const kUsage =
    "usage: pendrox-trace [--seed N] [--generations N] [--runs N] [--record FILE] INSTANCE\n"
    "       pendrox-trace --read-only INSTANCE\n"
    "       pendrox-trace --verify [--runs N] [--record FILE]\n"
    "       pendrox-trace --version\n";
const char* const kShippedInstance = "benchmarkinput.ttp";
const int kMostRuns = 20;

[[noreturn]] void exitWithUsage() {
  std::cerr << kUsage;
  std::exit(2);
}

int parseCount(const char* text) {
  if (text == nullptr || *text == '\0') exitWithUsage();
  long long value = 0;
  for (const char* c = text; *c != '\0'; c++) {
    if (*c < '0' || *c > '9') exitWithUsage();
    value = value * 10 + (*c - '0');
    if (value > 2147483647) exitWithUsage();
  }
  return static_cast<int>(value);
}

struct Options {
  TraceOptions trace;
  bool verify;
  bool version;
  bool traceOptionGiven;  // --seed, --generations or --read-only, which --verify does not take
  int runs;               // 0 when --runs is not given: one run, printed as before
  const char* record;     // nullptr without --record
};

void checkCombination(const Options& options) {
  if (options.version) return;
  if (options.verify == (options.trace.instance != nullptr)) exitWithUsage();
  if (options.verify && options.traceOptionGiven) exitWithUsage();
  if (options.trace.readOnly && (options.runs != 0 || options.record != nullptr)) exitWithUsage();
  if (options.runs < 0 || options.runs > kMostRuns) exitWithUsage();
}

Options parseOptions(int argc, char** argv, const RunParameters& defaults) {
  Options options{{defaults.randomSeed, defaults.maxGenerations, false, nullptr},
                  false,
                  false,
                  false,
                  0,
                  nullptr};
  for (int i = 1; i < argc; i++) {
    const bool hasValue = i + 1 < argc;
    if (argc == 2 && std::strcmp(argv[i], "--version") == 0) {
      options.version = true;
    } else if (std::strcmp(argv[i], "--verify") == 0 && !options.verify) {
      options.verify = true;
    } else if (std::strcmp(argv[i], "--seed") == 0 && hasValue) {
      options.trace.seed = parseCount(argv[++i]);
      options.traceOptionGiven = true;
    } else if (std::strcmp(argv[i], "--generations") == 0 && hasValue) {
      options.trace.generations = parseCount(argv[++i]);
      options.traceOptionGiven = true;
    } else if (std::strcmp(argv[i], "--read-only") == 0) {
      options.trace.readOnly = true;
      options.traceOptionGiven = true;
    } else if (std::strcmp(argv[i], "--runs") == 0 && hasValue) {
      options.runs = parseCount(argv[++i]);
      if (options.runs == 0) exitWithUsage();
    } else if (std::strcmp(argv[i], "--record") == 0 && hasValue && argv[i + 1][0] != '\0') {
      options.record = argv[++i];
    } else if (argv[i][0] == '-' || options.trace.instance != nullptr) {
      exitWithUsage();
    } else {
      options.trace.instance = argv[i];
    }
  }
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

// The record file, opened before the first run so that a path that cannot be written fails at
// once; write fills it after the last.
class RecordFile {
 public:
  explicit RecordFile(const char* path) : path_(path) {
    if (path_ == nullptr) return;
    if (!recordsSupported()) fail("this pendrox-trace was built without the JSON library");
    file_.open(path_, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file_) fail("cannot write the record");
  }
  void write(const RunRecord& record) {
    if (path_ == nullptr) return;
    file_ << recordJson(record, buildIdentity(), machineIdentity(), utcNow());
    file_.close();
    if (!file_) fail("cannot write the record");
  }

 private:
  [[noreturn]] void fail(const char* what) {
    std::cout << "Error - " << what << " '" << path_ << "'" << std::endl;
    std::exit(1);
  }
  const char* path_;
  std::ofstream file_;
};

// One run of the workload, its trace written to out, with its phase times and CPU seconds; a
// trace that is printed as it happens shows no progress line on the same terminal.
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

// The summary and the verdict of the runs made, and the record.
void reportRuns(const Repetition& repetition, const char* reference, const TraceOptions& options,
                RecordFile& record) {
  const RunParameters parameters = makeRunParameters();
  const RunSummary summary = summarizeRuns(repetition.times, parameters.allowedTimeFactor);
  const Steadiness steadiness = judgeRuns(repetition.times, summary, buildIdentity().releaseBuild);
  const bool completed = repetition.failure.status == 0;
  if (completed) std::cout << summaryLines(summary) << verdictLine(steadiness) << std::flush;
  record.write({options.instance, reference, repetition.times, summary, steadiness,
                completed && reference != nullptr, fingerprintOf(repetition.firstTrace)});
}

// The first run's trace goes to standard output as it happens, with its elapsed line; every later
// run's trace must be the same.
RunTimes traceRepeatedRun(const TraceOptions& options, int run, int runs, std::string& trace) {
  std::ostringstream captured;
  if (run > 1) {
    const TimedRun later = runOnce(options, run, runs, captured);
    trace = captured.str();
    return later.times;
  }
  TeeBuffer tee(std::cout.rdbuf(), captured.rdbuf());
  std::ostream out(&tee);
  const TimedRun first = runOnce(options, run, runs, out, true);
  trace = captured.str();
  std::cout << elapsedLine(first.phases) << std::flush;
  return first.times;
}

int runTrace(const Options& options) {
  if (options.runs == 0 && options.record == nullptr) {
    const PhaseTimes times = traceWorkload(options.trace, std::cout, Progress{});
    if (!options.trace.readOnly) std::cout << elapsedLine(times) << std::flush;
    return 0;
  }
  RecordFile record(options.record);
  const int runs = options.runs == 0 ? 1 : options.runs;
  std::string first;
  const Repetition repetition = repeatRuns(
      runs,
      [&](int run, std::string& trace) {
        return traceRepeatedRun(options.trace, run, runs, trace);
      },
      [&](int run, const std::string& trace) {
        if (run == 1) first = trace;
        return run == 1 ? Verdict{"", 0} : compareWithFirstRun(first, trace, run);
      },
      std::cout);
  reportRuns(repetition, nullptr, options.trace, record);
  return repetition.failure.status;
}

// Runs the workload with the default options on the shipped instance in the current folder and
// compares each run's trace with the reference of this build's C library.
int verifyBuild(const Options& options, const RunParameters& defaults) {
  const TraceReference reference = referenceOfThisBuild();
  if (reference.trace == nullptr) {
    const Verdict verdict = verdictWithoutReference();
    std::cout << verdict.text << std::flush;
    return verdict.status;
  }
  RecordFile record(options.record);
  std::cout << "verifying: the workload on " << kShippedInstance << " against the "
            << reference.library << " reference\n"
            << buildLine(buildIdentity()) << std::flush;
  const TraceOptions shipped{defaults.randomSeed, defaults.maxGenerations, false, kShippedInstance};
  const int runs = options.runs == 0 ? 1 : options.runs;
  const Repetition repetition = repeatRuns(
      runs,
      [&](int number, std::string& trace) {
        std::ostringstream captured;
        const TimedRun timed = runOnce(shipped, number, runs, captured);
        trace = captured.str();
        return timed.times;
      },
      [&](int, const std::string& trace) { return verdictOn(trace, reference); }, std::cout);
  reportRuns(repetition, reference.library, shipped, record);
  if (repetition.failure.status == 0)
    std::cout << verdictOn(repetition.firstTrace, reference).text << std::flush;
  return repetition.failure.status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const RunParameters defaults = makeRunParameters();
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      std::cout << kUsage;
      return 0;
    }
    const Options options = parseOptions(argc, argv, defaults);
    if (options.version) {
      std::cout << versionText(buildIdentity()) << std::flush;
      return 0;
    }
    if (options.verify) return verifyBuild(options, defaults);
    return runTrace(options);
  } catch (const std::bad_alloc&) {
    std::cout << "Sorry, not enough memory to run the workload" << std::endl;
  } catch (const std::exception& error) {
    std::cout << "Error - " << error.what() << std::endl;
  }
  return 1;
}
