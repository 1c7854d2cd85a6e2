/*
 * Rates a timetable by its number of slots, by the events beyond the target number of slots, or by
 * how well its slots are filled. scoreByFf picks one rule and passes on the matching fields of the
 * run's Scoring; two helpers hold the work that cost2 and cost3, and cost5 and cost6, have in
 * common.
 */
#include "scoringfn.h"

#include <cmath>

namespace {

// Callers come here only with more slots than target, so cols - target is at least 1. The counts
// array belongs to this function and is released before returning.
int distanceOnWorkingArray(ConstTimetable timetable, int numRooms, int target, const char* what) {
  int* eventsPerSlot = makeEventsPerSlot(timetable, numRooms, what);
  const int cols = numSlotsOf(timetable);
  const int sum = sumOfLeastOccupiedSlots(eventsPerSlot, cols, numRooms, cols - target);
  delete[] eventsPerSlot;
  return sum;
}

int sumOfPoweredSlotTotals(ConstTimetable timetable, int numRooms, const int* values,
                           int exponent) {
  const int cols = numSlotsOf(timetable);
  int sum = 0;
  for (int slot = 0; slot < cols; slot++) {
    int total = 0;
    for (int room = 0; room < numRooms; room++)
      if (timetable[room][slot] != -1) total += values[timetable[room][slot]];
    // Each slot's power is cut to an int before it is added. Totals of 3 and 4 with exponent 2
    // give 9 + 16 = 25, which cost5 and cost6 divide by 2 slots to get 12.5.
    sum += static_cast<int>(std::pow(static_cast<double>(total), exponent));
  }
  return sum;
}

}  // namespace

double cost1(ConstTimetable timetable) {
  return 1 / (static_cast<double>(numSlotsOf(timetable)) + 1);
}

double cost2(ConstTimetable timetable, int numRooms, int target) {
  if (numSlotsOf(timetable) <= target) return 1;
  const int distance =
      distanceOnWorkingArray(timetable, numRooms, target, "evsPerSlot in cost2 function ");
  return 1 / (static_cast<double>(distance) + 1);
}

double cost3(ConstTimetable timetable, int numRooms, int target) {
  const int cols = numSlotsOf(timetable);
  if (cols <= target) return 1;
  const int distance =
      distanceOnWorkingArray(timetable, numRooms, target, "evsPerSlot in cost3 function");
  // Unlike cost2, the surplus slots count too: 47 slots, target 45 and distance 3 give 1 / (2 + 1
  // + 3), where cost2 gives 1 / 4.
  return 1 / (static_cast<double>(cols - target) + 1 + distance);
}

double cost4(ConstTimetable timetable, int numRooms, int exponent, int target) {
  const int cols = numSlotsOf(timetable);
  if (cols <= target) return 1;
  double sum = 0;
  for (int slot = 0; slot < cols; slot++) {
    // Integer division makes this 1 for a full slot and 0 for any other, so with a positive
    // exponent the score is the share of full slots.
    const int fullness = occupiedCells(timetable, numRooms, slot) / numRooms;
    sum += std::pow(static_cast<double>(fullness), exponent);
  }
  return sum / cols;
}

double cost5(ConstTimetable timetable, int numRooms, const int* totalNumConflict, int exponent) {
  return sumOfPoweredSlotTotals(timetable, numRooms, totalNumConflict, exponent) /
         static_cast<double>(numSlotsOf(timetable));
}

double cost6(ConstTimetable timetable, int numRooms, const int* eventSize, int exponent) {
  return sumOfPoweredSlotTotals(timetable, numRooms, eventSize, exponent) /
         static_cast<double>(numSlotsOf(timetable));
}

double scoreByFf(const Scoring& scoring, ConstTimetable timetable) {
  const int numRooms = scoring.numRooms;
  switch (scoring.ff) {
    case 1:
      return cost1(timetable);
    case 2:
      return cost2(timetable, numRooms, scoring.numSlots);
    case 3:
      return cost3(timetable, numRooms, scoring.numSlots);
    case 4:
      return cost4(timetable, numRooms, scoring.costExponent, scoring.numSlots);
    case 5:
      return cost5(timetable, numRooms, scoring.totalNumConflict, scoring.costExponent);
    default:
      return cost6(timetable, numRooms, scoring.eventSize, scoring.costExponent);
  }
}
