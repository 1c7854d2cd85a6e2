#include "initpopgenerator.h"

#include <climits>
#include <cmath>
#include <new>

#include "heuristics.h"
#include "readinputandmakematricies.h"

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

namespace {

// One insertion pass over new slots firstNewSlot.. of the timetable. Returns the events it could
// not place, in the order of remainingEvents, as a new array of numLeft entries.
int* runInsertionPass(Timetable timetable, const int* remainingEvents, int numRemaining,
                      int numRooms, bool** eventRoom, bool** eventConflict, int firstNewSlot,
                      int& numLeft) {
  const int numNewSlots = static_cast<int>(std::ceil(static_cast<double>(numRemaining) / numRooms));
  const int passPlaces = numRooms * numNewSlots;

  bool** possPlace = makeFlagMatrix(numRemaining, passPlaces, "possPlace in insertRemainingEvents");
  int* numPossPlace = new (std::nothrow) int[numRemaining];
  int* slotOfEvent = new (std::nothrow) int[numRemaining];
  int* roomOfEvent = new (std::nothrow) int[numRemaining];
  if (numPossPlace == nullptr || slotOfEvent == nullptr || roomOfEvent == nullptr)
    exitOutOfMemory("the event arrays in insertRemainingEvents");

  for (int i = 0; i < numRemaining; i++) {
    numPossPlace[i] = 0;
    slotOfEvent[i] = -1;
    roomOfEvent[i] = -1;
    for (int q = 0; q < passPlaces; q++) {
      possPlace[i][q] = eventRoom[remainingEvents[i]][q / numNewSlots];
      if (possPlace[i][q]) numPossPlace[i]++;
    }
  }

  int numPlaced = 0;
  while (evsCanStillBePlaced(numPossPlace, numRemaining)) {
    const int event = select_event_subEvPl(numPossPlace, numRemaining);
    const int place =
        select_place_subEvPl(event, possPlace, numRemaining, passPlaces, numNewSlots, slotOfEvent);
    slotOfEvent[event] = place % numNewSlots;
    roomOfEvent[event] = place / numNewSlots;
    updateMatricies_subEvPl(possPlace, numPossPlace, passPlaces, numRooms, numNewSlots,
                            numRemaining, eventConflict, event, place, remainingEvents);
    numPlaced++;
  }
  // With every slot of the pass free, only an event without a suitable room finds no place.
  if (numPlaced == 0)
    exitWithMessage("Error - event " + std::to_string(remainingEvents[0]) +
                    " has no suitable room: no room has all its features and enough seats");

  for (int room = 0; room < numRooms; room++)
    timetable[room].resize(firstNewSlot + numNewSlots, -1);
  for (int i = 0; i < numRemaining; i++)
    if (slotOfEvent[i] != -1)
      timetable[roomOfEvent[i]][firstNewSlot + slotOfEvent[i]] = remainingEvents[i];

  numLeft = numRemaining - numPlaced;
  int* leftover = new (std::nothrow) int[numLeft];
  if (leftover == nullptr) exitOutOfMemory("the leftover list in insertRemainingEvents");
  int next = 0;
  for (int i = 0; i < numRemaining; i++)
    if (numPossPlace[i] == 0) leftover[next++] = remainingEvents[i];

  freeFlagMatrix(possPlace, numRemaining);
  delete[] slotOfEvent;
  delete[] roomOfEvent;
  delete[] numPossPlace;
  return leftover;
}

}  // namespace

void insertRemainingEvents(Timetable timetable, int* remainingEvents, int numRemaining,
                           int numRooms, bool** eventRoom, bool** eventConflict, int firstNewSlot) {
  while (numRemaining > 0) {
    int numLeft = 0;
    int* leftover = runInsertionPass(timetable, remainingEvents, numRemaining, numRooms, eventRoom,
                                     eventConflict, firstNewSlot, numLeft);
    delete[] remainingEvents;
    firstNewSlot = numSlotsOf(timetable);
    remainingEvents = leftover;
    numRemaining = numLeft;
  }
  delete[] remainingEvents;
}

namespace {

void buildTimetable(Timetable timetable, int numEvents, int numRooms, int numSlots, int numPlaces,
                    bool** eventPlace, bool** eventConflict, bool** eventRoom, int* slotOfEvent,
                    int* roomOfEvent) {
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
  insertRemainingEvents(timetable, leftover, numLeftover, numRooms, eventRoom, eventConflict,
                        numSlots);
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

  for (int m = 0; m < populationSize; m++)
    buildTimetable(population[m], numEvents, numRooms, numSlots, numPlaces, eventPlace,
                   eventConflict, eventRoom, slotOfEvent, roomOfEvent);
  for (int m = 0; m < populationSize; m++) cleanUpChild(population[m], numRooms);

  delete[] slotOfEvent;
  delete[] roomOfEvent;
  return population;
}
