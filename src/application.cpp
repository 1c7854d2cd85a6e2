#include "application.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <new>

#include "crossoverfunction.h"
#include "initpopgenerator.h"
#include "populationevaluation.h"
#include "scoringfn.h"
#include "selectionfunctions.h"

namespace {

const char* const kInstanceFileName = "benchmarkinput.ttp";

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

RunParameters makeRunParameters() {
  RunParameters parameters{};
  parameters.populationSize = 100;
  parameters.maxGenerations = 100;
  parameters.randomSeed = 200480;
  parameters.ff = 4;
#ifdef _WIN32
  parameters.allowedTimeFactor = 13;
#else
  parameters.allowedTimeFactor = 12;
#endif
  parameters.crossoverRate = 0.9;
  parameters.localSearchFactor = 1000;
  parameters.mutationSlotRange = 1;
  parameters.costExponent = 2;
  parameters.numSlots = 45;
  parameters.tournamentProbability = 0.9;
  return parameters;
}

Instance loadInstance(const char* fileName, int numSlots, const char* missingFileMessage) {
  std::ifstream in(fileName);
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

Evolution scoreInitialPopulation(Timetable* population, const RunParameters& parameters,
                                 const Instance& instance) {
  const int populationSize = parameters.populationSize;
  const int numRooms = instance.numRooms;
  Evolution evolution{};
  evolution.population = population;
  evolution.scores = new (std::nothrow) double[populationSize];
  evolution.distances = new (std::nothrow) int[populationSize];
  if (evolution.scores == nullptr || evolution.distances == nullptr)
    exitOutOfMemory("scores and distances");

  for (int i = 0; i < populationSize; i++) {
    invert(population[i], numRooms);
    evolution.scores[i] =
        scoreByFf(parameters.ff, population[i], numRooms, parameters.numSlots,
                  instance.totalNumConflict, instance.eventSize, parameters.costExponent);
    evolution.distances[i] = distanceToFeasibility(population[i], numRooms, parameters.numSlots);
  }

  evolution.bestDistance = instance.numEvents * 10;
  evolution.bestIndex = 0;
  for (int i = 0; i < populationSize; i++) {
    if (evolution.distances[i] < evolution.bestDistance) {
      evolution.bestIndex = i;
      evolution.bestDistance = evolution.distances[i];
    }
  }
  evolution.bestTimetable = makeTimetable(numRooms);
  copyTimetable(population[evolution.bestIndex], evolution.bestTimetable, numRooms);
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
  evolution.secondParent = tournamentSelectSecondParent(
      evolution.scores, populationSize, parameters.tournamentProbability, evolution.firstParent);
  crossOver(evolution.population, evolution.firstParent, evolution.secondParent, instance.numRooms,
            instance.numEvents, instance.eventRoom, instance.eventConflict, instance.eventSize,
            instance.totalNumConflict, populationSize, parameters.mutationSlotRange,
            parameters.numSlots, evolution.scores, parameters.costExponent,
            parameters.crossoverRate, evolution.distances, parameters.ff,
            parameters.localSearchFactor);
  for (int i = 0; i < 4; i++)
    invert(evolution.population[std::rand() % populationSize], instance.numRooms);
  evolution.targetReached =
      checkPopulation(evolution.population, evolution.distances, evolution.bestDistance,
                      evolution.bestTimetable, populationSize, instance.numRooms);
  evolution.generation++;
}

int auditPopulation(const Evolution& evolution, const RunParameters& parameters,
                    const Instance& instance) {
  int failures = 0;
  for (int i = 0; i < parameters.populationSize; i++)
    if (!checkFeasibilty(evolution.population[i], instance.numRooms, instance.numEvents,
                         instance.eventConflict, instance.eventRoom))
      failures++;
  return failures;
}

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

void runEvolution(const RunParameters& parameters, const Instance& instance) {
  Evolution evolution =
      scoreInitialPopulation(buildPopulation(parameters, instance), parameters, instance);
  while (evolutionGoesOn(evolution, parameters)) runGeneration(evolution, parameters, instance);
  auditPopulation(evolution, parameters, instance);
  releaseEvolution(evolution, parameters, instance);
}

void runWorkload(const RunParameters& parameters) {
  Instance instance = loadInstance(
      kInstanceFileName, parameters.numSlots,
      "There was an error. Please ensure that the file 'benchmarkinput.ttp' is in the same folder "
      "as the benchmarking program itself");
  runEvolution(parameters, instance);
  releaseInstance(instance);
}

namespace {

bool userConfirms() {
  std::cout << "Do you want to benchmark your machine now? (y, n) >> ";
  char answer = 0;
  if (!(std::cin >> answer)) return false;
  return answer == 'y' || answer == 'Y';
}

}  // namespace

int runBenchmark(int argc) {
  for (const char* text : kBanner) std::cout << text;
  if (argc > 1) {
    std::cout << "USAGE: pendrox\n";
    return 1;
  }
  if (!userConfirms()) {
    std::cout << "You did not press 'y' or 'Y'. Exiting...\n";
    return 1;
  }
  std::cout << "\nYour machine is now being benchmarked. Please wait..." << std::endl;
  const std::time_t start = std::time(nullptr);

  const RunParameters parameters = makeRunParameters();
  if (parameters.ff == 0) {
    std::cout << "Error - no ff selected\n\n";
    return 1;
  }
  std::srand(parameters.randomSeed);
  runWorkload(parameters);

  const std::time_t end = std::time(nullptr);
  const int allowedSeconds = static_cast<int>(end - start) * parameters.allowedTimeFactor;
  std::cout << "\nBenchmarking finished.\n\nYou are allowed to run your algorithm for "
            << allowedSeconds << " seconds on this machine\n";
  std::cout << "Press enter to continue..." << std::flush;
  std::cin.get();
  std::cin.get();
  return 0;
}
