/*
 * Empties random time slots and refills the timetable in two stages: the local search first, then
 * a rebuild with uniformly random choices for whatever is left. The two selection functions reach
 * that rebuild through small adapters. The displaced events sit in one heap array that mutate
 * fills, the local search compacts and the rebuild takes over.
 */
#include "mutationfunction.h"

#include <cstdlib>
#include <list>
#include <new>
#include <string>

#include "failure.h"
#include "heuristics.h"
#include "initpopgenerator.h"
#include "localsearch.h"

// Draws an index into the list, not an event number, and leaves out entries of -1 and 0: for 3, 0,
// -1, 2 the candidates are 0 and 3.
int mutation_select_ev(const int* numPossPlace, int numUnplaced) {
  std::list<int> candidates;
  for (int i = 0; i < numUnplaced; i++)
    if (numPossPlace[i] != -1 && numPossPlace[i] != 0) candidates.push_back(i);
  return chooseRandomElement(candidates);
}

int mutation_select_pl(int chosen, bool** possPlace, int numUnplaced, int numCandidates) {
  return chooseRandomElement(leastContendedPlaces(possPlace, chosen, numUnplaced, numCandidates));
}

namespace {

// The two unnamed arguments only match the chooser signature that rebuildWith is given.
int chooseAnyEvent(const int* numPossPlace, int numUnplaced, const int*, const int*) {
  return mutation_select_ev(numPossPlace, numUnplaced);
}

int chooseAnyLeastContendedPlace(const LevelView& level, int chosen) {
  return mutation_select_pl(chosen, level.possPlace, level.numUnplaced, level.numCandidates);
}

bool alreadyChosen(const int* groups, int numChosen, int slot) {
  for (int j = 0; j < numChosen; j++)
    if (groups[j] == slot) return true;
  return false;
}

}  // namespace

void mutationRebuild(Timetable timetable, int* unplaced, int numUnplaced, int numRooms,
                     bool** eventRoom, bool** eventConflict, int numSlots) {
  rebuildWith({chooseAnyEvent, chooseAnyLeastContendedPlace},
              {{numRooms, eventRoom, eventConflict}, nullptr, numSlots}, timetable, unplaced,
              numUnplaced);
}

void mutate(Timetable timetable, int extraGroups, int numRooms, int numEvents, bool** eventRoom,
            bool** eventConflict, int numSlots, int localSearchFactor) {
  const int length = numSlotsOf(timetable);
  // Distinct slots can only be found while there are enough of them.
  if (extraGroups < 0 || extraGroups + 1 > length)
    exitWithMessage("Error - cannot empty " + std::to_string(extraGroups + 1) +
                    " slots of a timetable with " + std::to_string(length));
  int* grouptomutate = new (std::nothrow) int[extraGroups + 1];
  if (grouptomutate == nullptr) exitOutOfMemory("grouptomutate");

  grouptomutate[0] = std::rand() % length;
  // Occupied cells are counted before any is cleared, so the array allocated below gets exactly
  // one entry per displaced event.
  int numUnplaced = occupiedCells(timetable, numRooms, grouptomutate[0]);
  for (int j = 1; j <= extraGroups; j++) {
    // Redraws until the slot is new; only the first j entries are compared, as the later ones are
    // not set yet.
    int slot = std::rand() % length;
    while (alreadyChosen(grouptomutate, j, slot)) slot = std::rand() % length;
    grouptomutate[j] = slot;
    numUnplaced += occupiedCells(timetable, numRooms, slot);
  }

  int* unplaced = new (std::nothrow) int[numUnplaced];
  if (unplaced == nullptr) exitOutOfMemory("unplaced in mutate");
  int next = 0;
  for (int j = 0; j <= extraGroups; j++) {
    for (int room = 0; room < numRooms; room++) {
      int& cell = timetable[room][grouptomutate[j]];
      if (cell == -1) continue;
      unplaced[next++] = cell;
      cell = -1;
    }
  }
  cleanUpChild(timetable, numRooms);

  runShuffAndForce(timetable, unplaced, numUnplaced, numRooms, eventRoom, eventConflict,
                   numEvents * localSearchFactor);
  // Exactly one branch disposes of the array: the rebuild takes it over, so deleting it there too
  // would free it twice.
  if (numUnplaced > 0)
    mutationRebuild(timetable, unplaced, numUnplaced, numRooms, eventRoom, eventConflict, numSlots);
  else
    delete[] unplaced;
  cleanUpChild(timetable, numRooms);
  delete[] grouptomutate;
}
