// Crossover of two parents and the rebuild that repairs its children.
//
// A rebuild level works on local indices: local event i stands for unplaced[i], local place k for
// the cell candidatePlaces[k] = room x newLength + slot of the widened timetable. Its possPlace
// has one row per local event and one flag per local place; numPossPlace counts a row's open
// places, -1 once the event is placed at this level.
//
// Crossover and mutation call each other: crossOver mutates its children, and mutation puts its
// events back with the rebuild levels of this module (rebuildWith), under its own choice rules.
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

// The choice steps of a rebuild level, and a level loop that takes them as parameters so that the
// mutation's rebuild can run the same levels with its own rules.
using EventChoice = int (*)(const int* numPossPlace, int numUnplaced, const int* unplaced,
                            const int* totalNumConflict);
using PlaceChoice = int (*)(const int* slotOfEvent, int chosen, bool** possPlace, int numUnplaced,
                            int numCandidates, const int* candidatePlaces, int newLength);
struct RebuildRules {
  EventChoice chooseEvent;
  PlaceChoice choosePlace;
};
// What the rebuild levels read: the rooms, suitability and conflicts, the conflict counts that
// the event choice may consult (null for rules that do not), and the slot target.
struct RebuildContext {
  int numRooms;
  bool** eventRoom;
  bool** eventConflict;
  const int* totalNumConflict;
  int numSlots;
};
void rebuildWith(RebuildRules rules, const RebuildContext& context, Timetable timetable,
                 int* unplaced, int numUnplaced);
// One level of rebuildWith: places what it can and returns the rest, in list order, as a new
// array of numLeft entries. Draws twice per placed event.
int* rebuildLevel(RebuildRules rules, const RebuildContext& context, Timetable timetable,
                  const int* unplaced, int numUnplaced, int& numLeft);
bool isFeasible(int event, int placeNumber, ConstTimetable timetable, int numRooms,
                bool** eventRoom, bool** eventConflict, int rowLength);
int select_ev(const int* numPossPlace, int numUnplaced, const int* unplaced,
              const int* totalNumConflict);
int select_pl(const int* slotOfEvent, int chosen, bool** possPlace, int numUnplaced,
              int numCandidates, const int* candidatePlaces, int newLength);
void update_subEvPl(bool** possPlace, int* numPossPlace, int numCandidates, int newLength,
                    int numUnplaced, bool** eventConflict, int chosen, int chosenCandidate,
                    const int* unplaced, const int* candidatePlaces);

#endif  // PENDROX_CROSSOVERFUNCTION_H
