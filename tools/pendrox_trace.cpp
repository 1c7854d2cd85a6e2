// pendrox-trace: runs the benchmark workload on an instance file and prints what it did, so that
// two builds can be compared line by line; with --verify, compares a run on the shipped instance
// with the reference built into the program.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <ostream>
#include <sstream>
#include <string>

#include "application.h"
#include "trace_verify.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kUsage =
    "usage: pendrox-trace [--seed N] [--generations N] [--read-only] INSTANCE\n"
    "       pendrox-trace --verify\n";
const char* const kShippedInstance = "benchmarkinput.ttp";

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
  int seed;
  int generations;
  bool readOnly;
  const char* instance;
};

Options parseOptions(int argc, char** argv, const RunParameters& defaults) {
  Options options{defaults.randomSeed, defaults.maxGenerations, false, nullptr};
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      options.seed = parseCount(argv[++i]);
    } else if (std::strcmp(argv[i], "--generations") == 0 && i + 1 < argc) {
      options.generations = parseCount(argv[++i]);
    } else if (std::strcmp(argv[i], "--read-only") == 0) {
      options.readOnly = true;
    } else if (argv[i][0] == '-' || options.instance != nullptr) {
      exitWithUsage();
    } else {
      options.instance = argv[i];
    }
  }
  if (options.instance == nullptr) exitWithUsage();
  return options;
}

// FNV-1a 64 over every member: its slot count, then its cells room by room, each value as four
// little-endian bytes.
std::uint64_t hashPopulation(const Timetable* population, int populationSize, int numRooms) {
  std::uint64_t hash = 14695981039346656037ULL;
  auto feed = [&hash](int value) {
    const std::uint32_t bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
      hash ^= (bits >> shift) & 0xffu;
      hash *= 1099511628211ULL;
    }
  };
  for (int m = 0; m < populationSize; m++) {
    const int numSlots = numSlotsOf(population[m]);
    feed(numSlots);
    for (int room = 0; room < numRooms; room++)
      for (int slot = 0; slot < numSlots; slot++) feed(population[m][room][slot]);
  }
  return hash;
}

std::string hex(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

double secondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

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

// Seconds on the monotonic clock: the construction, the generations and the whole workload.
struct PhaseTimes {
  double construction;
  double generations;
  double total;
};

// Runs the workload on options.instance and writes its trace lines to out (the audit's findings go
// to standard output, before its line). With options.readOnly, stops after the instance line.
PhaseTimes traceWorkload(const Options& options, std::ostream& out) {
  RunParameters parameters = makeRunParameters();
  parameters.randomSeed = options.seed;
  parameters.maxGenerations = options.generations;
  const int populationSize = parameters.populationSize;

  std::srand(parameters.randomSeed);
  const Clock::time_point start = Clock::now();
  const std::string missingFile =
      std::string("Error - cannot open the instance file '") + options.instance + "'";
  Instance instance = loadInstance(options.instance, parameters.numSlots, missingFile.c_str());
  const int numRooms = instance.numRooms;
  out << "instance events=" << instance.numEvents << " rooms=" << numRooms
      << " features=" << instance.numFeatures << " students=" << instance.numStudents << '\n';
  if (options.readOnly) {
    releaseInstance(instance);
    return {};
  }

  Timetable* population = buildPopulation(parameters, instance);
  printPopulationLine(population, populationSize, numRooms, out);
  Evolution evolution = scoreInitialPopulation(population, parameters, instance);
  const Clock::time_point constructed = Clock::now();
  out << "initial hash=" << hex(hashPopulation(population, populationSize, numRooms))
      << " best=" << evolution.bestIndex << " bestDistance=" << evolution.bestDistance
      << " target=" << (evolution.targetReached ? 1 : 0) << '\n';

  while (evolutionGoesOn(evolution, parameters)) {
    runGeneration(evolution, parameters, instance);
    out << "gen " << evolution.generation << " parents=" << evolution.firstParent << ','
        << evolution.secondParent
        << " hash=" << hex(hashPopulation(evolution.population, populationSize, numRooms))
        << " bestDistance=" << evolution.bestDistance
        << " target=" << (evolution.targetReached ? 1 : 0) << '\n';
  }
  const Clock::time_point evolved = Clock::now();
  out << "generations " << evolution.generation << '\n';

  const int failures = auditPopulation(evolution, parameters, instance);
  out << "audit failures=" << failures << '\n';
  releaseEvolution(evolution, parameters, instance);
  releaseInstance(instance);
  const Clock::time_point finished = Clock::now();

  out << "fingerprint " << std::rand() << '\n';
  return {secondsBetween(start, constructed), secondsBetween(constructed, evolved),
          secondsBetween(start, finished)};
}

int runTrace(const Options& options) {
  const PhaseTimes times = traceWorkload(options, std::cout);
  if (options.readOnly) return 0;
  char elapsed[160];
  std::snprintf(elapsed, sizeof elapsed, "elapsed construction=%.3f generations=%.3f total=%.3f",
                times.construction, times.generations, times.total);
  std::cout << elapsed << std::endl;
  return 0;
}

// Runs the workload with the default options on the shipped instance in the current folder and
// compares its trace with the reference of this build's C library.
int verifyBuild(const RunParameters& defaults) {
  const TraceReference reference = referenceOfThisBuild();
  if (reference.trace == nullptr) {
    const Verdict verdict = verdictWithoutReference();
    std::cout << verdict.text << std::flush;
    return verdict.status;
  }
  std::cout << "verifying: the workload on " << kShippedInstance << " against the "
            << reference.library << " reference" << std::endl;
  const Options options{defaults.randomSeed, defaults.maxGenerations, false, kShippedInstance};
  std::ostringstream trace;
  const double cpuAtStart = processCpuSeconds();
  const PhaseTimes times = traceWorkload(options, trace);
  const double cpuSeconds = processCpuSeconds() - cpuAtStart;
  const Verdict verdict = verdictOn(trace.str(), reference);
  std::cout << timingReport(times.total, cpuSeconds) << verdict.text << std::flush;
  return verdict.status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const RunParameters defaults = makeRunParameters();
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      std::cout << kUsage;
      return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--verify") == 0) return verifyBuild(defaults);
    return runTrace(parseOptions(argc, argv, defaults));
  } catch (const std::bad_alloc&) {
    std::cout << "Sorry, not enough memory to run the workload" << std::endl;
  } catch (const std::exception& error) {
    std::cout << "Error - " << error.what() << std::endl;
  }
  return 1;
}
