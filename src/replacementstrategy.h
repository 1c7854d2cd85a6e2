// Steady-state replacement: each child takes the place of a member with the lowest score.
#ifndef PENDROX_REPLACEMENTSTRATEGY_H
#define PENDROX_REPLACEMENTSTRATEGY_H

#include "ggafunctions.h"

// A member with the lowest score, drawn uniformly among all such members: one draw, always.
int identifyWorstPos(const double* scores, int populationSize);

// Copies the first child, then the second, over members found by identifyWorstPos (the second
// search sees the first child's score), storing each child's score and distance at its position.
// Takes over both children and releases them.
void insertIntoPopulation(Timetable* population, Timetable firstChild, Timetable secondChild,
                          int numRooms, int populationSize, double* scores, double firstScore,
                          double secondScore, int* distances, int firstDistance,
                          int secondDistance);

#endif  // PENDROX_REPLACEMENTSTRATEGY_H
