/*
 * Checks the genetic algorithm from the scoring of the first population to a complete workload,
 * mostly by recomputing its state with other functions and comparing the two. An Evolution carries
 * the population, its scores and distances and the best record from step to step, and
 * runGeneration changes it in place. The random generator is state shared by the whole program:
 * the tests seed it just before the code they compare, because one draw more or less changes what
 * is drawn afterwards. An instance is released after the evolutions that were built from it, since
 * releaseEvolution still takes it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "application.h"
#include "crossoverfunction.h"
#include "populationevaluation.h"
#include "scoringfn.h"
#include "selectionfunctions.h"
#include "test_util.h"

namespace {

// Seeds before building, because the members are built from rand() draws. Two calls with the same
// arguments therefore start from equal states in separate arrays, which the comparison by hand
// relies on. The caller ends with releaseEvolution.
Evolution startEvolution(const RunParameters& parameters, const Instance& instance) {
  std::srand(parameters.randomSeed);
  return scoreInitialPopulation(buildPopulation(parameters, instance), parameters, instance);
}

// Looks at the current members and not at the best record, which may hold a smaller distance. The
// population must not be empty: min_element would then return the end pointer, which may not be
// read.
int smallestDistance(const Evolution& evolution, const RunParameters& parameters) {
  return *std::min_element(evolution.distances, evolution.distances + parameters.populationSize);
}

// The first broken rule of the run's state: a member that is not a valid timetable, a score or
// distance that is not its member's, or a best record that does not hold its distance.
std::string stateViolation(const Evolution& evolution, const RunParameters& parameters,
                           const Instance& instance) {
  const int numRooms = instance.numRooms;
  for (int m = 0; m < parameters.populationSize; m++) {
    ConstTimetable member = evolution.population[m];
    // Validity comes first, so a broken timetable is reported as such and not as a wrong score or
    // distance.
    const std::string violation = timetableViolation(member, instance);
    if (!violation.empty()) return "member " + std::to_string(m) + ": " + violation;
    if (evolution.scores[m] != scoreByFf(scoringOf(instance, parameters), member))
      return "score of member " + std::to_string(m);
    if (evolution.distances[m] != distanceToFeasibility(member, numRooms, parameters.numSlots))
      return "distance of member " + std::to_string(m);
  }
  // The record is measured by itself and not looked up in the population, because the member it
  // was copied from may since have been replaced.
  if (distanceToFeasibility(evolution.bestTimetable, numRooms, parameters.numSlots) !=
      evolution.bestDistance)
    return "best record";
  return "";
}

TEST(Evolution, TheFirstMemberWithTheSmallestInitialDistanceBecomesTheBest) {
  // 92 events in two rooms (chainInstance: event e conflicts with e + 1 only). Members 1 and 2
  // pair event s with s + 46 in 46 full slots, in opposite rooms: distance 2 each. Members 0 and
  // 3 have 44 full slots and four single ones: distance 3.
  Instance instance = chainInstance(92, 2);
  // 46 slots are one more than 45, so the distance is the content of one least occupied slot: 2
  // events.
  const Rows closer = [] {
    Rows rows(2);
    for (int s = 0; s < 46; s++) {
      rows[0].push_back(s);
      rows[1].push_back(s + 46);
    }
    return rows;
  }();
  const Rows closerSwapped = {closer[1], closer[0]};
  // 44 + 4 = 48 slots are three more than 45, and the three least occupied slots hold one event
  // each: 1 + 1 + 1 = 3.
  const Rows farther = [] {
    Rows rows(2);
    for (int s = 0; s < 44; s++) {
      rows[0].push_back(s);
      rows[1].push_back(s + 46);
    }
    for (int event : {44, 45, 90, 91}) {
      rows[0].push_back(event);
      rows[1].push_back(-1);
    }
    return rows;
  }();
  RunParameters parameters = makeRunParameters();
  parameters.populationSize = 4;
  // The evolution takes this array over, and releaseEvolution ends its life. The comparisons
  // through population below therefore have to come before that call.
  Timetable* population = new Timetable[4];
  population[0] = timetableFromRows(farther);
  population[1] = timetableFromRows(closer);
  population[2] = timetableFromRows(closerSwapped);
  population[3] = timetableFromRows(farther);
  // Scoring also inverts members and so draws. Inversion only reorders slots, so the distances
  // expected below do not depend on the seed.
  std::srand(1);
  Evolution evolution = scoreInitialPopulation(population, parameters, instance);
  EXPECT_EQ(std::vector<int>(evolution.distances, evolution.distances + 4),
            (std::vector<int>{3, 2, 2, 3}));
  // Members 1 and 2 tie at distance 2. A comparison that accepted equal distances would move on to
  // index 2.
  EXPECT_EQ(evolution.bestIndex, 1);
  EXPECT_EQ(evolution.bestDistance, 2);
  // The record is the member as inverted; member 2 differs from it in every cell.
  EXPECT_EQ(rowsOf(evolution.bestTimetable, 2), rowsOf(population[1], 2));
  EXPECT_NE(rowsOf(evolution.bestTimetable, 2), rowsOf(population[2], 2));
  EXPECT_FALSE(evolution.targetReached);
  releaseEvolution(evolution, parameters, instance);
  releaseInstance(instance);
}

TEST(Evolution, LoopRunsUntilAMemberFitsOrForMaxGenerations) {
  struct Case {
    const char* name;
    Instance instance;
    int generations;  // -1: fewer than maxGenerations, ending with a member within 45 slots
  };
  Case cases[] = {
      {"a member within 45 slots from the start", chainInstance(20, 2), 0},
      {"ring of 45 pairs, 45 slots found on the way", ringInstance(45), -1},
      {"ring of 46 pairs, never within 45 slots", ringInstance(46), 100},
  };
  // A failed ASSERT leaves the test at once, so the release is tied to the scope and not to the
  // last line.
  const ReleaseAtExit releasedInstances([&] {
    for (Case& c : cases) releaseInstance(c.instance);
  });
  const RunParameters parameters = makeRunParameters();
  for (Case& c : cases) {
    const Instance& instance = c.instance;
    Evolution evolution = startEvolution(parameters, instance);
    // Declared inside the loop, this guard runs at the end of each case, while the instance that
    // releaseEvolution needs is still there.
    const ReleaseAtExit releasedEvolution(
        [&] { releaseEvolution(evolution, parameters, instance); });
    // Without this check a population that already fits would skip the loop below, and the case
    // would pass without testing a generation.
    if (c.generations != 0) {
      EXPECT_GT(smallestDistance(evolution, parameters), 0) << "case " << c.name;
    }
    EXPECT_EQ(stateViolation(evolution, parameters, instance), "") << "case " << c.name;
    while (evolutionGoesOn(evolution, parameters)) {
      // Both values are saved first because runGeneration overwrites them in place.
      const int bestDistance = evolution.bestDistance;
      const int generation = evolution.generation;
      runGeneration(evolution, parameters, instance);
      // Stops at the first broken generation, since later ones would build on the damaged state.
      ASSERT_EQ(stateViolation(evolution, parameters, instance), "")
          << "case " << c.name << ", generation " << generation;
      EXPECT_EQ(evolution.generation, generation + 1) << "case " << c.name;
      EXPECT_NE(evolution.firstParent, evolution.secondParent) << "case " << c.name;
      EXPECT_LE(evolution.bestDistance, bestDistance) << "case " << c.name;
      // Less or equal, because the best member may have been replaced while its copy stays in the
      // record.
      EXPECT_LE(evolution.bestDistance, smallestDistance(evolution, parameters))
          << "case " << c.name;
      // The flag follows the members present now, so it is compared with their distances and not
      // with the record.
      EXPECT_EQ(evolution.targetReached, smallestDistance(evolution, parameters) == 0)
          << "case " << c.name << ", generation " << generation;
    }
    if (c.generations == -1) {
      EXPECT_LT(evolution.generation, parameters.maxGenerations) << "case " << c.name;
      EXPECT_GT(evolution.generation, 0) << "case " << c.name;
    } else {
      EXPECT_EQ(evolution.generation, c.generations) << "case " << c.name;
    }
    // The value 100 also marks the case that does not reach the target. It has to equal the
    // maxGenerations of makeRunParameters, or the exact generation count above fails.
    EXPECT_EQ(evolution.targetReached, c.generations != 100) << "case " << c.name;
    // Starts at -1 so that the 0 expected below can only be the audit's own result.
    int failures = -1;
    EXPECT_EQ(capturedOutput([&] { failures = auditPopulation(evolution, parameters, instance); }),
              "")
        << "case " << c.name;
    EXPECT_EQ(failures, 0) << "case " << c.name;

    // The whole run in one call leaves the console to the driver: its audit finds nothing.
    std::srand(parameters.randomSeed);
    SilentObserver silent;
    EXPECT_EQ(capturedOutput([&] { runEvolution(parameters, instance, silent); }), "")
        << "case " << c.name;
  }
}

TEST(Evolution, GenerationInvertsEachMemberRightAfterDrawingItsIndex) {
  // Generations against the same steps made by hand: tournaments, crossover, then four times an
  // index draw followed by that member's inversion, then the population check. The record is
  // reset before each generation so that the check copies a member; the generations go on until
  // one of them inverts the member it copies.
  Instance instance = ringInstance(46);
  const RunParameters parameters = makeRunParameters();
  const int size = parameters.populationSize;
  const int numRooms = instance.numRooms;
  Evolution evolution = startEvolution(parameters, instance);
  Evolution byHand = startEvolution(parameters, instance);
  bool sawCopiedMemberInverted = false;
  // The limit of 300 seeds keeps the search finite. If no seed gives the wanted case, the check
  // after the loop fails.
  for (unsigned seed = 1; seed <= 300 && !sawCopiedMemberInverted; seed++) {
    // A distance counts events, so it is at most numEvents. Ten times that number is above every
    // member's distance and forces a copy.
    evolution.bestDistance = byHand.bestDistance = instance.numEvents * 10;
    std::srand(seed);
    runGeneration(evolution, parameters, instance);
    // The draw that follows a generation shows where the random sequence stands. It must be taken
    // before the generator is seeded again.
    const int next = std::rand();

    std::srand(seed);
    // The calls by hand spell out their numbers and do not read them from parameters, so a change
    // in makeRunParameters can make the two sides differ.
    const int first = tournamentSelectFirstParent(byHand.scores, size, 0.9);
    const int second = tournamentSelectSecondParent(byHand.scores, size, 0.9, first);
    crossOver(byHand.population, first, second, numRooms, instance.numEvents, instance.eventRoom,
              instance.eventConflict, instance.eventSize, instance.totalNumConflict, size, 1, 45,
              byHand.scores, 2, 0.9, byHand.distances, 4, 1000);
    std::vector<int> inverted;
    // invert draws too, so drawing the four indexes in advance would give different numbers. The
    // same index may come up twice, and that member is then inverted twice.
    for (int k = 0; k < 4; k++) {
      inverted.push_back(std::rand() % size);
      invert(byHand.population[inverted.back()], numRooms);
    }
    byHand.targetReached = checkPopulation(byHand.population, byHand.distances, byHand.bestDistance,
                                           byHand.bestTimetable, size, numRooms);
    EXPECT_EQ(std::rand(), next) << "seed " << seed;
    // min_element returns the first of equal minima, the same choice as the population check makes
    // on a tie.
    const int copied = static_cast<int>(
        std::min_element(byHand.distances, byHand.distances + size) - byHand.distances);
    // Only such a seed tells the order apart: if the copied member was not inverted, a check made
    // before the inversions would store the same record.
    if (std::find(inverted.begin(), inverted.end(), copied) != inverted.end())
      sawCopiedMemberInverted = true;

    EXPECT_EQ(evolution.firstParent, first) << "seed " << seed;
    EXPECT_EQ(evolution.secondParent, second) << "seed " << seed;
    for (int m = 0; m < size; m++) {
      EXPECT_EQ(rowsOf(evolution.population[m], numRooms), rowsOf(byHand.population[m], numRooms))
          << "seed " << seed << ", member " << m;
      EXPECT_EQ(evolution.scores[m], byHand.scores[m]) << "seed " << seed << ", member " << m;
      EXPECT_EQ(evolution.distances[m], byHand.distances[m]) << "seed " << seed;
    }
    EXPECT_EQ(evolution.bestDistance, byHand.bestDistance) << "seed " << seed;
    EXPECT_EQ(rowsOf(evolution.bestTimetable, numRooms), rowsOf(byHand.bestTimetable, numRooms))
        << "seed " << seed;
    EXPECT_EQ(evolution.targetReached, byHand.targetReached) << "seed " << seed;
  }
  EXPECT_TRUE(sawCopiedMemberInverted);
  releaseEvolution(evolution, parameters, instance);
  releaseEvolution(byHand, parameters, instance);
  releaseInstance(instance);
}

// An observer that names three hooks; the others are WorkloadObserver's empty ones.
struct RecordingObserver : WorkloadObserver {
  // The answer given after the reading; false asks runWorkload to end there.
  bool goOn = true;
  std::vector<std::string> calls;
  bool goOnAfterReading(const Instance& instance) {
    calls.push_back("reading " + std::to_string(instance.numEvents));
    return goOn;
  }
  // The counter has already been raised when this hook runs, so the first generation is recorded
  // as 1.
  void afterGeneration(const Evolution& evolution) {
    calls.push_back("generation " + std::to_string(evolution.generation));
  }
  void atEnd() { calls.push_back("end"); }
};

TEST(Evolution, AnObserverSeesTheStepsItNamesAndMayEndTheRunAfterTheReading) {
  struct Case {
    const char* name;
    bool goOn;
    std::vector<std::string> calls;
    bool draws;
  };
  const Case cases[] = {
      {"the run goes on", true, {"reading 100", "generation 1", "generation 2", "end"}, true},
      {"the run ends after the reading", false, {"reading 100", "end"}, false},
  };
  // 100 events in 2 rooms never fit 45 slots: both generations run, whatever rand() draws.
  const char* const instance = PENDROX_GOLDEN_DIR "/../data/crowded100.ttp";
  RunParameters parameters = makeRunParameters();
  // Two rooms of 45 slots have 90 cells for 100 events, so the target cannot end the run before
  // this limit.
  parameters.maxGenerations = 2;
  for (const Case& c : cases) {
    RecordingObserver observer;
    observer.goOn = c.goOn;
    std::srand(parameters.randomSeed);
    const std::string output =
        capturedOutput([&] { runWorkload(parameters, instance, "no instance", observer); });
    EXPECT_EQ(output, "") << "case " << c.name;
    EXPECT_EQ(observer.calls, c.calls) << "case " << c.name;
    // No draw at all after an early end shows that no population was built.
    EXPECT_EQ(drawsMadeSince(parameters.randomSeed, std::rand()) > 0, c.draws) << "case " << c.name;
  }
}

}  // namespace
