/*
 * Handles timetables stored as one vector per room, indexed by slot, with -1 for an empty place.
 * Operations that move or remove a slot do it in every room at once, so the rows stay equally long
 * and events that share a slot stay together. On this rest the removal of empty slots, the
 * inversion that reorders slots, the distance that measures how far a timetable is over its
 * target, and the audit that prints each violation.
 */
#include "ggafunctions.h"

#include <cstdlib>
#include <iostream>
#include <new>

#include "failure.h"

// The rows start empty, so a new timetable has no slots until it is filled or copied into.
Timetable makeTimetable(int numRooms) {
  Timetable timetable = new (std::nothrow) std::vector<int>[numRooms];
  if (timetable == nullptr) exitOutOfMemory("a timetable");
  return timetable;
}

void releaseTimetable(Timetable timetable, int numRooms) {
  for (int room = 0; room < numRooms; room++) timetable[room].clear();
  delete[] timetable;
}

// Vector assignment copies the contents and adjusts the length, so destination may have any number
// of slots but needs numRooms rows.
void copyTimetable(ConstTimetable source, Timetable destination, int numRooms) {
  for (int room = 0; room < numRooms; room++) destination[room] = source[room];
}

bool slotUsed(ConstTimetable timetable, int slot, int numRooms) {
  for (int room = 0; room < numRooms; room++)
    if (timetable[room][slot] != -1) return true;
  return false;
}

void removeSlot(Timetable timetable, int slot, int numRooms) {
  for (int room = 0; room < numRooms; room++) timetable[room].erase(timetable[room].begin() + slot);
}

// After a removal the next slot moves to the same index, so slot advances only past a used one,
// and the slot count is read again on every turn. Without this, the second of two adjacent empty
// slots would be skipped.
void cleanUpChild(Timetable timetable, int numRooms) {
  int slot = 0;
  while (slot < numSlotsOf(timetable)) {
    if (slotUsed(timetable, slot, numRooms))
      slot++;
    else
      removeSlot(timetable, slot, numRooms);
  }
}

void swap_values(int& a, int& b) {
  int temporary = a;
  a = b;
  b = temporary;
}

int bigger(int a, int b) { return a >= b ? a : b; }

namespace {

void swapSlots(Timetable timetable, int numRooms, int x, int y) {
  for (int room = 0; room < numRooms; room++) swap_values(timetable[room][x], timetable[room][y]);
}

void reverseInside(Timetable timetable, int numRooms, int a, int b) {
  while (a < b) swapSlots(timetable, numRooms, a++, b--);
}

}  // namespace

// Treats the slots as a ring when first is not below second. With six slots ABCDEF, first 4 and
// second 1, the segment is 4, 5, 0, 1: swapping 4 with 1 and 5 with 0 gives FECDBA. The two must
// differ, as equal values would be taken for a segment around the whole ring.
void reverseSegment(Timetable timetable, int numRooms, int first, int second) {
  if (first < second) {
    reverseInside(timetable, numRooms, first, second);
    return;
  }
  // The segment runs from first to the last slot and on from slot 0 to second: reverse it with
  // two ends moving apart until one passes its end of the row, then finish inside the row.
  const int cols = numSlotsOf(timetable);
  int a = first;
  int b = second;
  do {
    swapSlots(timetable, numRooms, a++, b--);
  } while (a != cols && b != -1);
  // Both ends ran out together, so the whole segment is already reversed.
  if (a == cols && b == -1) return;
  if (a == cols)
    reverseInside(timetable, numRooms, 0, b);
  else
    reverseInside(timetable, numRooms, a, cols - 1);
}

void invert(Timetable timetable, int numRooms) {
  const int cols = numSlotsOf(timetable);
  if (cols < 2) return;  // the redraw of second could never end
  const int first = std::rand() % cols;
  int second = std::rand() % cols;
  while (second == first) second = std::rand() % cols;
  reverseSegment(timetable, numRooms, first, second);
}

// The caller owns the returned array and releases it with delete[].
int* makeEventsPerSlot(ConstTimetable timetable, int numRooms, const char* what) {
  const int cols = numSlotsOf(timetable);
  int* eventsPerSlot = new (std::nothrow) int[cols];
  if (eventsPerSlot == nullptr) exitOutOfMemory(what);
  for (int slot = 0; slot < cols; slot++) {
    eventsPerSlot[slot] = 0;
    for (int room = 0; room < numRooms; room++)
      if (timetable[room][slot] != -1) eventsPerSlot[slot]++;
  }
  return eventsPerSlot;
}

// Adds up the events of the excess least occupied slots, taking slots with one event first, then
// two, and so on. Counts 3, 1, 2, 1 with excess 3 give 1 + 1 + 2 = 4. Levels start at 1, so empty
// slots are not picked.
int sumOfLeastOccupiedSlots(const int* eventsPerSlot, int cols, int numRooms, int excess) {
  int sum = 0;
  int picked = 0;
  // No slot holds more than numRooms events, so the levels stop there even when fewer than
  // excess slots hold an event.
  for (int level = 1; level <= numRooms && picked < excess; level++) {
    for (int slot = 0; slot < cols && picked < excess; slot++) {
      if (eventsPerSlot[slot] == level) {
        sum += level;
        picked++;
      }
    }
  }
  return sum;
}

// Counts the events that would have to move if the least filled surplus slots were given up: 47
// slots against a target of 45 add up the two emptiest used ones.
int distanceToFeasibility(ConstTimetable timetable, int numRooms, int target) {
  const int cols = numSlotsOf(timetable);
  if (cols <= target) return 0;
  int* eventsPerSlot =
      makeEventsPerSlot(timetable, numRooms, "array in distanceToFeasibility Function");
  const int sum = sumOfLeastOccupiedSlots(eventsPerSlot, cols, numRooms, cols - target);
  delete[] eventsPerSlot;
  return sum;
}

namespace {

bool reportMissingEvents(ConstTimetable timetable, int numRooms, int numEvents) {
  bool* placed = new (std::nothrow) bool[numEvents];
  if (placed == nullptr) exitOutOfMemory("the event flags in checkFeasibilty");
  for (int event = 0; event < numEvents; event++) placed[event] = false;
  const int cols = numSlotsOf(timetable);
  for (int room = 0; room < numRooms; room++)
    for (int slot = 0; slot < cols; slot++)
      if (timetable[room][slot] != -1) placed[timetable[room][slot]] = true;
  bool feasible = true;
  for (int event = 0; event < numEvents; event++) {
    if (!placed[event]) {
      std::cout << "event " << event << " is not placed\n";
      feasible = false;
    }
  }
  delete[] placed;
  return feasible;
}

bool reportUnsuitableRooms(ConstTimetable timetable, int numRooms, bool** eventRoom) {
  bool feasible = true;
  const int cols = numSlotsOf(timetable);
  for (int slot = 0; slot < cols; slot++) {
    for (int room = 0; room < numRooms; room++) {
      const int event = timetable[room][slot];
      // The test for -1 comes first because event is used as a row index.
      if (event != -1 && !eventRoom[event][room]) {
        std::cout << "event " << event << " is in room " << room << " (slot " << slot
                  << "), which does not suit it\n";
        feasible = false;
      }
    }
  }
  return feasible;
}

bool reportClashes(ConstTimetable timetable, int numRooms, bool** eventConflict) {
  bool feasible = true;
  const int cols = numSlotsOf(timetable);
  for (int slot = 0; slot < cols; slot++) {
    for (int room1 = 0; room1 < numRooms - 1; room1++) {
      // Starting above room1 visits each pair of rooms once, so a clash is printed once.
      for (int room2 = room1 + 1; room2 < numRooms; room2++) {
        const int event1 = timetable[room1][slot];
        const int event2 = timetable[room2][slot];
        if (event1 != -1 && event2 != -1 && eventConflict[event2][event1]) {
          std::cout << "events " << event1 << " and " << event2 << " clash in slot " << slot
                    << '\n';
          feasible = false;
        }
      }
    }
  }
  return feasible;
}

}  // namespace

bool checkFeasibilty(ConstTimetable timetable, int numRooms, int numEvents, bool** eventConflict,
                     bool** eventRoom) {
  bool feasible = reportMissingEvents(timetable, numRooms, numEvents);
  // The call stands left of &&, so each check runs and prints its findings even when an earlier
  // one has failed.
  feasible = reportUnsuitableRooms(timetable, numRooms, eventRoom) && feasible;
  feasible = reportClashes(timetable, numRooms, eventConflict) && feasible;
  if (!feasible) std::cout << " timetable is not feasble " << std::endl;
  return feasible;
}
