// The population check at the end of every generation.
#ifndef PENDROX_POPULATIONEVALUATION_H
#define PENDROX_POPULATIONEVALUATION_H

#include "ggafunctions.h"

// Finds the first member with the smallest distance; copies it into bestTimetable when its
// distance is 0 or below bestDistance (which therefore never grows). Returns true when that
// distance is 0: a timetable within the target number of slots exists.
bool checkPopulation(const ConstTimetable* population, const int* distances, int& bestDistance,
                     Timetable& bestTimetable, int populationSize, int numRooms);

#endif  // PENDROX_POPULATIONEVALUATION_H
