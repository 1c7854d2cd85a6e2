#include "localsearch.h"

#include <cstdlib>
#include <new>

#include "failure.h"

void removeElement(int* list, int& count, int index) {
  if (count <= 0) exitWithMessage("LIST IS EMPTY cannot remove...");
  if (index >= count) exitWithMessage("Trying to remove element that isn't there...");
  for (int i = index + 1; i < count; i++) list[i - 1] = list[i];
  count--;
}

bool columnIsFeasible(ConstTimetable timetable, bool** eventConflict, int numRooms, int room,
                      int slot) {
  const int event = timetable[room][slot];
  if (event == -1) return true;
  for (int r = 0; r < numRooms; r++) {
    if (r == room) continue;
    const int other = timetable[r][slot];
    if (other != -1 && eventConflict[other][event]) return false;
  }
  return true;
}

void swapAtoms(Timetable timetable, int roomA, int slotA, int roomB, int slotB) {
  const int temporary = timetable[roomA][slotA];
  timetable[roomA][slotA] = timetable[roomB][slotB];
  timetable[roomB][slotB] = temporary;
}

bool moveIsFeasible(Timetable timetable, int roomA, int slotA, int roomB, int slotB,
                    bool** eventRoom, bool** eventConflict, int numRooms) {
  const int eventA = timetable[roomA][slotA];
  const int eventB = timetable[roomB][slotB];
  if (eventA == -1 && eventB == -1)
    exitWithMessage("Error - moveIsFeasible was asked to swap two empty cells");
  if (eventA == -1 && !eventRoom[eventB][roomA]) return false;
  if (eventB == -1 && !eventRoom[eventA][roomB]) return false;
  if (eventA != -1 && eventB != -1 && !(eventRoom[eventA][roomB] && eventRoom[eventB][roomA]))
    return false;
  if (slotA == slotB) return true;
  swapAtoms(timetable, roomA, slotA, roomB, slotB);
  const bool feasible = columnIsFeasible(timetable, eventConflict, numRooms, roomA, slotA) &&
                        columnIsFeasible(timetable, eventConflict, numRooms, roomB, slotB);
  swapAtoms(timetable, roomA, slotA, roomB, slotB);
  return feasible;
}

namespace {

int* makeEmptyPlaces(ConstTimetable timetable, int numRooms, int& numEmptyPlaces) {
  const int length = numSlotsOf(timetable);
  numEmptyPlaces = 0;
  for (int room = 0; room < numRooms; room++)
    for (int slot = 0; slot < length; slot++)
      if (timetable[room][slot] == -1) numEmptyPlaces++;
  int* emptyPlaces = new (std::nothrow) int[numEmptyPlaces];
  if (emptyPlaces == nullptr) exitOutOfMemory("emptyPlaces in the local search");
  int next = 0;
  for (int room = 0; room < numRooms; room++)
    for (int slot = 0; slot < length; slot++)
      if (timetable[room][slot] == -1) emptyPlaces[next++] = room * length + slot;
  return emptyPlaces;
}

// What the force passes and the shuffle moves read: the timetable, of constraints.numRooms rows
// and length slots at entry, and the constraints every move keeps. The empty cells are kept
// apart, as place numbers room x length + slot.
struct ShuffleGrid {
  Timetable timetable;
  int length;
  Constraints constraints;
};

// Puts each unplaced event into the first empty cell, in list order, that suits it and has no
// conflict in its slot. An event that moves into a freed list position waits for the next pass.
void forcePass(const ShuffleGrid& grid, int* unplaced, int& numUnplaced, int* emptyPlaces,
               int& numEmptyPlaces) {
  // Kept as locals, as the cost baseline was counted: read through grid, runShuffAndForce (this
  // pass inlined) ran 1.4 % fewer instructions, 25 generations of dense100.ttp 0.26 % (make cost).
  Timetable timetable = grid.timetable;
  const int numRooms = grid.constraints.numRooms;
  const int length = grid.length;
  bool** eventRoom = grid.constraints.eventRoom;
  bool** eventConflict = grid.constraints.eventConflict;
  for (int k = 0; k < numUnplaced; k++) {
    const int event = unplaced[k];
    bool placed = false;
    for (int p = 0; p < numEmptyPlaces && !placed; p++) {
      const int room = emptyPlaces[p] / length;
      const int slot = emptyPlaces[p] % length;
      if (!eventRoom[event][room]) continue;
      timetable[room][slot] = event;
      if (columnIsFeasible(timetable, eventConflict, numRooms, room, slot)) {
        placed = true;
        removeElement(emptyPlaces, numEmptyPlaces, p);
      } else {
        timetable[room][slot] = -1;
      }
    }
    if (placed) removeElement(unplaced, numUnplaced, k);
  }
}

// One shuffle attempt: a random occupied cell's event moves into a random empty cell if that
// keeps the timetable feasible.
bool tryShuffleMove(const ShuffleGrid& grid, int* emptyPlaces, int numEmptyPlaces) {
  const int e = std::rand() % numEmptyPlaces;
  const int emptyRoom = emptyPlaces[e] / grid.length;
  const int emptySlot = emptyPlaces[e] % grid.length;
  int room = 0;
  int slot = 0;
  do {
    room = std::rand() % grid.constraints.numRooms;
    slot = std::rand() % grid.length;
  } while (grid.timetable[room][slot] == -1);
  if (!moveIsFeasible(grid.timetable, emptyRoom, emptySlot, room, slot, grid.constraints.eventRoom,
                      grid.constraints.eventConflict, grid.constraints.numRooms))
    return false;
  swapAtoms(grid.timetable, emptyRoom, emptySlot, room, slot);
  emptyPlaces[e] = room * grid.length + slot;
  return true;
}

}  // namespace

void runShuffAndForce(Timetable timetable, int* unplaced, int& numUnplaced, int numRooms,
                      bool** eventRoom, bool** eventConflict, int maxIterations) {
  const int length = numSlotsOf(timetable);
  const ShuffleGrid grid = {timetable, length, {numRooms, eventRoom, eventConflict}};
  int numEmptyPlaces = 0;
  int* emptyPlaces = makeEmptyPlaces(timetable, numRooms, numEmptyPlaces);
  int iterations = 0;
  while (numUnplaced > 0 && iterations < maxIterations && numEmptyPlaces > 0) {
    forcePass(grid, unplaced, numUnplaced, emptyPlaces, numEmptyPlaces);
    if (numUnplaced == 0 || numEmptyPlaces == 0) break;
    // A move needs an occupied cell to draw; without one the draws could never end.
    if (numEmptyPlaces == numRooms * length) break;
    bool moved = false;
    while (!moved && iterations < maxIterations) {
      moved = tryShuffleMove(grid, emptyPlaces, numEmptyPlaces);
      iterations++;
    }
  }
  delete[] emptyPlaces;
}
