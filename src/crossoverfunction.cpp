#include "crossoverfunction.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "failure.h"
#include "heuristics.h"
#include "initpopgenerator.h"
#include "mutationfunction.h"
#include "replacementstrategy.h"
#include "scoringfn.h"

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

int select_ev(const int* numPossPlace, int numUnplaced, const int* unplaced,
              const int* totalNumConflict) {
  return chooseEventWithMostConflicts(eventsWithFewestPlaces(numPossPlace, numUnplaced),
                                      totalNumConflict, unplaced);
}

int select_pl(const int* slotOfEvent, int chosen, bool** possPlace, int numUnplaced,
              int numCandidates, const int* candidatePlaces, int newLength) {
  return chooseElWithMostFullSlotXover(
      leastContendedPlaces(possPlace, chosen, numUnplaced, numCandidates), candidatePlaces,
      newLength, numUnplaced, slotOfEvent);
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

}  // namespace

// The steps of a level (initpopgenerator.h).
int* rebuildLevel(RebuildRules rules, const RebuildContext& context, Timetable timetable,
                  const int* unplaced, int numUnplaced, int& numLeft) {
  const int numRooms = context.numRooms;
  bool** eventRoom = context.eventRoom;
  bool** eventConflict = context.eventConflict;
  const int cols = numSlotsOf(timetable);
  const int extraSlots =
      bigger(context.numSlots - cols,
             static_cast<int>(std::ceil(static_cast<double>(numUnplaced) / numRooms)));
  const int newLength = cols + extraSlots;
  int numEmptyPlaces = 0;
  int numCandidates = 0;
  int* candidatePlaces =
      makeCandidatePlaces(timetable, numRooms, newLength, numEmptyPlaces, numCandidates);

  // 1. An empty cell is open when the room suits the event and its slot holds no conflict; a cell
  // of the new columns when the room suits the event.
  LevelArrays level = openLevel(numUnplaced, numCandidates, kRebuildNames, [=](int i, bool* row) {
    int open = 0;
    for (int k = 0; k < numEmptyPlaces; k++) {
      row[k] = isFeasible(unplaced[i], candidatePlaces[k], timetable, numRooms, eventRoom,
                          eventConflict, newLength);
      if (row[k]) open++;
    }
    for (int k = numEmptyPlaces; k < numCandidates; k++) {
      row[k] = eventRoom[unplaced[i]][candidatePlaces[k] / newLength];
      if (row[k]) open++;
    }
    return open;
  });

  // 2. The choice loop.
  int placedCount = 0;
  while (evsCanStillBePlaced(level.numPossPlace, numUnplaced)) {
    const int chosen =
        rules.chooseEvent(level.numPossPlace, numUnplaced, unplaced, context.totalNumConflict);
    const int chosenCandidate =
        rules.choosePlace(level.slotOfEvent, chosen, level.possPlace, numUnplaced, numCandidates,
                          candidatePlaces, newLength);
    level.slotOfEvent[chosen] = candidatePlaces[chosenCandidate] % newLength;
    level.roomOfEvent[chosen] = candidatePlaces[chosenCandidate] / newLength;
    update_subEvPl(level.possPlace, level.numPossPlace, numCandidates, newLength, numUnplaced,
                   eventConflict, chosen, chosenCandidate, unplaced, candidatePlaces);
    placedCount++;
  }

  // 3. Slots are numbered from column 0, new columns included.
  int* leftover = finishLevel(level, unplaced, numUnplaced, placedCount,
                              {timetable, numRooms, newLength, 0}, kRebuildNames, numLeft);
  delete[] candidatePlaces;
  return leftover;
}

void rebuildWith(RebuildRules rules, const RebuildContext& context, Timetable timetable,
                 int* unplaced, int numUnplaced) {
  // 4. The next level, on what this one left.
  runLevels(unplaced, numUnplaced, [&](const int* list, int count, int& numLeft) {
    return rebuildLevel(rules, context, timetable, list, count, numLeft);
  });
}

void rebuild(Timetable timetable, int* unplaced, int numUnplaced, int numRooms, bool** eventRoom,
             bool** eventConflict, const int* totalNumConflict, int numSlots) {
  rebuildWith({select_ev, select_pl},
              {numRooms, eventRoom, eventConflict, totalNumConflict, numSlots}, timetable, unplaced,
              numUnplaced);
}

void swap_vals(int& a, int& b) {
  int temporary = a;
  a = b;
  b = temporary;
}

int* emptySlotsWithDuplicates(Timetable child, int runStart, int runEnd, int numRooms,
                              int numEvents, int& count) {
  const int length = numSlotsOf(child);
  int* positionOfEvent = new (std::nothrow) int[numEvents];
  if (positionOfEvent == nullptr) exitOutOfMemory("positionOfEvent");
  auto recordPositions = [&](int from, int to) {
    for (int slot = from; slot < to; slot++)
      for (int room = 0; room < numRooms; room++)
        if (child[room][slot] != -1) positionOfEvent[child[room][slot]] = room * length + slot;
  };
  recordPositions(0, runStart);
  recordPositions(runEnd, length);

  count = 0;
  for (int slot = runStart; slot < runEnd; slot++) {
    for (int room = 0; room < numRooms; room++) {
      const int event = child[room][slot];
      if (event == -1) continue;
      count--;
      if (positionOfEvent[event] == -1) continue;
      const int duplicateSlot = positionOfEvent[event] % length;
      for (int r = 0; r < numRooms; r++) {
        const int lost = child[r][duplicateSlot];
        if (lost == -1) continue;
        positionOfEvent[lost] = -1;
        child[r][duplicateSlot] = -1;
        count++;
      }
    }
  }

  cleanUpChild(child, numRooms);
  const int cleanLength = numSlotsOf(child);
  for (int room = 0; room < numRooms; room++)
    for (int slot = 0; slot < cleanLength; slot++)
      if (child[room][slot] != -1) positionOfEvent[child[room][slot]] = 0;

  int* lostEvents = new (std::nothrow) int[count];
  if (lostEvents == nullptr) exitOutOfMemory("the list of unplaced events in crossover");
  int next = 0;
  for (int event = 0; event < numEvents; event++)
    if (positionOfEvent[event] == -1) lostEvents[next++] = event;
  delete[] positionOfEvent;
  return lostEvents;
}

namespace {

// Two distinct crossing points from 1 to length, the smaller first; the second is redrawn until
// it differs from the first.
void drawCrossingPoints(int length, int& low, int& high) {
  if (length < 2) exitWithMessage("Error - a parent for crossover needs at least two slots");
  low = std::rand() % length + 1;
  high = std::rand() % length + 1;
  while (high == low) high = std::rand() % length + 1;
  if (high < low) swap_vals(low, high);
}

void appendSlots(Timetable child, ConstTimetable parent, int from, int to, int numRooms) {
  for (int room = 0; room < numRooms; room++)
    child[room].insert(child[room].end(), parent[room].begin() + from, parent[room].begin() + to);
}

// The donor's slots donorStart..donorEnd-1, which a child receives in front of its receiver's
// slot insertAt.
struct InsertedRun {
  int insertAt;
  int donorStart;
  int donorEnd;
};

// A child of receiver with donor's run inserted, repaired by rebuild; or, when the draw says so,
// a plain copy of receiver.
Timetable makeChild(ConstTimetable receiver, ConstTimetable donor, InsertedRun run,
                    double crossoverRate, int numEvents, const RebuildContext& context) {
  const int numRooms = context.numRooms;
  Timetable child = makeTimetable(numRooms);
  const double u = (std::rand() % 1024) / 1024.0;
  if (!(crossoverRate >= u)) {
    copyTimetable(receiver, child, numRooms);
    return child;
  }
  const int receiverLength = numSlotsOf(receiver);
  const int runLength = run.donorEnd - run.donorStart;
  for (int room = 0; room < numRooms; room++) child[room].reserve(receiverLength + runLength);
  appendSlots(child, receiver, 0, run.insertAt, numRooms);
  appendSlots(child, donor, run.donorStart, run.donorEnd, numRooms);
  appendSlots(child, receiver, run.insertAt, receiverLength, numRooms);

  int count = 0;
  int* unplaced = emptySlotsWithDuplicates(child, run.insertAt, run.insertAt + runLength, numRooms,
                                           numEvents, count);
  rebuild(child, unplaced, count, numRooms, context.eventRoom, context.eventConflict,
          context.totalNumConflict, context.numSlots);
  cleanUpChild(child, numRooms);
  return child;
}

}  // namespace

void crossOver(Timetable* population, int firstParent, int secondParent, int numRooms,
               int numEvents, bool** eventRoom, bool** eventConflict, const int* eventSize,
               const int* totalNumConflict, int populationSize, int mutationSlotRange, int numSlots,
               double* scores, int costExponent, double crossoverRate, int* distances, int ff,
               int localSearchFactor) {
  ConstTimetable parent1 = population[firstParent];
  ConstTimetable parent2 = population[secondParent];
  int a1 = 0, a2 = 0, b1 = 0, b2 = 0;
  drawCrossingPoints(numSlotsOf(parent1), a1, a2);
  drawCrossingPoints(numSlotsOf(parent2), b1, b2);

  const RebuildContext context = {numRooms, eventRoom, eventConflict, totalNumConflict, numSlots};
  Timetable child1 = makeChild(parent1, parent2, {a1, b1, b2}, crossoverRate, numEvents, context);
  Timetable child2 = makeChild(parent2, parent1, {b1, a1, a2}, crossoverRate, numEvents, context);

  if (numSlotsOf(child1) > numSlots && numSlotsOf(child2) > numSlots) {
    mutate(child1, std::rand() % mutationSlotRange, numRooms, numEvents, eventRoom, eventConflict,
           numSlots, localSearchFactor);
    mutate(child2, std::rand() % mutationSlotRange, numRooms, numEvents, eventRoom, eventConflict,
           numSlots, localSearchFactor);
  }

  const double score1 =
      scoreByFf(ff, child1, numRooms, numSlots, totalNumConflict, eventSize, costExponent);
  const double score2 =
      scoreByFf(ff, child2, numRooms, numSlots, totalNumConflict, eventSize, costExponent);
  const int distance1 = distanceToFeasibility(child1, numRooms, numSlots);
  const int distance2 = distanceToFeasibility(child2, numRooms, numSlots);
  insertIntoPopulation(population, child1, child2, numRooms, populationSize, scores, score1, score2,
                       distances, distance1, distance2);
}
