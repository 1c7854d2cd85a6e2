// The initial population: a randomised greedy construction of every timetable in 45 slots, then
// insertion passes that open new slots for the events left over.
//
// Possible-place counts hold, per event still to place, the number of places open to it: 0 when
// none is left, -1 once the event is placed. possPlace matrices are flag matrices (rows of
// places) owned by the operation that builds them. A list of leftover events passed to
// insertRemainingEvents belongs to it from then on; it releases the list with delete[].
#ifndef PENDROX_INITPOPGENERATOR_H
#define PENDROX_INITPOPGENERATOR_H

#include <list>

#include "ggafunctions.h"

// Builds populationSize timetables; every event sits once in a suitable room, no conflicting
// events share a slot, no slot is empty. Draws 2 x numEvents per timetable. The caller owns the
// array and each timetable.
Timetable* makeInitialPopulation(int populationSize, int numEvents, int numRooms, int numSlots,
                                 int numPlaces, bool** eventPlace, bool** eventConflict,
                                 bool** eventRoom);

// Working copies for one construction; the caller owns the results.
bool** copy_event_place(bool** matrix, int numRows, int numColumns);
int* make_num_poss_place(bool** matrix, int numRows, int numColumns);

// True when one of the first n counts is neither -1 nor 0.
bool evsCanStillBePlaced(const int* counts, int n);

// Candidate lists in ascending index order: the events (count neither -1 nor 0) with the fewest
// open places, and the places open to event whose contention (the number of the first numEvents
// rows of possPlace that have it open) is smallest.
std::list<int> eventsWithFewestPlaces(const int* counts, int n);
std::list<int> leastContendedPlaces(bool** possPlace, int event, int numEvents, int numPlaces);

// One placement of the 45-slot construction: the event (one draw), its place (one draw), and the
// bookkeeping that closes the place and the slot to conflicting events.
int select_event_subEvPl(const int* counts, int n);
int select_place_init(int event, bool** possPlace, int numEvents, const int* slotOfEvent,
                      int numPlaces, int numSlots);
void updateMatricies(bool** possPlace, int* numPossPlace, int numPlaces, int numRooms, int numSlots,
                     int numEvents, bool** eventConflict, int event, int place);

// The skeleton of a level, shared by the insertion passes and the rebuild levels. Local event i
// stands for list[i]; the level numbers its own local places. Its steps, of which only step 2
// draws:
//   1. openLevel allocates the working arrays; for each local event in order, its slot and room
//      are -1 and its count is what openRow(i, row) returns after filling the event's row of
//      possPlace.
//   2. The level's own choice loop: per placement, the event (one draw), its place (one draw),
//      the bookkeeping.
//   3. finishLevel stops the program when nothing was placed (only an event without a suitable
//      room can cause it), widens every row of the target to newLength cells with -1, writes
//      each placed event at its room and column firstColumn + its slot, returns the events whose
//      count is 0 (in list order, numLeft of them) as a new array, and releases the working
//      arrays.
//   4. runLevels runs the next level on that list, until a level receives none; it releases every
//      list it is given.
struct LevelArrays {
  bool** possPlace;
  int* numPossPlace;
  int* slotOfEvent;
  int* roomOfEvent;
};
// What the out-of-memory messages of a level name.
struct LevelNames {
  const char* possPlace;
  const char* eventArrays;
  const char* leftover;
};
LevelArrays allocateLevel(int numEvents, int numPlaces, const LevelNames& names);
template <typename OpenRow>
LevelArrays openLevel(int numEvents, int numPlaces, const LevelNames& names, OpenRow openRow);
// Where a level writes its placements: the timetable of numRooms rows, widened to newLength
// columns, slot s of the level going to column firstColumn + s.
struct LevelTarget {
  Timetable timetable;
  int numRooms;
  int newLength;
  int firstColumn;
};
int* finishLevel(LevelArrays level, const int* list, int numEvents, int placedCount,
                 LevelTarget target, const LevelNames& names, int& numLeft);
template <typename RunLevel>
void runLevels(int* list, int count, RunLevel runLevel);

// Insertion passes: each opens ceil(numRemaining / numRooms) slots at column firstNewSlot and
// places what it can there; the rest goes to the next pass. Takes over remainingEvents.
void insertRemainingEvents(Timetable timetable, int* remainingEvents, int numRemaining,
                           int numRooms, bool** eventRoom, bool** eventConflict, int firstNewSlot);
int select_place_subEvPl(int event, bool** possPlace, int numRemaining, int passPlaces,
                         int numNewSlots, const int* slotOfEvent);
void updateMatricies_subEvPl(bool** possPlace, int* numPossPlace, int passPlaces, int numRooms,
                             int numNewSlots, int numRemaining, bool** eventConflict, int event,
                             int place, const int* remainingEvents);

// Template definitions: steps 1 and 4 of a level.

template <typename OpenRow>
LevelArrays openLevel(int numEvents, int numPlaces, const LevelNames& names, OpenRow openRow) {
  LevelArrays level = allocateLevel(numEvents, numPlaces, names);
  for (int i = 0; i < numEvents; i++) {
    level.slotOfEvent[i] = -1;
    level.roomOfEvent[i] = -1;
    level.numPossPlace[i] = openRow(i, level.possPlace[i]);
  }
  return level;
}

template <typename RunLevel>
void runLevels(int* list, int count, RunLevel runLevel) {
  while (count > 0) {
    int numLeft = 0;
    int* leftover = runLevel(list, count, numLeft);
    delete[] list;
    list = leftover;
    count = numLeft;
  }
  delete[] list;
}

#endif  // PENDROX_INITPOPGENERATOR_H
