// The benchmark driver and the evolution run.
//
// The workload is split into steps so that a tool can observe the run between them; pendrox runs
// them back to back in runWorkload. Every step receives what it needs; nothing is global.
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
// best record. Created by startEvolution, released by releaseEvolution.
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

// The steps of the run, in the order runEvolution calls them.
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
void runEvolution(const RunParameters& parameters, const Instance& instance);

// The timed workload: read benchmarkinput.ttp, run the evolution, release everything.
void runWorkload(const RunParameters& parameters);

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
