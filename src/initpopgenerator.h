// The initial population: a randomised greedy construction of every timetable in 45 slots, then
// insertion passes that open new slots for the events left over.
//
// Possible-place counts hold, per event still to place, the number of places open to it: 0 when
// none is left, -1 once the event is placed. possPlace matrices are flag matrices (rows of
// places) owned by the operation that builds them. A list of leftover events passed to
// insertRemainingEvents belongs to it from then on; it releases the list with delete[].
#ifndef PENDROX_INITPOPGENERATOR_H
#define PENDROX_INITPOPGENERATOR_H

#include <list>

#include "ggafunctions.h"

// Builds populationSize timetables; every event sits once in a suitable room, no conflicting
// events share a slot, no slot is empty. Draws 2 x numEvents per timetable. The caller owns the
// array and each timetable.
Timetable* makeInitialPopulation(int populationSize, int numEvents, int numRooms, int numSlots,
                                 int numPlaces, bool** eventPlace, bool** eventConflict,
                                 bool** eventRoom);

// Working copies for one construction; the caller owns the results.
bool** copy_event_place(bool** matrix, int numRows, int numColumns);
int* make_num_poss_place(bool** matrix, int numRows, int numColumns);

// True when one of the first n counts is neither -1 nor 0.
bool evsCanStillBePlaced(const int* counts, int n);

// Candidate lists in ascending index order: the events (count neither -1 nor 0) with the fewest
// open places, and the places open to event whose contention (the number of the first numEvents
// rows of possPlace that have it open) is smallest.
std::list<int> eventsWithFewestPlaces(const int* counts, int n);
std::list<int> leastContendedPlaces(bool** possPlace, int event, int numEvents, int numPlaces);

// One placement of the 45-slot construction: the event (one draw), its place (one draw), and the
// bookkeeping that closes the place and the slot to conflicting events.
int select_event_subEvPl(const int* counts, int n);
int select_place_init(int event, bool** possPlace, int numEvents, const int* slotOfEvent,
                      int numPlaces, int numSlots);
void updateMatricies(bool** possPlace, int* numPossPlace, int numPlaces, int numRooms, int numSlots,
                     int numEvents, bool** eventConflict, int event, int place);

// Insertion passes: each opens ceil(numRemaining / numRooms) slots at column firstNewSlot and
// places what it can there; the rest goes to the next pass. Takes over remainingEvents.
void insertRemainingEvents(Timetable timetable, int* remainingEvents, int numRemaining,
                           int numRooms, bool** eventRoom, bool** eventConflict, int firstNewSlot);
int select_place_subEvPl(int event, bool** possPlace, int numRemaining, int passPlaces,
                         int numNewSlots, const int* slotOfEvent);
void updateMatricies_subEvPl(bool** possPlace, int* numPossPlace, int passPlaces, int numRooms,
                             int numNewSlots, int numRemaining, bool** eventConflict, int event,
                             int place, const int* remainingEvents);

#endif  // PENDROX_INITPOPGENERATOR_H
