/*
 * Scans the distances for the smallest, where the strict comparison keeps the earlier of equals
 * (5, 2, 2 picks index 1), and lets a zero replace even a stored zero.
 */
#include "populationevaluation.h"

#include <climits>

bool checkPopulation(const Timetable* population, const int* distances, int& bestDistance,
                     Timetable& bestTimetable, int populationSize, int numRooms) {
  int min = INT_MAX;
  int best = 0;
  for (int member = 0; member < populationSize; member++) {
    if (distances[member] < min) {
      min = distances[member];
      best = member;
    }
  }
  if (min == 0 || min < bestDistance) {
    copyTimetable(population[best], bestTimetable, numRooms);
    bestDistance = min;
  }
  return min == 0;
}
