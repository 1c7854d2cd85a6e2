/*
 * Makes two children by inserting a run of slots from one parent into the other, then repairs
 * them. After the insertion an event can stand twice, so emptySlotsWithDuplicates clears the older
 * slots that clash with the run and lists the events that lost their only place, and rebuild puts
 * those back. crossOver draws the crossing points, builds both children, mutates them if both are
 * too long, and hands them with their scores and distances to insertIntoPopulation. The order of
 * the steps fixes the order of the random draws.
 */
#include "crossoverfunction.h"

#include <cstdlib>
#include <new>

#include "failure.h"
#include "heuristics.h"
#include "initpopgenerator.h"
#include "mutationfunction.h"
#include "replacementstrategy.h"
#include "scoringfn.h"

// Conflicts decide only among the events that the first filter leaves, so they never outweigh a
// smaller number of open places.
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

// Fits select_pl to the form rebuildWith calls, taking its arguments from the current level.
int chooseFullestSlotPlace(const LevelView& level, int chosen) {
  return select_pl(level.slotOfEvent, chosen, level.possPlace, level.numUnplaced,
                   level.numCandidates, level.candidatePlaces, level.newLength);
}

}  // namespace

// Only supplies crossover's two choice rules and the constraints; rebuildWith does the placing.
void rebuild(Timetable timetable, int* unplaced, int numUnplaced, int numRooms, bool** eventRoom,
             bool** eventConflict, const int* totalNumConflict, int numSlots) {
  rebuildWith({select_ev, chooseFullestSlotPlace},
              {{numRooms, eventRoom, eventConflict}, totalNumConflict, numSlots}, timetable,
              unplaced, numUnplaced);
}

void swap_vals(int& a, int& b) {
  int temporary = a;
  a = b;
  b = temporary;
}

// positionOfEvent holds, for each event, its place outside the run as room * length + slot, or -1
// once that place is emptied. With length 50, room 2 and slot 7 give 107, and 107 % 50 gives the
// slot back. The array is not initialised, so every event must stand outside the run for its entry
// to be set.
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
  // The run itself is left out, so that looking up one of its events finds the other copy.
  recordPositions(0, runStart);
  recordPositions(runEnd, length);

  // Each run event subtracts one and each event cleared outside adds one. As every run event also
  // loses its outside copy, the two cancel and the events without a place remain. Run events 5 and
  // 9, with outside slots {5, 3, 8} and {9, 2}, give -2 + 3 + 2 = 3: events 3, 8 and 2.
  count = 0;
  for (int slot = runStart; slot < runEnd; slot++) {
    for (int room = 0; room < numRooms; room++) {
      const int event = child[room][slot];
      if (event == -1) continue;
      count--;
      // An earlier run event shared this outside slot and has already emptied it.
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

  // Removing slots shifts the later ones, so the recorded positions no longer hold; from here on
  // only -1 or not -1 matters.
  cleanUpChild(child, numRooms);
  const int cleanLength = numSlotsOf(child);
  // Run events were set to -1 when their outside copy went. Marking everything still in the child
  // leaves -1 on the lost events alone, which makes their number equal count.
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
  // With length 1 both draws would give 1 and the redraw would never end; with length 0 the
  // modulus would be zero.
  if (length < 2) exitWithMessage("Error - a parent for crossover needs at least two slots");
  low = std::rand() % length + 1;
  high = std::rand() % length + 1;
  while (high == low) high = std::rand() % length + 1;
  // With low below high the run has at least one slot. Both are at least 1, so a parent's slot 0
  // is never part of a run.
  if (high < low) swap_vals(low, high);
}

// Copies slots from..to-1. Every room gets the same range, which keeps the rows equally long.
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
  const int numRooms = context.constraints.numRooms;
  Timetable child = makeTimetable(numRooms);
  // The draw is made even when a copy follows. u runs from 0 to 1023/1024, so a rate of 0.9 lets
  // the values 0 to 921 cross over, 922 of 1024.
  const double u = (std::rand() % 1024) / 1024.0;
  if (!(crossoverRate >= u)) {
    copyTimetable(receiver, child, numRooms);
    return child;
  }
  const int receiverLength = numSlotsOf(receiver);
  const int runLength = run.donorEnd - run.donorStart;
  for (int room = 0; room < numRooms; room++) child[room].reserve(receiverLength + runLength);
  // A receiver of 50 slots with insertAt 10 and donor slots 5 to 7 gives 53 slots, the run
  // standing at 10 to 12.
  appendSlots(child, receiver, 0, run.insertAt, numRooms);
  appendSlots(child, donor, run.donorStart, run.donorEnd, numRooms);
  appendSlots(child, receiver, run.insertAt, receiverLength, numRooms);

  int count = 0;
  int* unplaced = emptySlotsWithDuplicates(child, run.insertAt, run.insertAt + runLength, numRooms,
                                           numEvents, count);
  // rebuild takes over unplaced, so it is not deleted here.
  rebuild(child, unplaced, count, numRooms, context.constraints.eventRoom,
          context.constraints.eventConflict, context.totalNumConflict, context.numSlots);
  cleanUpChild(child, numRooms);
  return child;
}

}  // namespace

void crossOver(Timetable* population, int firstParent, int secondParent, int numRooms,
               int numEvents, bool** eventRoom, bool** eventConflict, const int* eventSize,
               const int* totalNumConflict, int populationSize, int mutationSlotRange, int numSlots,
               double* scores, int costExponent, double crossoverRate, int* distances, int ff,
               int localSearchFactor) {
  // These point into the population and are not copies, so both children must be finished before
  // insertIntoPopulation may change a member.
  ConstTimetable parent1 = population[firstParent];
  ConstTimetable parent2 = population[secondParent];
  int a1 = 0, a2 = 0, b1 = 0, b2 = 0;
  drawCrossingPoints(numSlotsOf(parent1), a1, a2);
  drawCrossingPoints(numSlotsOf(parent2), b1, b2);

  const RebuildContext context = {{numRooms, eventRoom, eventConflict}, totalNumConflict, numSlots};
  // The same points serve both ways: child1 receives b1..b2-1 of parent2 at a1, child2 receives
  // a1..a2-1 of parent1 at b1.
  Timetable child1 = makeChild(parent1, parent2, {a1, b1, b2}, crossoverRate, numEvents, context);
  Timetable child2 = makeChild(parent2, parent1, {b1, a1, a2}, crossoverRate, numEvents, context);

  // One child within numSlots is enough to leave both unmutated.
  if (numSlotsOf(child1) > numSlots && numSlotsOf(child2) > numSlots) {
    mutate(child1, std::rand() % mutationSlotRange, numRooms, numEvents, eventRoom, eventConflict,
           numSlots, localSearchFactor);
    mutate(child2, std::rand() % mutationSlotRange, numRooms, numEvents, eventRoom, eventConflict,
           numSlots, localSearchFactor);
  }

  // Scores and distances are taken after mutation, which may have changed the children.
  const Scoring scoring = {ff, numRooms, numSlots, totalNumConflict, eventSize, costExponent};
  const double score1 = scoreByFf(scoring, child1);
  const double score2 = scoreByFf(scoring, child2);
  const int distance1 = distanceToFeasibility(child1, numRooms, numSlots);
  const int distance2 = distanceToFeasibility(child2, numRooms, numSlots);
  insertIntoPopulation(population, child1, child2, numRooms, populationSize, scores, score1, score2,
                       distances, distance1, distance2);
}
