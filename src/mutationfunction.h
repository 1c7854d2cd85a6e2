// Mutation: empties time slots of a timetable and places their events again, with the local
// search and then the rebuild levels of initpopgenerator.h under uniformly random choices.
#ifndef PENDROX_MUTATIONFUNCTION_H
#define PENDROX_MUTATIONFUNCTION_H

#include "ggafunctions.h"

// Empties extraGroups + 1 distinct random slots, removes them, lets the local search place their
// events in the empty cells (at most numEvents x localSearchFactor shuffle attempts) and puts the
// rest back with mutationRebuild. Requires: extraGroups + 1 <= the number of slots.
void mutate(Timetable timetable, int extraGroups, int numRooms, int numEvents, bool** eventRoom,
            bool** eventConflict, int numSlots, int localSearchFactor);

// The rebuild levels with uniformly random choices; takes over unplaced.
void mutationRebuild(Timetable timetable, int* unplaced, int numUnplaced, int numRooms,
                     bool** eventRoom, bool** eventConflict, int numSlots);
int mutation_select_ev(const int* numPossPlace, int numUnplaced);
int mutation_select_pl(int chosen, bool** possPlace, int numUnplaced, int numCandidates);

#endif  // PENDROX_MUTATIONFUNCTION_H
