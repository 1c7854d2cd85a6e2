/*
 * Runs the benchmark from the dialogue to the report and supplies the steps of the evolution run
 * it times. runBenchmark reads the clock, seeds rand(), and calls runWorkload, which loads the
 * instance and drives the steps here: build, score, repeat generations, audit, release. An
 * Evolution carries the population, its parallel arrays and the best record from step to step. The
 * draws come from one shared rand() sequence, so adding, dropping or reordering a step that draws
 * changes the work being timed.
 */
#include "application.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <limits>
#include <new>

#include "crossoverfunction.h"
#include "failure.h"
#include "initpopgenerator.h"
#include "populationevaluation.h"
#include "randomwork.h"
#include "scoringfn.h"
#include "selectionfunctions.h"

namespace {

const char* const kInstanceFileName = "benchmarkinput.ttp";
const char* const kMissingInstanceMessage =
    "There was an error. Please ensure that the file 'benchmarkinput.ttp' is in the same folder "
    "as the benchmarking program itself";

const char* const kBanner[] = {
    "\nBenchmarking Program for Orvanta\n",
    "---------------------------------------------------------------------\n",
    "\nThis program should be run when your machine is not being used for anything else. Things "
    "to check : \n",
    "   - There are no unnecessary windows open \n",
    "   - There are no significant OS background processes going on (e.g. back-up) \n",
    "   - There are no remote users on the computer \n",
    "   - There are no CPU sharing processes running (e.g. SETI at home, United Devices, DREAM) "
    "\n\n",
};

}  // namespace

// All values are constants except allowedTimeFactor, which follows the random work this build
// does.
RunParameters makeRunParameters() {
  RunParameters parameters{};
  parameters.populationSize = 100;
  parameters.maxGenerations = 100;
  parameters.randomSeed = 200480;
  parameters.ff = 4;
  parameters.allowedTimeFactor = allowedTimeFactorFor(randomWorkOfThisBuild());
  parameters.crossoverRate = 0.9;
  parameters.localSearchFactor = 1000;
  parameters.mutationSlotRange = 1;
  parameters.costExponent = 2;
  // Serves both as the number of columns a timetable starts with and as the target that ends the
  // run early.
  parameters.numSlots = 45;
  parameters.tournamentProbability = 0.9;
  return parameters;
}

Instance loadInstance(const char* fileName, int numSlots, const char* missingFileMessage) {
  std::ifstream in(fileName);
  // exitWithMessage does not return, so readInstance only ever receives a stream that opened.
  if (!in) exitWithMessage(missingFileMessage);
  Instance instance = readInstance(in, fileName, numSlots);
  in.close();
  return instance;
}

Timetable* buildPopulation(const RunParameters& parameters, const Instance& instance) {
  return makeInitialPopulation(parameters.populationSize, instance.numEvents, instance.numRooms,
                               parameters.numSlots, instance.numPlaces, instance.eventPlace,
                               instance.eventConflict, instance.eventRoom);
}

// Takes over population: the returned Evolution holds the pointer, and releaseEvolution deletes
// it. Value initialisation starts generation at 0 and targetReached at false.
Evolution scoreInitialPopulation(Timetable* population, const RunParameters& parameters,
                                 const Instance& instance) {
  const int populationSize = parameters.populationSize;
  const int numRooms = instance.numRooms;
  Evolution evolution{};
  evolution.population = population;
  // The nothrow form yields null on failure, so the test below can end the program with the usual
  // message instead of an exception.
  evolution.scores = new (std::nothrow) double[populationSize];
  evolution.distances = new (std::nothrow) int[populationSize];
  if (evolution.scores == nullptr || evolution.distances == nullptr)
    exitOutOfMemory("scores and distances");

  // Filled by position, so the order must match the fields of Scoring.
  const Scoring scoring = {parameters.ff,       numRooms,
                           parameters.numSlots, instance.totalNumConflict,
                           instance.eventSize,  parameters.costExponent};
  for (int i = 0; i < populationSize; i++) {
    // Inversion comes before scoring, so the score describes the slot order the member keeps. It
    // also draws from rand(), which makes one call per member part of the fixed sequence.
    invert(population[i], numRooms);
    evolution.scores[i] = scoreByFf(scoring, population[i]);
    evolution.distances[i] = distanceToFeasibility(population[i], numRooms, parameters.numSlots);
  }

  // A start above any real distance: a distance counts events in some of the slots, so with 400
  // events it is at most 400 against a start of 4000.
  evolution.bestDistance = instance.numEvents * 10;
  evolution.bestIndex = 0;
  for (int i = 0; i < populationSize; i++) {
    // The strict comparison keeps the lowest index among equal distances.
    if (evolution.distances[i] < evolution.bestDistance) {
      evolution.bestIndex = i;
      evolution.bestDistance = evolution.distances[i];
    }
  }
  evolution.bestTimetable = makeTimetable(numRooms);
  // The best record has rows of its own, so later changes to the member leave it intact.
  copyTimetable(population[evolution.bestIndex], evolution.bestTimetable, numRooms);
  // With a target of 45, a best timetable of 45 slots ends the run before the first generation;
  // one of 46 lets it go on.
  evolution.targetReached = numSlotsOf(evolution.bestTimetable) <= parameters.numSlots;
  return evolution;
}

bool evolutionGoesOn(const Evolution& evolution, const RunParameters& parameters) {
  return evolution.generation < parameters.maxGenerations && !evolution.targetReached;
}

void runGeneration(Evolution& evolution, const RunParameters& parameters,
                   const Instance& instance) {
  const int populationSize = parameters.populationSize;
  evolution.firstParent = tournamentSelectFirstParent(evolution.scores, populationSize,
                                                      parameters.tournamentProbability);
  // Needs the index of the first parent, so it must follow the first selection.
  evolution.secondParent = tournamentSelectSecondParent(
      evolution.scores, populationSize, parameters.tournamentProbability, evolution.firstParent);
  crossOver(evolution.population, evolution.firstParent, evolution.secondParent, instance.numRooms,
            instance.numEvents, instance.eventRoom, instance.eventConflict, instance.eventSize,
            instance.totalNumConflict, populationSize, parameters.mutationSlotRange,
            parameters.numSlots, evolution.scores, parameters.costExponent,
            parameters.crossoverRate, evolution.distances, parameters.ff,
            parameters.localSearchFactor);
  // Each pass draws a member, then invert draws its segment. The same member can come up more than
  // once. Reversing slots leaves the distances valid, since they depend on how full the slots are
  // and not on their order.
  for (int i = 0; i < 4; i++)
    invert(evolution.population[std::rand() % populationSize], instance.numRooms);
  evolution.targetReached =
      checkPopulation(evolution.population, evolution.distances, evolution.bestDistance,
                      evolution.bestTimetable, populationSize, instance.numRooms);
  // Counts completed generations, including the one that reaches the target.
  evolution.generation++;
}

int auditPopulation(const Evolution& evolution, const RunParameters& parameters,
                    const Instance& instance) {
  int failures = 0;
  // Counts members, not violations: a member with three clashes adds 1, though checkFeasibilty
  // prints a line for each clash.
  for (int i = 0; i < parameters.populationSize; i++)
    if (!checkFeasibilty(evolution.population[i], instance.numRooms, instance.numEvents,
                         instance.eventConflict, instance.eventRoom))
      failures++;
  return failures;
}

// Call once per run, with the numRooms the timetables were made with. Each timetable's rows go
// before the array that holds the pointers to them.
void releaseEvolution(Evolution& evolution, const RunParameters& parameters,
                      const Instance& instance) {
  for (int i = 0; i < parameters.populationSize; i++)
    releaseTimetable(evolution.population[i], instance.numRooms);
  delete[] evolution.population;
  releaseTimetable(evolution.bestTimetable, instance.numRooms);
  delete[] evolution.scores;
  delete[] evolution.distances;
  evolution = Evolution{};
}

ClockReading readSystemClock() {
  // The monotonic value has an arbitrary origin, so only the difference of two readings means
  // anything.
  return {std::time(nullptr), std::chrono::steady_clock::now().time_since_epoch()};
}

namespace {

// Standard output failed (closed, or a full disk behind it): the user cannot see the dialogue or
// the result, so standard error says so.
int reportLostOutput() {
  std::cerr << "Error - the result could not be written" << std::endl;
  return 1;
}

// Reads up to and including the next line end, or to the end of the input.
void skipRestOfLine() { std::cin.ignore(std::numeric_limits<std::streamsize>::max(), '\n'); }

// The answer is the first character other than white space; the rest of its line is read with
// it, so that a longer answer ("yes") leaves nothing for the final wait.
bool userConfirms() {
  char answer = 0;
  // Input that ends before an answer counts as a refusal.
  if (!(std::cin >> answer)) return false;
  skipRestOfLine();
  return answer == 'y' || answer == 'Y';
}

// The wall-clock difference in whole seconds, unless the monotonic clock saw more than two
// seconds more or less: then the wall clock was set during the run, and the monotonic whole
// seconds are the elapsed time.
int elapsedSeconds(const ClockReading& start, const ClockReading& end) {
  const auto wallSeconds = end.wallSeconds - start.wallSeconds;
  const auto monotonic = end.monotonic - start.monotonic;
  const double monotonicSeconds = std::chrono::duration<double>(monotonic).count();
  // Whole-second readings alone can differ from the true time by almost a second, hence the
  // tolerance. If the wall clock is set forward an hour during a run of 80.4 seconds, it shows
  // about 3680, the gap exceeds 2, and the result is 80.
  if (std::fabs(static_cast<double>(wallSeconds) - monotonicSeconds) <= 2.0)
    return static_cast<int>(wallSeconds);
  return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(monotonic).count());
}

}  // namespace

int runBenchmark(int argc, ReadClock readClock) {
  for (const char* text : kBanner) std::cout << text;
  // A stream failure persists, so one test covers every banner line.
  if (!std::cout) return reportLostOutput();
  if (argc > 1) {
    std::cout << "USAGE: pendrox\n";
    return 1;
  }
  std::cout << "Do you want to benchmark your machine now? (y, n) >> " << std::flush;
  if (!std::cout) return reportLostOutput();
  if (!userConfirms()) {
    std::cout << "You did not press 'y' or 'Y'. Exiting...\n";
    return 1;
  }
  std::cout << "\nYour machine is now being benchmarked. Please wait..." << std::endl;
  if (!std::cout) return reportLostOutput();
  // Read after the answer and the flushed message, so time spent waiting for the user is not
  // counted.
  const ClockReading start = readClock();

  const RunParameters parameters = makeRunParameters();
  if (parameters.ff == 0) {
    std::cout << "Error - no ff selected\n\n";
    return 1;
  }
  // Must precede runWorkload, whose steps draw from this sequence.
  std::srand(parameters.randomSeed);
  SilentObserver silent;
  runWorkload(parameters, kInstanceFileName, kMissingInstanceMessage, silent);

  const ClockReading end = readClock();
  // The fraction is dropped before multiplying: 80 whole seconds and a factor of 10 would give
  // 800, even if 80.9 had passed.
  const int allowedSeconds = elapsedSeconds(start, end) * parameters.allowedTimeFactor;
  std::cout << "\nBenchmarking finished.\n\nYou are allowed to run your algorithm for "
            << allowedSeconds << " seconds on this machine\n";
  std::cout << "Press enter to continue..." << std::flush;
  if (!std::cout) return reportLostOutput();
  skipRestOfLine();  // the Enter; input that has ended ends the wait at once
  return 0;
}
