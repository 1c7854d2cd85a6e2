// The timetable matrix, its slot operations and the feasibility measures.
//
// A Timetable is an array of numRooms growable rows of equal length, allocated together by
// makeTimetable; one column per open time slot, the number of slots being the length of row 0.
// A cell holds an event index, or -1 for an empty place. The creator owns a timetable and
// releases it with releaseTimetable. A ConstTimetable is the same rows, read only: every
// parameter that only reads a timetable takes one.
#ifndef PENDROX_GGAFUNCTIONS_H
#define PENDROX_GGAFUNCTIONS_H

#include <vector>

using Timetable = std::vector<int>*;
using ConstTimetable = const std::vector<int>*;

// Lifetime and copying. makeTimetable gives numRooms empty rows, or ends the program when the row
// array cannot be allocated. copyTimetable keeps the destination's row array.
Timetable makeTimetable(int numRooms);
void releaseTimetable(Timetable timetable, int numRooms);
void copyTimetable(ConstTimetable source, Timetable destination, int numRooms);
inline int numSlotsOf(ConstTimetable timetable) { return static_cast<int>(timetable[0].size()); }

// Slot operations. Requires: slot < number of slots.
bool slotUsed(ConstTimetable timetable, int slot, int numRooms);
void removeSlot(Timetable timetable, int slot, int numRooms);
void cleanUpChild(Timetable timetable, int numRooms);
// The number of events in a slot.
inline int occupiedCells(ConstTimetable timetable, int numRooms, int slot) {
  int count = 0;
  for (int room = 0; room < numRooms; room++)
    if (timetable[room][slot] != -1) count++;
  return count;
}

// Inversion: reverses the slots first..second, wrapping past the last slot when first > second.
// invert draws first and second; a timetable of fewer than two slots is left unchanged, undrawn.
void invert(Timetable timetable, int numRooms);
void reverseSegment(Timetable timetable, int numRooms, int first, int second);
void swap_values(int& a, int& b);
int bigger(int a, int b);

// Feasibility measures. distanceToFeasibility is the number of events in the (slots - target)
// least occupied non-empty slots, 0 within target slots. checkFeasibilty prints a line for every
// missing event, unsuitable room and clashing pair, and returns whether there was none.
int distanceToFeasibility(ConstTimetable timetable, int numRooms, int target);
bool checkFeasibilty(ConstTimetable timetable, int numRooms, int numEvents, bool** eventConflict,
                     bool** eventRoom);

// The hard constraints of an instance as every placement reads them: numRooms rooms, the rooms
// that suit each event (eventRoom, events x rooms) and the events that may not share a slot
// (eventConflict, events x events). Built once from the instance and passed on; the matrices stay
// the instance's.
struct Constraints {
  int numRooms;
  bool** eventRoom;
  bool** eventConflict;
};

// The steps of the distance, shared with the scoring functions: the number of events in each
// slot (a new array the caller releases with delete[]; what names it in the out-of-memory
// message), and the sum over the excess least occupied non-empty slots, lower slots first among
// equals.
int* makeEventsPerSlot(ConstTimetable timetable, int numRooms, const char* what);
int sumOfLeastOccupiedSlots(const int* eventsPerSlot, int cols, int numRooms, int excess);

#endif  // PENDROX_GGAFUNCTIONS_H
