// The shuffle-and-force local search: places unplaced events into the empty cells of a
// timetable without widening it. A cell is given as (room, slot); an empty place number is
// room x L + slot with L the number of slots at entry.
#ifndef PENDROX_LOCALSEARCH_H
#define PENDROX_LOCALSEARCH_H

#include "ggafunctions.h"

// Alternates force passes (each event into the first suitable, conflict-free empty cell) and
// random feasible moves, for at most maxIterations move attempts. Compacts unplaced in place:
// on return its first numUnplaced entries are the events still unplaced, in their old order.
void runShuffAndForce(Timetable timetable, int* unplaced, int& numUnplaced, int numRooms,
                      bool** eventRoom, bool** eventConflict, int maxIterations);

// Removes entry index of a list of count entries; ends the program when there is no such entry.
void removeElement(int* list, int& count, int index);

// Whether the cell is empty or no other room of its slot holds an event conflicting with it.
bool columnIsFeasible(ConstTimetable timetable, bool** eventConflict, int numRooms, int room,
                      int slot);
// Whether swapping cells A and B keeps both rooms suitable and both slots free of conflicts; the
// timetable is unchanged on return. Both cells empty ends the program.
bool moveIsFeasible(Timetable timetable, int roomA, int slotA, int roomB, int slotB,
                    bool** eventRoom, bool** eventConflict, int numRooms);
void swapAtoms(Timetable timetable, int roomA, int slotA, int roomB, int slotB);

#endif  // PENDROX_LOCALSEARCH_H
