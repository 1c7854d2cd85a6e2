/*
 * Runs one seeded workload while an observer turns its state into text lines, and repeats such
 * runs while judging their traces. The observer reduces the whole population to a hash, so two
 * runs can be compared as plain text, and stores clock readings from which traceWorkload derives
 * the phase times. The repetition loop knows neither how a run is made nor how it is judged: both
 * come in as callables, and the two check factories supply the judging. Progress goes to standard
 * error, apart from the trace, so it cannot alter what is compared.
 */
#include "workload_trace.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "application.h"

#ifdef _WIN32
#include <io.h>
#define PENDROX_ISATTY _isatty
#define PENDROX_FILENO _fileno
#else
#include <unistd.h>
#define PENDROX_ISATTY isatty
#define PENDROX_FILENO fileno
#endif

namespace {

using Clock = std::chrono::steady_clock;

// FNV-1a 64 over every member: its slot count, then its cells room by room, each value as four
// little-endian bytes.
std::uint64_t hashPopulation(const Timetable* population, int populationSize, int numRooms) {
  std::uint64_t hash = 14695981039346656037ULL;
  auto feed = [&hash](int value) {
    // Shifting an unsigned copy keeps negative cells well defined: -1 feeds four 0xff bytes, while
    // 1 feeds 01 00 00 00.
    const std::uint32_t bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
      hash ^= (bits >> shift) & 0xffu;
      hash *= 1099511628211ULL;
    }
  };
  for (int m = 0; m < populationSize; m++) {
    const int numSlots = numSlotsOf(population[m]);
    // The slot count marks where a member ends. Without it, with one room, members of 1 and 2
    // slots would hash like members of 2 and 1 slots holding the same run of cells.
    feed(numSlots);
    for (int room = 0; room < numRooms; room++)
      for (int slot = 0; slot < numSlots; slot++) feed(population[m][room][slot]);
  }
  return hash;
}

std::string hex(std::uint64_t value) {
  // Sixteen digits, zero-padded so that hashes line up, plus the terminating null.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

double secondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Needs at least one member, because the minimum and maximum start from population[0].
void printPopulationLine(const Timetable* population, int populationSize, int numRooms,
                         std::ostream& out) {
  int minSlots = numSlotsOf(population[0]);
  int maxSlots = minSlots;
  for (int m = 1; m < populationSize; m++) {
    const int slots = numSlotsOf(population[m]);
    if (slots < minSlots) minSlots = slots;
    if (slots > maxSlots) maxSlots = slots;
  }
  out << "population hash=" << hex(hashPopulation(population, populationSize, numRooms))
      << " minSlots=" << minSlots << " maxSlots=" << maxSlots << '\n';
}

// Writes a trace line after each step of the workload and reads the clock between the phases.
struct TraceObserver : WorkloadObserver {
  std::ostream& out;
  const Progress& progress;
  bool readOnly;
  int populationSize;
  // Stays 0 until goOnAfterReading sets it from the instance. The hashes depend on it: with 0
  // rooms they would cover the slot counts but no cells.
  int numRooms;
  Clock::time_point start, constructed, evolved, finished;

  bool goOnAfterReading(const Instance& instance) {
    numRooms = instance.numRooms;
    out << "instance events=" << instance.numEvents << " rooms=" << numRooms
        << " features=" << instance.numFeatures << " students=" << instance.numStudents << '\n';
    showProgress(progress, 0);
    return !readOnly;
  }
  void afterBuilding(const Timetable* population) {
    printPopulationLine(population, populationSize, numRooms, out);
  }
  void afterScoring(const Evolution& evolution) {
    // Read before the hash below is computed, so the cost of this line falls in the generations
    // phase and not in construction.
    constructed = Clock::now();
    out << "initial hash=" << hex(hashPopulation(evolution.population, populationSize, numRooms))
        << " best=" << evolution.bestIndex << " bestDistance=" << evolution.bestDistance
        << " target=" << (evolution.targetReached ? 1 : 0) << '\n';
  }
  void afterGeneration(const Evolution& evolution) {
    // Hashing the population here happens between the constructed and evolved readings, so the
    // generations time includes the tracing itself.
    out << "gen " << evolution.generation << " parents=" << evolution.firstParent << ','
        << evolution.secondParent
        << " hash=" << hex(hashPopulation(evolution.population, populationSize, numRooms))
        << " bestDistance=" << evolution.bestDistance
        << " target=" << (evolution.targetReached ? 1 : 0) << '\n';
    showProgress(progress, evolution.generation);
  }
  void afterLoop(const Evolution& evolution) {
    evolved = Clock::now();
    out << "generations " << evolution.generation << '\n';
  }
  void afterAudit(int failures) { out << "audit failures=" << failures << '\n'; }
  void atEnd() { finished = Clock::now(); }
};

}  // namespace

Progress progressOnTerminal(int runs, int generations) {
  return {PENDROX_ISATTY(PENDROX_FILENO(stderr)) != 0, 1, runs, generations};
}

bool outputIsTerminal() { return PENDROX_ISATTY(PENDROX_FILENO(stdout)) != 0; }

void showProgress(const Progress& progress, int generation) {
  if (!progress.shown) return;
  // The carriage return, with no newline, makes the next call write over this text.
  std::fprintf(stderr, "\rrun %d of %d: generation %d of %d ", progress.run, progress.runs,
               generation, progress.generations);
  std::fflush(stderr);
}

void clearProgress(const Progress& progress) {
  if (!progress.shown) return;
  // Overwrites 60 columns with blanks, then returns the cursor to the start so later output begins
  // on a clean line.
  std::fprintf(stderr, "\r%60s\r", "");
  std::fflush(stderr);
}

PhaseTimes traceWorkload(const TraceOptions& options, std::ostream& out, const Progress& progress) {
  RunParameters parameters = makeRunParameters();
  parameters.randomSeed = options.seed;
  parameters.maxGenerations = options.generations;
  // Kept in a named string because runWorkload receives a pointer into it, which must stay valid
  // for the whole call.
  const std::string missingFile = missingInstanceMessage(options.instance);

  // Seeding must come right before the run: the fingerprint drawn afterwards continues this same
  // sequence.
  std::srand(parameters.randomSeed);
  // Aggregate initialization follows declaration order, with the empty base first, so reordering
  // the observer's fields means reordering this list.
  TraceObserver observer{{}, out, progress, options.readOnly, parameters.populationSize, 0, {},
                         {}, {},  {}};
  observer.start = Clock::now();
  runWorkload(parameters, options.instance, missingFile.c_str(), observer);
  // A read-only run ends here with all times zero and no fingerprint line.
  if (options.readOnly) return {};

  // The next value of the seeded sequence. A run that took a different number of values from
  // std::rand would normally print another number here, even if its earlier lines agree.
  out << "fingerprint " << std::rand() << '\n';
  return {secondsBetween(observer.start, observer.constructed),
          secondsBetween(observer.constructed, observer.evolved),
          secondsBetween(observer.start, observer.finished)};
}

std::string missingInstanceMessage(const char* instance) {
  return std::string("Error - cannot open the instance file '") + instance + "'";
}

std::string elapsedLine(const PhaseTimes& times) {
  char line[160];
  // For times 1.5, 2.25 and 4 this gives construction=1.500 generations=2.250 total=4.000.
  std::snprintf(line, sizeof line, "elapsed construction=%.3f generations=%.3f total=%.3f\n",
                times.construction, times.generations, times.total);
  return line;
}

// With runs below 1 the loop is skipped and the result is empty with status 0.
Repetition repeatRuns(int runs, int allowedTimeFactor, const RunOnce& runOnce,
                      const CheckRun& check, std::ostream& out) {
  Repetition repetition{{}, {}, "", {"", 0}};
  for (int run = 1; run <= runs; run++) {
    const MeasuredRun measured = runOnce(run);
    repetition.failure = measured.failure;
    if (repetition.failure.status != 0) {
      out << repetition.failure.text << std::flush;
      break;
    }
    // The flush makes a write error show up in the stream state now, where the test of out below
    // can see it.
    out << runLine(run, runs, measured.times, allowedTimeFactor) << std::flush;
    // Stored before the check, so a run that fails its check still counts among the results.
    repetition.times.push_back(measured.times);
    repetition.processIds.push_back(measured.processId);
    if (run == 1) repetition.firstTrace = measured.trace;
    repetition.failure = check(run, measured.trace);
    if (repetition.failure.status != 0) out << repetition.failure.text << std::flush;
    // Changes the status alone, so a text already set by the check is kept.
    if (!out) repetition.failure.status = 1;
    if (repetition.failure.status != 0) break;
  }
  return repetition;
}

CheckRun checkAgainstReference(const TraceReference& reference) {
  // Captured by value, since the returned function can outlive the caller's reference.
  return [reference](int, const std::string& trace) { return checkTrace(trace, reference); };
}

CheckRun checkAgainstFirstRun() {
  // Shared ownership lets copies of the returned function see the same first trace, and lets the
  // lambda change it although its call operator is const. Run 1 must be checked before later runs,
  // or they would be compared with an empty string.
  auto first = std::make_shared<std::string>();
  return [first](int run, const std::string& trace) {
    if (run == 1) *first = trace;
    return run == 1 ? CheckOutcome{"", 0} : compareWithFirstRun(*first, trace, run);
  };
}

CheckOutcome compareWithFirstRun(const std::string& first, const std::string& later, int run) {
  LineDifference difference;
  // The difference is read only after firstDifference has reported one.
  if (!firstDifference(first, later, difference)) return {"", 0};
  const std::string laterRun = "run " + std::to_string(run);
  return {"not repeated: line " + std::to_string(difference.lineNumber) + " of " + laterRun +
              " differs from run 1 (state left over from an earlier run)\n  run 1: " +
              difference.expected + "\n  " + laterRun + ": " + difference.got + '\n',
          1};
}
