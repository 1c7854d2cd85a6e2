// The initial population: a randomised greedy construction of every timetable in 45 slots, then
// insertion passes that open new slots for the events left over. Also the rebuild levels, which
// put events back into a timetable for crossover and mutation, each with its own choice rules:
// they run the steps of the insertion passes over other places.
//
// Possible-place counts hold, per event still to place, the number of places open to it: 0 when
// none is left, -1 once the event is placed. possPlace matrices are flag matrices (rows of
// places) owned by the operation that builds them. A list of leftover events passed to
// insertRemainingEvents or rebuildWith belongs to it from then on; it releases the list with
// delete[].
//
// A pass or a level works on local indices: local event i stands for list[i] of the events it
// received. A pass numbers its places room x numNewSlots + slot over its new slots only; a rebuild
// level's local place k is the cell candidatePlaces[k] = room x newLength + slot of the widened
// timetable.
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

// Rebuild levels: each widens the timetable to the larger of numSlots columns and what its events
// need (ceil(count / numRooms) more), offers every event the empty cells of the current columns
// (room by room) and then the cells of the new ones, places what it can with the rules' choices
// and hands the rest to the next level. Takes over unplaced. Draws what the rules draw: the
// rebuilds of crossover and mutation draw twice per placed event.
using EventChoice = int (*)(const int* numPossPlace, int numUnplaced, const int* unplaced,
                            const int* totalNumConflict);
// What a place choice sees of a level: the slots its events took so far (-1: none yet), the open
// places of numUnplaced events among numCandidates local places, and the cells they stand for.
struct LevelView {
  const int* slotOfEvent;
  bool** possPlace;
  int numUnplaced;
  int numCandidates;
  const int* candidatePlaces;
  int newLength;
};
using PlaceChoice = int (*)(const LevelView& level, int chosen);
struct RebuildRules {
  EventChoice chooseEvent;
  PlaceChoice choosePlace;
};
// What the rebuild levels read: the constraints, the conflict counts that the event choice may
// consult (null for rules that do not), and the slot target.
struct RebuildContext {
  Constraints constraints;
  const int* totalNumConflict;
  int numSlots;
};
void rebuildWith(RebuildRules rules, const RebuildContext& context, Timetable timetable,
                 int* unplaced, int numUnplaced);
// Whether the event may take the (empty) cell placeNumber = room x rowLength + slot: the room
// suits it and no event of the slot conflicts with it. The cell itself is not looked at.
bool isFeasible(int event, int placeNumber, ConstTimetable timetable, int numRooms,
                bool** eventRoom, bool** eventConflict, int rowLength);
// A level's bookkeeping after local event chosen took local place chosenCandidate: closes that
// place to every event, the event's row, and every place of its slot to the events that conflict
// with it; a count already at 0 is not decreased.
void update_subEvPl(bool** possPlace, int* numPossPlace, int numCandidates, int newLength,
                    int numUnplaced, bool** eventConflict, int chosen, int chosenCandidate,
                    const int* unplaced, const int* candidatePlaces);

#endif  // PENDROX_INITPOPGENERATOR_H
