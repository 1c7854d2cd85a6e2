// The benchmark driver and the evolution run.
//
// The timed workload exists once, in runWorkload: pendrox times it with a SilentObserver, and
// pendrox-trace runs the same function with an observer that prints what each step did. Every
// step receives what it needs; nothing is global.
#ifndef PENDROX_APPLICATION_H
#define PENDROX_APPLICATION_H

#include <chrono>
#include <ctime>

#include "ggafunctions.h"
#include "readinputandmakematricies.h"

// The fixed values that configure the workload.
struct RunParameters {
  int populationSize;
  int maxGenerations;
  int randomSeed;
  int ff;
  int allowedTimeFactor;
  double crossoverRate;
  int localSearchFactor;
  int mutationSlotRange;
  int costExponent;
  int numSlots;
  double tournamentProbability;
};
RunParameters makeRunParameters();

// Opens fileName and reads the instance; when the file cannot be opened, writes
// missingFileMessage and ends the program with status 1.
Instance loadInstance(const char* fileName, int numSlots, const char* missingFileMessage);

// The state of one evolution run: the population with its parallel scores and distances, and the
// best record. Made by scoreInitialPopulation from the population of buildPopulation, released by
// releaseEvolution.
struct Evolution {
  Timetable* population;
  double* scores;
  int* distances;
  Timetable bestTimetable;
  int bestDistance;
  int bestIndex;
  bool targetReached;
  int generation;
  int firstParent;
  int secondParent;
};

// The steps of the evolution run, in the order runEvolution calls them.
Timetable* buildPopulation(const RunParameters& parameters, const Instance& instance);
Evolution scoreInitialPopulation(Timetable* population, const RunParameters& parameters,
                                 const Instance& instance);
bool evolutionGoesOn(const Evolution& evolution, const RunParameters& parameters);
void runGeneration(Evolution& evolution, const RunParameters& parameters, const Instance& instance);
// Audits every member; returns the number of members with a violation.
int auditPopulation(const Evolution& evolution, const RunParameters& parameters,
                    const Instance& instance);
void releaseEvolution(Evolution& evolution, const RunParameters& parameters,
                      const Instance& instance);

// The hooks of the workload, called at fixed points of it. An observer derives from
// WorkloadObserver and declares only the hooks it uses, which hide the empty ones here; runWorkload
// is a template over the observer's own type, so every call is bound when it compiles (no virtual
// call). The hooks only watch: they draw no random number and change nothing of the run. One
// decides something: goOnAfterReading returns whether the run goes on after the instance is read
// (pendrox-trace --read-only returns false); the instance is released all the same.
struct WorkloadObserver {
  bool goOnAfterReading(const Instance&) { return true; }
  void afterBuilding(const Timetable*) {}
  void afterScoring(const Evolution&) {}
  void afterGeneration(const Evolution&) {}
  void afterLoop(const Evolution&) {}
  void afterAudit(int) {}
  void atEnd() {}
};
// pendrox's own observer: every hook empty, so its runWorkload compiles to the bare workload.
struct SilentObserver : WorkloadObserver {};

// The evolution run: build and score the population, the generation loop, the audit, the release.
template <typename Observer>
void runEvolution(const RunParameters& parameters, const Instance& instance, Observer& observer) {
  Timetable* population = buildPopulation(parameters, instance);
  observer.afterBuilding(population);
  Evolution evolution = scoreInitialPopulation(population, parameters, instance);
  observer.afterScoring(evolution);
  while (evolutionGoesOn(evolution, parameters)) {
    runGeneration(evolution, parameters, instance);
    observer.afterGeneration(evolution);
  }
  observer.afterLoop(evolution);
  observer.afterAudit(auditPopulation(evolution, parameters, instance));
  releaseEvolution(evolution, parameters, instance);
}

// The timed workload, after the seeding: read the instance file and build its matrices, run the
// evolution, release everything. When the file cannot be opened, writes missingFileMessage and
// ends the program with status 1.
template <typename Observer>
void runWorkload(const RunParameters& parameters, const char* instanceFileName,
                 const char* missingFileMessage, Observer& observer) {
  Instance instance = loadInstance(instanceFileName, parameters.numSlots, missingFileMessage);
  if (observer.goOnAfterReading(instance)) runEvolution(parameters, instance, observer);
  releaseInstance(instance);
  observer.atEnd();
}

// One reading of the clocks that time the workload: wall-clock seconds, of which the report is
// made, and a monotonic reading, which shows whether the wall clock was set during the run.
struct ClockReading {
  std::time_t wallSeconds;
  std::chrono::steady_clock::duration monotonic;
};
using ReadClock = ClockReading (*)();
// time() and std::chrono::steady_clock.
ClockReading readSystemClock();

// The whole program: dialogue, timed workload, report; readClock takes the two time points.
// Returns the exit status: 1 after a refusal, a failure or output that could not be written.
int runBenchmark(int argc, ReadClock readClock);

#endif  // PENDROX_APPLICATION_H
