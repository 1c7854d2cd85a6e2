#include "initpopgenerator.h"

#include <climits>
#include <cmath>
#include <new>

#include "failure.h"
#include "flagmatrix.h"
#include "heuristics.h"

bool** copy_event_place(bool** matrix, int numRows, int numColumns) {
  bool** copy = makeFlagMatrix(numRows, numColumns, "possPlace");
  for (int row = 0; row < numRows; row++)
    for (int column = 0; column < numColumns; column++) copy[row][column] = matrix[row][column];
  return copy;
}

int* make_num_poss_place(bool** matrix, int numRows, int numColumns) {
  int* counts = new (std::nothrow) int[numRows];
  if (counts == nullptr) exitOutOfMemory("numPossPlace");
  for (int row = 0; row < numRows; row++) {
    counts[row] = 0;
    for (int column = 0; column < numColumns; column++)
      if (matrix[row][column]) counts[row]++;
  }
  return counts;
}

bool evsCanStillBePlaced(const int* counts, int n) {
  for (int i = 0; i < n; i++)
    if (counts[i] != -1 && counts[i] != 0) return true;
  return false;
}

// Both scans start from the largest int: a count of open places reaches rooms x 45, so any
// smaller start could leave the list empty while events can still be placed.
std::list<int> eventsWithFewestPlaces(const int* counts, int n) {
  std::list<int> candidates;
  int best = INT_MAX;
  for (int i = 0; i < n; i++) {
    if (counts[i] == -1 || counts[i] == 0) continue;
    if (counts[i] < best) {
      candidates.clear();
      candidates.push_back(i);
      best = counts[i];
    } else if (counts[i] == best) {
      candidates.push_back(i);
    }
  }
  return candidates;
}

std::list<int> leastContendedPlaces(bool** possPlace, int event, int numEvents, int numPlaces) {
  std::list<int> candidates;
  int best = INT_MAX;
  for (int place = 0; place < numPlaces; place++) {
    if (!possPlace[event][place]) continue;
    int contention = 0;
    for (int other = 0; other < numEvents; other++)
      if (possPlace[other][place]) contention++;
    if (contention < best) {
      candidates.clear();
      candidates.push_back(place);
      best = contention;
    } else if (contention == best) {
      candidates.push_back(place);
    }
  }
  return candidates;
}

int select_event_subEvPl(const int* counts, int n) {
  return chooseRandomElement(eventsWithFewestPlaces(counts, n));
}

int select_place_init(int event, bool** possPlace, int numEvents, const int* slotOfEvent,
                      int numPlaces, int numSlots) {
  return chooseElWithMostFullSlotInit(leastContendedPlaces(possPlace, event, numEvents, numPlaces),
                                      numSlots, numEvents, slotOfEvent);
}

namespace {

// Closes place to every event, event's whole row, and every place of place's slot to the events
// that conflict with event; conflictsWith(j) tells whether row j conflicts with event.
template <typename ConflictsWith>
void closePlaceAndSlot(bool** possPlace, int* numPossPlace, int numPlaces, int numRooms,
                       int slotsPerRoom, int numEvents, int event, int place,
                       ConflictsWith conflictsWith) {
  for (int j = 0; j < numEvents; j++) {
    if (possPlace[j][place]) {
      possPlace[j][place] = false;
      numPossPlace[j]--;
    }
  }
  for (int p = 0; p < numPlaces; p++) possPlace[event][p] = false;
  const int slot = place % slotsPerRoom;
  for (int room = 0; room < numRooms; room++) {
    const int q = room * slotsPerRoom + slot;
    for (int j = 0; j < numEvents; j++) {
      if (conflictsWith(j) && possPlace[j][q]) {
        possPlace[j][q] = false;
        numPossPlace[j]--;
      }
    }
  }
  numPossPlace[event] = -1;
}

}  // namespace

void updateMatricies(bool** possPlace, int* numPossPlace, int numPlaces, int numRooms, int numSlots,
                     int numEvents, bool** eventConflict, int event, int place) {
  const bool* conflicts = eventConflict[event];
  closePlaceAndSlot(possPlace, numPossPlace, numPlaces, numRooms, numSlots, numEvents, event, place,
                    [conflicts](int j) { return conflicts[j]; });
}

void updateMatricies_subEvPl(bool** possPlace, int* numPossPlace, int passPlaces, int numRooms,
                             int numNewSlots, int numRemaining, bool** eventConflict, int event,
                             int place, const int* remainingEvents) {
  const bool* conflicts = eventConflict[remainingEvents[event]];
  closePlaceAndSlot(possPlace, numPossPlace, passPlaces, numRooms, numNewSlots, numRemaining, event,
                    place,
                    [conflicts, remainingEvents](int j) { return conflicts[remainingEvents[j]]; });
}

int select_place_subEvPl(int event, bool** possPlace, int numRemaining, int passPlaces,
                         int numNewSlots, const int* slotOfEvent) {
  return chooseElWithMostFullSlotSubEvPl(
      leastContendedPlaces(possPlace, event, numRemaining, passPlaces), numNewSlots, numRemaining,
      slotOfEvent);
}

LevelArrays allocateLevel(int numEvents, int numPlaces, const LevelNames& names) {
  LevelArrays level;
  level.possPlace = makeFlagMatrix(numEvents, numPlaces, names.possPlace);
  level.numPossPlace = new (std::nothrow) int[numEvents];
  level.slotOfEvent = new (std::nothrow) int[numEvents];
  level.roomOfEvent = new (std::nothrow) int[numEvents];
  if (level.numPossPlace == nullptr || level.slotOfEvent == nullptr || level.roomOfEvent == nullptr)
    exitOutOfMemory(names.eventArrays);
  return level;
}

int* finishLevel(LevelArrays level, const int* list, int numEvents, int placedCount,
                 LevelTarget target, const LevelNames& names, int& numLeft) {
  // Every level offers each event new columns, free of conflicts, in every room that suits it.
  if (placedCount == 0) exitEventWithoutRoom(list[0]);

  Timetable timetable = target.timetable;
  for (int room = 0; room < target.numRooms; room++) timetable[room].resize(target.newLength, -1);
  for (int i = 0; i < numEvents; i++)
    if (level.slotOfEvent[i] != -1)
      timetable[level.roomOfEvent[i]][target.firstColumn + level.slotOfEvent[i]] = list[i];

  numLeft = numEvents - placedCount;
  int* leftover = new (std::nothrow) int[numLeft];
  if (leftover == nullptr) exitOutOfMemory(names.leftover);
  int next = 0;
  for (int i = 0; i < numEvents; i++)
    if (level.numPossPlace[i] == 0) leftover[next++] = list[i];

  freeFlagMatrix(level.possPlace, numEvents);
  delete[] level.slotOfEvent;
  delete[] level.roomOfEvent;
  delete[] level.numPossPlace;
  return leftover;
}

namespace {

const LevelNames kPassNames = {"possPlace in insertRemainingEvents",
                               "the event arrays in insertRemainingEvents",
                               "the leftover list in insertRemainingEvents"};

// One insertion pass over new slots firstNewSlot.. of the timetable, by the steps of a level.
// Returns the events it could not place, in the order of remainingEvents, as a new array of
// numLeft entries.
int* runInsertionPass(Timetable timetable, const int* remainingEvents, int numRemaining,
                      int numRooms, bool** eventRoom, bool** eventConflict, int firstNewSlot,
                      int& numLeft) {
  const int numNewSlots = static_cast<int>(std::ceil(static_cast<double>(numRemaining) / numRooms));
  const int passPlaces = numRooms * numNewSlots;

  // 1. Every place of the pass is free: an event may take it in any room that suits it.
  LevelArrays pass = openLevel(numRemaining, passPlaces, kPassNames, [=](int i, bool* row) {
    int open = 0;
    for (int q = 0; q < passPlaces; q++) {
      row[q] = eventRoom[remainingEvents[i]][q / numNewSlots];
      if (row[q]) open++;
    }
    return open;
  });

  // 2. The choice loop.
  int numPlaced = 0;
  while (evsCanStillBePlaced(pass.numPossPlace, numRemaining)) {
    const int event = select_event_subEvPl(pass.numPossPlace, numRemaining);
    const int place = select_place_subEvPl(event, pass.possPlace, numRemaining, passPlaces,
                                           numNewSlots, pass.slotOfEvent);
    pass.slotOfEvent[event] = place % numNewSlots;
    pass.roomOfEvent[event] = place / numNewSlots;
    updateMatricies_subEvPl(pass.possPlace, pass.numPossPlace, passPlaces, numRooms, numNewSlots,
                            numRemaining, eventConflict, event, place, remainingEvents);
    numPlaced++;
  }

  // 3. The pass's slots are appended after the current ones.
  return finishLevel(pass, remainingEvents, numRemaining, numPlaced,
                     {timetable, numRooms, firstNewSlot + numNewSlots, firstNewSlot}, kPassNames,
                     numLeft);
}

}  // namespace

void insertRemainingEvents(Timetable timetable, int* remainingEvents, int numRemaining,
                           int numRooms, bool** eventRoom, bool** eventConflict, int firstNewSlot) {
  // 4. Each pass starts its slots where the previous one ended.
  runLevels(remainingEvents, numRemaining, [&](const int* list, int count, int& numLeft) {
    int* leftover = runInsertionPass(timetable, list, count, numRooms, eventRoom, eventConflict,
                                     firstNewSlot, numLeft);
    firstNewSlot = numSlotsOf(timetable);
    return leftover;
  });
}

namespace {

// What the construction of a timetable reads.
struct Construction {
  int numEvents;
  int numRooms;
  int numSlots;
  int numPlaces;
  bool** eventPlace;
  bool** eventConflict;
  bool** eventRoom;
};

// Builds one member; slotOfEvent and roomOfEvent are scratch arrays of numEvents entries.
void buildTimetable(const Construction& construction, Timetable timetable, int* slotOfEvent,
                    int* roomOfEvent) {
  const int numEvents = construction.numEvents;
  const int numRooms = construction.numRooms;
  const int numSlots = construction.numSlots;
  const int numPlaces = construction.numPlaces;
  bool** eventPlace = construction.eventPlace;
  bool** eventConflict = construction.eventConflict;
  for (int event = 0; event < numEvents; event++) {
    slotOfEvent[event] = -1;
    roomOfEvent[event] = -1;
  }
  bool** possPlace = copy_event_place(eventPlace, numEvents, numPlaces);
  int* numPossPlace = make_num_poss_place(eventPlace, numEvents, numPlaces);

  int numPlaced = 0;
  while (evsCanStillBePlaced(numPossPlace, numEvents)) {
    const int event = select_event_subEvPl(numPossPlace, numEvents);
    const int place =
        select_place_init(event, possPlace, numEvents, slotOfEvent, numPlaces, numSlots);
    slotOfEvent[event] = place % numSlots;
    roomOfEvent[event] = place / numSlots;
    numPlaced++;
    updateMatricies(possPlace, numPossPlace, numPlaces, numRooms, numSlots, numEvents,
                    eventConflict, event, place);
  }
  for (int event = 0; event < numEvents; event++)
    if (slotOfEvent[event] != -1 && roomOfEvent[event] != -1)
      timetable[roomOfEvent[event]][slotOfEvent[event]] = event;

  const int numLeftover = numEvents - numPlaced;
  int* leftover = new (std::nothrow) int[numLeftover];
  if (leftover == nullptr) exitOutOfMemory("the leftover list in makeInitialPopulation");
  int next = 0;
  for (int event = 0; event < numEvents; event++)
    if (numPossPlace[event] == 0) leftover[next++] = event;

  freeFlagMatrix(possPlace, numEvents);
  delete[] numPossPlace;
  insertRemainingEvents(timetable, leftover, numLeftover, numRooms, construction.eventRoom,
                        eventConflict, numSlots);
}

}  // namespace

Timetable* makeInitialPopulation(int populationSize, int numEvents, int numRooms, int numSlots,
                                 int numPlaces, bool** eventPlace, bool** eventConflict,
                                 bool** eventRoom) {
  Timetable* population = new (std::nothrow) Timetable[populationSize];
  if (population == nullptr) exitOutOfMemory("the population");
  for (int m = 0; m < populationSize; m++) {
    population[m] = makeTimetable(numRooms);
    for (int room = 0; room < numRooms; room++) population[m][room].assign(numSlots, -1);
  }
  int* slotOfEvent = new (std::nothrow) int[numEvents];
  int* roomOfEvent = new (std::nothrow) int[numEvents];
  if (slotOfEvent == nullptr || roomOfEvent == nullptr)
    exitOutOfMemory("slotOfEvent and roomOfEvent");

  const Construction construction = {numEvents,  numRooms,      numSlots, numPlaces,
                                     eventPlace, eventConflict, eventRoom};
  for (int m = 0; m < populationSize; m++)
    buildTimetable(construction, population[m], slotOfEvent, roomOfEvent);
  for (int m = 0; m < populationSize; m++) cleanUpChild(population[m], numRooms);

  delete[] slotOfEvent;
  delete[] roomOfEvent;
  return population;
}
