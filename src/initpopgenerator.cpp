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

// A possPlace matrix with its counts: numEvents rows of numPlaces places, place p standing for
// room p / slotsPerRoom and slot p % slotsPerRoom of numRooms rooms.
struct PlaceGrid {
  bool** possPlace;
  int* numPossPlace;
  int numEvents;
  int numPlaces;
  int numRooms;
  int slotsPerRoom;
};

// Closes place to every event, event's whole row, and every place of place's slot to the events
// that conflict with event; conflictsWith(j) tells whether row j conflicts with event.
template <typename ConflictsWith>
void closePlaceAndSlot(const PlaceGrid& grid, int event, int place, ConflictsWith conflictsWith) {
  for (int j = 0; j < grid.numEvents; j++) {
    if (grid.possPlace[j][place]) {
      grid.possPlace[j][place] = false;
      grid.numPossPlace[j]--;
    }
  }
  for (int p = 0; p < grid.numPlaces; p++) grid.possPlace[event][p] = false;
  const int slot = place % grid.slotsPerRoom;
  for (int room = 0; room < grid.numRooms; room++) {
    const int q = room * grid.slotsPerRoom + slot;
    for (int j = 0; j < grid.numEvents; j++) {
      if (conflictsWith(j) && grid.possPlace[j][q]) {
        grid.possPlace[j][q] = false;
        grid.numPossPlace[j]--;
      }
    }
  }
  grid.numPossPlace[event] = -1;
}

}  // namespace

void updateMatricies(bool** possPlace, int* numPossPlace, int numPlaces, int numRooms, int numSlots,
                     int numEvents, bool** eventConflict, int event, int place) {
  const bool* conflicts = eventConflict[event];
  closePlaceAndSlot({possPlace, numPossPlace, numEvents, numPlaces, numRooms, numSlots}, event,
                    place, [conflicts](int j) { return conflicts[j]; });
}

void updateMatricies_subEvPl(bool** possPlace, int* numPossPlace, int passPlaces, int numRooms,
                             int numNewSlots, int numRemaining, bool** eventConflict, int event,
                             int place, const int* remainingEvents) {
  const bool* conflicts = eventConflict[remainingEvents[event]];
  closePlaceAndSlot({possPlace, numPossPlace, numRemaining, passPlaces, numRooms, numNewSlots},
                    event, place,
                    [conflicts, remainingEvents](int j) { return conflicts[remainingEvents[j]]; });
}

int select_place_subEvPl(int event, bool** possPlace, int numRemaining, int passPlaces,
                         int numNewSlots, const int* slotOfEvent) {
  return chooseElWithMostFullSlotSubEvPl(
      leastContendedPlaces(possPlace, event, numRemaining, passPlaces), numNewSlots, numRemaining,
      slotOfEvent);
}

namespace {

// The skeleton of a level, shared by the insertion passes and the rebuild levels. Local event i
// stands for list[i] of the level's numEvents; the level numbers its own local places. Its steps,
// of which only step 2 draws:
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
// What the out-of-memory messages of a level name.
struct LevelNames {
  const char* possPlace;
  const char* eventArrays;
  const char* leftover;
};
// A level's events and working arrays.
struct Level {
  const int* list;
  int numEvents;
  const LevelNames* names;
  bool** possPlace;
  int* numPossPlace;
  int* slotOfEvent;
  int* roomOfEvent;
};
// Where a level writes its placements: the timetable of numRooms rows, widened to newLength
// columns, slot s of the level going to column firstColumn + s.
struct LevelTarget {
  Timetable timetable;
  int numRooms;
  int newLength;
  int firstColumn;
};

Level allocateLevel(const int* list, int numEvents, int numPlaces, const LevelNames& names) {
  Level level;
  level.list = list;
  level.numEvents = numEvents;
  level.names = &names;
  level.possPlace = makeFlagMatrix(numEvents, numPlaces, names.possPlace);
  level.numPossPlace = new (std::nothrow) int[numEvents];
  level.slotOfEvent = new (std::nothrow) int[numEvents];
  level.roomOfEvent = new (std::nothrow) int[numEvents];
  if (level.numPossPlace == nullptr || level.slotOfEvent == nullptr || level.roomOfEvent == nullptr)
    exitOutOfMemory(names.eventArrays);
  return level;
}

int* finishLevel(Level level, int placedCount, LevelTarget target, int& numLeft) {
  const int* list = level.list;
  const int numEvents = level.numEvents;
  // Every level offers each event new columns, free of conflicts, in every room that suits it.
  if (placedCount == 0) exitEventWithoutRoom(list[0]);

  Timetable timetable = target.timetable;
  for (int room = 0; room < target.numRooms; room++) timetable[room].resize(target.newLength, -1);
  for (int i = 0; i < numEvents; i++)
    if (level.slotOfEvent[i] != -1)
      timetable[level.roomOfEvent[i]][target.firstColumn + level.slotOfEvent[i]] = list[i];

  numLeft = numEvents - placedCount;
  int* leftover = new (std::nothrow) int[numLeft];
  if (leftover == nullptr) exitOutOfMemory(level.names->leftover);
  int next = 0;
  for (int i = 0; i < numEvents; i++)
    if (level.numPossPlace[i] == 0) leftover[next++] = list[i];

  freeFlagMatrix(level.possPlace, numEvents);
  delete[] level.slotOfEvent;
  delete[] level.roomOfEvent;
  delete[] level.numPossPlace;
  return leftover;
}

template <typename OpenRow>
Level openLevel(const int* list, int numEvents, int numPlaces, const LevelNames& names,
                OpenRow openRow) {
  Level level = allocateLevel(list, numEvents, numPlaces, names);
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

const LevelNames kPassNames = {"possPlace in insertRemainingEvents",
                               "the event arrays in insertRemainingEvents",
                               "the leftover list in insertRemainingEvents"};

// One insertion pass over new slots firstNewSlot.. of the timetable, by the steps of a level.
// Returns the events it could not place, in the order of remainingEvents, as a new array of
// numLeft entries.
int* runInsertionPass(Timetable timetable, const Constraints& constraints,
                      const int* remainingEvents, int numRemaining, int firstNewSlot,
                      int& numLeft) {
  const int numNewSlots =
      static_cast<int>(std::ceil(static_cast<double>(numRemaining) / constraints.numRooms));
  const int passPlaces = constraints.numRooms * numNewSlots;

  // 1. Every place of the pass is free: an event may take it in any room that suits it.
  Level pass =
      openLevel(remainingEvents, numRemaining, passPlaces, kPassNames, [=](int i, bool* row) {
        int open = 0;
        for (int q = 0; q < passPlaces; q++) {
          row[q] = constraints.eventRoom[remainingEvents[i]][q / numNewSlots];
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
    updateMatricies_subEvPl(pass.possPlace, pass.numPossPlace, passPlaces, constraints.numRooms,
                            numNewSlots, numRemaining, constraints.eventConflict, event, place,
                            remainingEvents);
    numPlaced++;
  }

  // 3. The pass's slots are appended after the current ones.
  return finishLevel(pass, numPlaced,
                     {timetable, constraints.numRooms, firstNewSlot + numNewSlots, firstNewSlot},
                     numLeft);
}

}  // namespace

void insertRemainingEvents(Timetable timetable, int* remainingEvents, int numRemaining,
                           int numRooms, bool** eventRoom, bool** eventConflict, int firstNewSlot) {
  // 4. Each pass starts its slots where the previous one ended.
  const Constraints constraints = {numRooms, eventRoom, eventConflict};
  runLevels(remainingEvents, numRemaining, [&](const int* list, int count, int& numLeft) {
    int* leftover = runInsertionPass(timetable, constraints, list, count, firstNewSlot, numLeft);
    firstNewSlot = numSlotsOf(timetable);
    return leftover;
  });
}

namespace {

// What the construction of a timetable reads: the constraints, and the places open to each event
// before anything is placed (eventPlace: numEvents rows of numPlaces places, numSlots a room).
struct Construction {
  Constraints constraints;
  int numEvents;
  int numSlots;
  int numPlaces;
  bool** eventPlace;
};

// Builds one member; slotOfEvent and roomOfEvent are scratch arrays of numEvents entries.
void buildTimetable(const Construction& construction, Timetable timetable, int* slotOfEvent,
                    int* roomOfEvent) {
  for (int event = 0; event < construction.numEvents; event++) {
    slotOfEvent[event] = -1;
    roomOfEvent[event] = -1;
  }
  bool** possPlace =
      copy_event_place(construction.eventPlace, construction.numEvents, construction.numPlaces);
  int* numPossPlace =
      make_num_poss_place(construction.eventPlace, construction.numEvents, construction.numPlaces);

  int numPlaced = 0;
  while (evsCanStillBePlaced(numPossPlace, construction.numEvents)) {
    const int event = select_event_subEvPl(numPossPlace, construction.numEvents);
    const int place = select_place_init(event, possPlace, construction.numEvents, slotOfEvent,
                                        construction.numPlaces, construction.numSlots);
    slotOfEvent[event] = place % construction.numSlots;
    roomOfEvent[event] = place / construction.numSlots;
    numPlaced++;
    updateMatricies(possPlace, numPossPlace, construction.numPlaces,
                    construction.constraints.numRooms, construction.numSlots,
                    construction.numEvents, construction.constraints.eventConflict, event, place);
  }
  for (int event = 0; event < construction.numEvents; event++)
    if (slotOfEvent[event] != -1 && roomOfEvent[event] != -1)
      timetable[roomOfEvent[event]][slotOfEvent[event]] = event;

  const int numLeftover = construction.numEvents - numPlaced;
  int* leftover = new (std::nothrow) int[numLeftover];
  if (leftover == nullptr) exitOutOfMemory("the leftover list in makeInitialPopulation");
  int next = 0;
  for (int event = 0; event < construction.numEvents; event++)
    if (numPossPlace[event] == 0) leftover[next++] = event;

  freeFlagMatrix(possPlace, construction.numEvents);
  delete[] numPossPlace;
  insertRemainingEvents(timetable, leftover, numLeftover, construction.constraints.numRooms,
                        construction.constraints.eventRoom, construction.constraints.eventConflict,
                        construction.numSlots);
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

  const Construction construction = {
      {numRooms, eventRoom, eventConflict}, numEvents, numSlots, numPlaces, eventPlace};
  for (int m = 0; m < populationSize; m++)
    buildTimetable(construction, population[m], slotOfEvent, roomOfEvent);
  for (int m = 0; m < populationSize; m++) cleanUpChild(population[m], numRooms);

  delete[] slotOfEvent;
  delete[] roomOfEvent;
  return population;
}

bool isFeasible(int event, int placeNumber, ConstTimetable timetable, int numRooms,
                bool** eventRoom, bool** eventConflict, int rowLength) {
  const int room = placeNumber / rowLength;
  const int slot = placeNumber % rowLength;
  if (!eventRoom[event][room]) return false;
  for (int r = 0; r < numRooms; r++) {
    const int other = timetable[r][slot];
    if (other != -1 && eventConflict[other][event]) return false;
  }
  return true;
}

namespace {

void closeCandidate(bool** possPlace, int* numPossPlace, int event, int candidate) {
  if (!possPlace[event][candidate]) return;
  possPlace[event][candidate] = false;
  if (numPossPlace[event] > 0) numPossPlace[event]--;
}

}  // namespace

void update_subEvPl(bool** possPlace, int* numPossPlace, int numCandidates, int newLength,
                    int numUnplaced, bool** eventConflict, int chosen, int chosenCandidate,
                    const int* unplaced, const int* candidatePlaces) {
  for (int j = 0; j < numUnplaced; j++) closeCandidate(possPlace, numPossPlace, j, chosenCandidate);
  for (int k = 0; k < numCandidates; k++) possPlace[chosen][k] = false;
  const int slot = candidatePlaces[chosenCandidate] % newLength;
  const bool* conflicts = eventConflict[unplaced[chosen]];
  for (int k = 0; k < numCandidates; k++) {
    if (candidatePlaces[k] % newLength != slot) continue;
    for (int j = 0; j < numUnplaced; j++)
      if (conflicts[unplaced[j]]) closeCandidate(possPlace, numPossPlace, j, k);
  }
  numPossPlace[chosen] = -1;
}

namespace {

// The cells a level offers: the empty cells of the current columns, then the cells of the new
// columns, each room by room and slot by slot, numbered room x newLength + slot.
int* makeCandidatePlaces(ConstTimetable timetable, int numRooms, int newLength, int& numEmptyPlaces,
                         int& numCandidates) {
  const int cols = numSlotsOf(timetable);
  numEmptyPlaces = 0;
  for (int room = 0; room < numRooms; room++)
    for (int slot = 0; slot < cols; slot++)
      if (timetable[room][slot] == -1) numEmptyPlaces++;
  numCandidates = numEmptyPlaces + numRooms * (newLength - cols);
  int* candidatePlaces = new (std::nothrow) int[numCandidates];
  if (candidatePlaces == nullptr) exitOutOfMemory("candidatePlaces in rebuild");
  int next = 0;
  for (int room = 0; room < numRooms; room++)
    for (int slot = 0; slot < cols; slot++)
      if (timetable[room][slot] == -1) candidatePlaces[next++] = room * newLength + slot;
  for (int room = 0; room < numRooms; room++)
    for (int slot = cols; slot < newLength; slot++)
      candidatePlaces[next++] = room * newLength + slot;
  return candidatePlaces;
}

const LevelNames kRebuildNames = {"possPlace in rebuild", "the event arrays in rebuild",
                                  "the leftover list in rebuild"};

// One level of rebuildWith, by the steps of a level: places what it can and returns the rest, in
// list order, as a new array of numLeft entries. Kept out of line: inlined into rebuildWith (its
// only caller), g++ 12 -O2 spills more in the loop that opens the rows, and 25 generations of
// dense100.ttp take 0.2 % more instructions (make cost).
[[gnu::noinline]] int* rebuildLevel(RebuildRules rules, const RebuildContext& context,
                                    Timetable timetable, const int* unplaced, int numUnplaced,
                                    int& numLeft) {
  const int cols = numSlotsOf(timetable);
  const int extraSlots = bigger(
      context.numSlots - cols,
      static_cast<int>(std::ceil(static_cast<double>(numUnplaced) / context.constraints.numRooms)));
  const int newLength = cols + extraSlots;
  int numEmptyPlaces = 0;
  int numCandidates = 0;
  int* candidatePlaces = makeCandidatePlaces(timetable, context.constraints.numRooms, newLength,
                                             numEmptyPlaces, numCandidates);

  // 1. An empty cell is open when the room suits the event and its slot holds no conflict; a cell
  // of the new columns when the room suits the event.
  Level level =
      openLevel(unplaced, numUnplaced, numCandidates, kRebuildNames, [=](int i, bool* row) {
        int open = 0;
        for (int k = 0; k < numEmptyPlaces; k++) {
          row[k] = isFeasible(unplaced[i], candidatePlaces[k], timetable,
                              context.constraints.numRooms, context.constraints.eventRoom,
                              context.constraints.eventConflict, newLength);
          if (row[k]) open++;
        }
        for (int k = numEmptyPlaces; k < numCandidates; k++) {
          row[k] = context.constraints.eventRoom[unplaced[i]][candidatePlaces[k] / newLength];
          if (row[k]) open++;
        }
        return open;
      });

  // 2. The choice loop.
  const LevelView view = {level.slotOfEvent, level.possPlace, numUnplaced,
                          numCandidates,     candidatePlaces, newLength};
  int placedCount = 0;
  while (evsCanStillBePlaced(level.numPossPlace, numUnplaced)) {
    const int chosen =
        rules.chooseEvent(level.numPossPlace, numUnplaced, unplaced, context.totalNumConflict);
    const int chosenCandidate = rules.choosePlace(view, chosen);
    level.slotOfEvent[chosen] = candidatePlaces[chosenCandidate] % newLength;
    level.roomOfEvent[chosen] = candidatePlaces[chosenCandidate] / newLength;
    update_subEvPl(level.possPlace, level.numPossPlace, numCandidates, newLength, numUnplaced,
                   context.constraints.eventConflict, chosen, chosenCandidate, unplaced,
                   candidatePlaces);
    placedCount++;
  }

  // 3. Slots are numbered from column 0, new columns included.
  int* leftover = finishLevel(level, placedCount,
                              {timetable, context.constraints.numRooms, newLength, 0}, numLeft);
  delete[] candidatePlaces;
  return leftover;
}

}  // namespace

void rebuildWith(RebuildRules rules, const RebuildContext& context, Timetable timetable,
                 int* unplaced, int numUnplaced) {
  // 4. The next level, on what this one left.
  runLevels(unplaced, numUnplaced, [&](const int* list, int count, int& numLeft) {
    return rebuildLevel(rules, context, timetable, list, count, numLeft);
  });
}
