// Crossover of two parents and the rebuild that repairs its children: the rebuild levels of
// initpopgenerator.h under crossover's choice rules.
#ifndef PENDROX_CROSSOVERFUNCTION_H
#define PENDROX_CROSSOVERFUNCTION_H

#include "ggafunctions.h"

// Builds two children from the parents, repairs them, mutates both when both exceed numSlots
// slots, scores and measures them and hands them to insertIntoPopulation.
void crossOver(Timetable* population, int firstParent, int secondParent, int numRooms,
               int numEvents, bool** eventRoom, bool** eventConflict, const int* eventSize,
               const int* totalNumConflict, int populationSize, int mutationSlotRange, int numSlots,
               double* scores, int costExponent, double crossoverRate, int* distances, int ff,
               int localSearchFactor);
void swap_vals(int& a, int& b);

// Empties every slot outside runStart..runEnd-1 that holds an event of that run, removes empty
// slots, and returns the events that lost their only place (ascending) as a new array of count
// entries. Requires: the slots outside the run hold every event exactly once.
int* emptySlotsWithDuplicates(Timetable child, int runStart, int runEnd, int numRooms,
                              int numEvents, int& count);

// Puts the unplaced events back, level by level, widening the timetable as needed. Takes over
// unplaced. Draws twice per placed event.
void rebuild(Timetable timetable, int* unplaced, int numUnplaced, int numRooms, bool** eventRoom,
             bool** eventConflict, const int* totalNumConflict, int numSlots);

// The choice rules of crossover's rebuild levels (local indices as in initpopgenerator.h): the
// event with the fewest open places, then the most conflicts; the least contended place, then the
// slot that received the most events at this level; each ends with one draw.
int select_ev(const int* numPossPlace, int numUnplaced, const int* unplaced,
              const int* totalNumConflict);
int select_pl(const int* slotOfEvent, int chosen, bool** possPlace, int numUnplaced,
              int numCandidates, const int* candidatePlaces, int newLength);

#endif  // PENDROX_CROSSOVERFUNCTION_H
