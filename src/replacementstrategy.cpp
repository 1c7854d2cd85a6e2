/*
 * Two rounds of search and overwrite put both children into the population. The score array is
 * updated between the rounds, so the second child can land on the first when that one now scores
 * lowest.
 */
#include "replacementstrategy.h"

#include <cstdlib>
#include <iterator>
#include <limits>
#include <list>

int identifyWorstPos(const double* scores, int populationSize) {
  double worst = std::numeric_limits<double>::infinity();
  std::list<int> candidates;
  for (int member = 0; member < populationSize; member++) {
    if (worst > scores[member]) {
      candidates.clear();
      candidates.push_back(member);
      worst = scores[member];
    } else if (scores[member] == worst) {
      candidates.push_back(member);
    }
  }
  // The list must not be empty, so populationSize has to be at least 1. With scores {0.4, 0.2,
  // 0.2} it holds 1 and 2, and the draw picks either.
  const int k = std::rand() % static_cast<int>(candidates.size());
  return *std::next(candidates.begin(), k);
}

void insertIntoPopulation(Timetable* population, Timetable firstChild, Timetable secondChild,
                          int numRooms, int populationSize, double* scores, double firstScore,
                          double secondScore, int* distances, int firstDistance,
                          int secondDistance) {
  int worst = identifyWorstPos(scores, populationSize);
  copyTimetable(firstChild, population[worst], numRooms);
  scores[worst] = firstScore;
  distances[worst] = firstDistance;

  worst = identifyWorstPos(scores, populationSize);
  copyTimetable(secondChild, population[worst], numRooms);
  scores[worst] = secondScore;
  distances[worst] = secondDistance;

  releaseTimetable(firstChild, numRooms);
  releaseTimetable(secondChild, numRooms);
}
