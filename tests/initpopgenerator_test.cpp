/*
 * Checks how timetables are filled: first in 45 slots, then by passes that add columns for
 * leftover events, and by the rebuild levels that crossover uses. The steps share a flag matrix of
 * open places per event and a count of them per row, where -1 marks a placed event and 0 one with
 * no place left. A placement loop picks an event, picks one of its places, records the slot and
 * updates both, in that order. The loops end when no count is positive, and events still at 0 go
 * on to the next pass or level. Most tests either compare the counts with a fresh recount or
 * compare the number of draws.
 */
#include "initpopgenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "crossoverfunction.h"
#include "flagmatrix.h"
#include "test_util.h"

namespace {

// Counts cells other than -1 in one column. The slot must exist in every row.
int eventsInSlot(ConstTimetable timetable, int numRooms, int slot) {
  int count = 0;
  for (int room = 0; room < numRooms; room++)
    if (timetable[room][slot] != -1) count++;
  return count;
}

TEST(InitialPopulation, EveryMemberIsCompleteAndValid) {
  struct Case {
    const char* name;
    int numEvents;
    int numRooms;
    bool fitsIn45Slots;
  };
  // One room holds at most 45 events in 45 slots: 60 events force insertion passes.
  const Case cases[] = {{"events fit in 45 slots", 30, 3, true},
                        {"events left over", 60, 1, false}};
  for (const Case& c : cases) {
    Instance instance = chainInstance(c.numEvents, c.numRooms);
    const int populationSize = 4;
    std::srand(11);
    Timetable* population = makeInitialPopulation(
        populationSize, instance.numEvents, instance.numRooms, 45, instance.numPlaces,
        instance.eventPlace, instance.eventConflict, instance.eventRoom);
    // An event costs two draws, one to choose it and one to choose its place, whether it is placed
    // in the first 45 slots or by a later pass. 30 events in 4 members give 2 * 30 * 4 = 240, and
    // 60 events give 480.
    EXPECT_EQ(drawsMadeSince(11, std::rand()), 2 * c.numEvents * populationSize)
        << "case " << c.name;
    for (int m = 0; m < populationSize; m++) {
      EXPECT_EQ(timetableViolation(population[m], instance), "") << "case " << c.name;
      // The limit is checked only where the events fit: 60 events in one room need at least 60
      // slots.
      if (c.fitsIn45Slots) {
        EXPECT_LE(numSlotsOf(population[m]), 45) << "case " << c.name;
      }
      releaseTimetable(population[m], instance.numRooms);
    }
    delete[] population;
    releaseInstance(instance);
  }
}

TEST(InitialPopulation, PlacingAnEventClosesItsPlaceAndItsSlotToConflicts) {
  Instance instance = chainInstance(4, 2);  // conflicts: 0-1, 1-2, 2-3
  // Works on a copy, because placing events clears flags and the instance's own matrix must stay
  // whole.
  bool** possPlace = copy_event_place(instance.eventPlace, 4, instance.numPlaces);
  int* numPossPlace = make_num_poss_place(instance.eventPlace, 4, instance.numPlaces);
  // Two rooms of 45 slots, and both suit the event.
  EXPECT_EQ(numPossPlace[1], 90);
  const int place = 45 + 7;  // room 1, slot 7
  updateMatricies(possPlace, numPossPlace, instance.numPlaces, 2, 45, 4, instance.eventConflict, 1,
                  place);
  // Event 1 is placed and marked -1. Events 0 and 2 conflict with it and lose place 52 and also
  // place 7, the same slot in room 0: 90 - 2 = 88. Event 3 loses place 52 only, which leaves 89.
  EXPECT_EQ(std::vector<int>(numPossPlace, numPossPlace + 4), (std::vector<int>{88, -1, 88, 89}));
  for (int e = 0; e < 4; e++) EXPECT_FALSE(possPlace[e][place]) << "event " << e;
  for (int e : {0, 2}) EXPECT_FALSE(possPlace[e][7]) << "event " << e;
  EXPECT_TRUE(possPlace[3][7]);
  // The placed event's own row is cleared as well, so it cannot be offered a second place.
  for (int p = 0; p < instance.numPlaces; p++) EXPECT_FALSE(possPlace[1][p]);
  freeFlagMatrix(possPlace, 4);
  delete[] numPossPlace;
  releaseInstance(instance);
}

TEST(InitialPopulation, UpdateKeepsEveryCountEqualToARecountOfItsRow) {
  for (const RandomCase& c : kRandomCases) {
    Instance instance = randomInstanceOf(c);
    const int numPlaces = instance.numPlaces;
    bool** possPlace = copy_event_place(instance.eventPlace, c.numEvents, numPlaces);
    int* numPossPlace = make_num_poss_place(instance.eventPlace, c.numEvents, numPlaces);
    // The ASSERT in the loop may leave the test early, so the release is tied to the scope.
    const ReleaseAtExit released([&] {
      freeFlagMatrix(possPlace, c.numEvents);
      delete[] numPossPlace;
      releaseInstance(instance);
    });
    std::vector<int> slotOfEvent(c.numEvents, -1);
    std::srand(c.seed);
    int placements = 0;
    // Ends with some events possibly unplaced: a count of 0 does not keep the loop going.
    while (evsCanStillBePlaced(numPossPlace, c.numEvents)) {
      const int event = select_event_subEvPl(numPossPlace, c.numEvents);
      const int place =
          select_place_init(event, possPlace, c.numEvents, slotOfEvent.data(), numPlaces, 45);
      // Recorded before the next round, because the choice of a place looks at how full the slots
      // already are.
      slotOfEvent[event] = place % 45;
      updateMatricies(possPlace, numPossPlace, numPlaces, c.numRooms, 45, c.numEvents,
                      instance.eventConflict, event, place);
      // The update lowers the counts step by step, so a flag cleared twice or not counted would
      // show at the placement that caused it.
      ASSERT_EQ(countViolation(possPlace, numPossPlace, c.numEvents, numPlaces), "")
          << "case " << c.name << ", placement " << placements;
      placements++;
    }
  }
}

TEST(InitialPopulation, EventChoiceTakesTheFewestOpenPlaces) {
  struct Case {
    const char* name;
    std::vector<int> counts;
    std::list<int> candidates;
  };
  // Counts of -1 and 0 are passed over although they are the smallest numbers. In the first case
  // the fewest open places are 45, shared by events 2 and 4. The large counts make sure that the
  // search does not start from a fixed bound that a real count can reach, which would leave the
  // list empty.
  const Case cases[] = {
      {"ties of the fewest, placed and closed events passed over",
       {90, -1, 45, 0, 45, 135},
       {2, 4}},
      // 22223 rooms that suit every event give 1000035 open places.
      {"counts above 999999", {1000035, -1, 1000080, 0, 1000035}, {0, 4}},
      {"one count of the largest int", {-1, 2147483647}, {1}},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.counts.size());
    EXPECT_EQ(eventsWithFewestPlaces(c.counts.data(), n), c.candidates) << "case " << c.name;
    EXPECT_TRUE(evsCanStillBePlaced(c.counts.data(), n)) << "case " << c.name;
  }
  // Zeros alone do not keep a placement loop alive, since those events have nowhere to go in the
  // present columns.
  const int done[] = {-1, 0, 0, -1};
  EXPECT_FALSE(evsCanStillBePlaced(done, 4));
}

TEST(InsertRemainingEvents, EachPassOpensEnoughSlotsForItsEvents) {
  struct Case {
    const char* name;
    int numRooms;
    std::vector<std::vector<int>> roomsOfEvent;
    int addedSlots;
  };
  std::vector<int> allOfTen = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  // A pass adds the number of its events divided by the number of rooms, rounded up: 25 events in
  // ten rooms give 3. Three events that share one room get 3 / 3 = 1 slot, place one event there,
  // and need two more passes of one slot, 3 in all.
  const Case cases[] = {
      {"one event, ten rooms", 10, {{3}}, 1},
      {"25 events, ten rooms", 10, std::vector<std::vector<int>>(25, allOfTen), 3},
      {"three events sharing the only room that suits them", 3, {{1}, {1}, {1}}, 3},
  };
  for (const Case& c : cases) {
    Instance instance = roomsInstance(c.numRooms, c.roomsOfEvent);
    Timetable timetable = emptyTimetable(c.numRooms, 45);
    timetable[0][0] = 99;  // an old cell that no pass may touch
    const int numEvents = instance.numEvents;
    // The array is handed over to insertRemainingEvents, so it has to come from new[] and is not
    // used here again.
    int* remaining = new int[numEvents];
    for (int e = 0; e < numEvents; e++) remaining[e] = e;
    std::srand(3);
    insertRemainingEvents(timetable, remaining, numEvents, c.numRooms, instance.eventRoom,
                          instance.eventConflict, 45);
    // Events that wait for a later pass cost no extra draws: the count is two per event, however
    // many passes there are.
    EXPECT_EQ(drawsMadeSince(3, std::rand()), 2 * numEvents) << "case " << c.name;
    EXPECT_EQ(numSlotsOf(timetable), 45 + c.addedSlots) << "case " << c.name;
    EXPECT_EQ(timetable[0][0], 99) << "case " << c.name;
    // 99 is not an event of this instance, so the marker has to go before the timetable is
    // checked.
    timetable[0][0] = -1;
    // The passes may fill the columns they add, not the gaps in the old ones.
    for (int slot = 1; slot < 45; slot++)
      EXPECT_EQ(eventsInSlot(timetable, c.numRooms, slot), 0) << "case " << c.name;
    // Drops the old columns, which are empty by now, and leaves the added ones for the check.
    cleanUpChild(timetable, c.numRooms);
    EXPECT_EQ(timetableViolation(timetable, instance), "") << "case " << c.name;
    releaseTimetable(timetable, c.numRooms);
    releaseInstance(instance);
  }
}

TEST(InsertRemainingEvents, ConflictingEventsGetSeparateSlots) {
  Instance instance = chainInstance(2, 4);
  Timetable timetable = emptyTimetable(4, 45);
  int* remaining = new int[2]{0, 1};
  std::srand(5);
  insertRemainingEvents(timetable, remaining, 2, 4, instance.eventRoom, instance.eventConflict, 45);
  // One slot for two events in four rooms, then one more for the event that clashed.
  EXPECT_EQ(numSlotsOf(timetable), 47);
  // The first event closes slot 45 to the other in all four rooms, so that event's count falls to
  // 0 and it waits for the pass that adds slot 46.
  EXPECT_EQ(eventsInSlot(timetable, 4, 45), 1);
  EXPECT_EQ(eventsInSlot(timetable, 4, 46), 1);
  releaseTimetable(timetable, 4);
  releaseInstance(instance);
}

TEST(InsertRemainingEvents, UpdateKeepsEveryCountEqualToARecountOfItsRow) {
  for (const RandomCase& c : kRandomCases) {
    Instance instance = randomInstanceOf(c);
    // One pass over every other event, set up as a pass does.
    std::vector<int> remaining;
    for (int event = 0; event < c.numEvents; event += 2) remaining.push_back(event);
    const int numRemaining = static_cast<int>(remaining.size());
    // Rounds up, so that the new columns have at least one cell per event.
    const int numNewSlots = (numRemaining + c.numRooms - 1) / c.numRooms;
    const int passPlaces = c.numRooms * numNewSlots;
    bool** possPlace = makeFlagMatrix(numRemaining, passPlaces, "possPlace");
    const ReleaseAtExit released([&] {
      freeFlagMatrix(possPlace, numRemaining);
      releaseInstance(instance);
    });
    std::vector<int> numPossPlace(numRemaining, 0);
    for (int i = 0; i < numRemaining; i++) {
      for (int q = 0; q < passPlaces; q++) {
        // Places run room by room, so dividing by the number of new slots gives the room and the
        // remainder gives the slot. With 3 new slots, place 7 is room 2, slot 1.
        possPlace[i][q] = instance.eventRoom[remaining[i]][q / numNewSlots];
        if (possPlace[i][q]) numPossPlace[i]++;
      }
    }
    // Indexed by position in remaining, not by event number, as are the flags and the counts.
    std::vector<int> slotOfEvent(numRemaining, -1);
    std::srand(c.seed);
    int placements = 0;
    while (evsCanStillBePlaced(numPossPlace.data(), numRemaining)) {
      const int event = select_event_subEvPl(numPossPlace.data(), numRemaining);
      const int place = select_place_subEvPl(event, possPlace, numRemaining, passPlaces,
                                             numNewSlots, slotOfEvent.data());
      slotOfEvent[event] = place % numNewSlots;
      // The update needs remaining to turn local positions into event numbers, because the
      // conflict matrix is indexed by events.
      updateMatricies_subEvPl(possPlace, numPossPlace.data(), passPlaces, c.numRooms, numNewSlots,
                              numRemaining, instance.eventConflict, event, place, remaining.data());
      ASSERT_EQ(countViolation(possPlace, numPossPlace.data(), numRemaining, passPlaces), "")
          << "case " << c.name << ", placement " << placements;
      placements++;
    }
  }
}

TEST(InsertRemainingEvents, AnEmptyListChangesNothingAndDrawsNothing) {
  Instance instance = chainInstance(2, 2);
  Timetable timetable = emptyTimetable(2, 45);
  std::srand(9);
  // Even an empty list is passed as an array from new[], since the call takes it over.
  insertRemainingEvents(timetable, new int[0], 0, 2, instance.eventRoom, instance.eventConflict,
                        45);
  EXPECT_EQ(drawsMadeSince(9, std::rand()), 0);
  EXPECT_EQ(numSlotsOf(timetable), 45);
  releaseTimetable(timetable, 2);
  releaseInstance(instance);
}

TEST(InsertRemainingEvents, AnEventThatNoRoomSuitsStopsThePasses) {
  Instance instance = chainInstance(2, 2);
  // Closes both rooms to event 1 after the instance has been built.
  for (int room = 0; room < 2; room++) instance.eventRoom[1][room] = false;
  Timetable timetable = emptyTimetable(2, 45);
  // New columns cannot help an event that no room suits, so without the stop, passes would go on
  // adding them. The message names event 1 and not its local position 0.
  EXPECT_STOPS_WITH(insertRemainingEvents(timetable, new int[1]{1}, 1, 2, instance.eventRoom,
                                          instance.eventConflict, 45),
                    "event 1 has no suitable room");
  releaseTimetable(timetable, 2);
  releaseInstance(instance);
}

// ---------------------------------------------------------------------------------------------
// Rebuild levels (crossover's rebuild, run by one test for comparison, is tested with crossover)

// Events 0..3 in two rooms: events 0 and 1 conflict; event 3 suits room 1 only.
const char* const kFourEvents =
    "4 2 1 1\n"
    "5 5\n"
    "1 1 0 0\n"
    "0\n1\n"
    "0\n0\n0\n1\n";

TEST(RebuildLevel, IsFeasibleAsksTheRoomAndTheSlotButNotTheCell) {
  struct Case {
    const char* name;
    int event;
    int place;
    // Divides a place into room and slot: place 5 is room 1, slot 0 with rows of length 5. It may
    // be larger than the present length of the rows, but the slot it gives must exist in them.
    int rowLength;
    bool feasible;
  };
  // Slot 0 holds event 0 in room 0; places are room x rowLength + slot.
  const Case cases[] = {
      {"conflicting event in the slot", 1, 2, 2, false},
      {"free slot", 1, 3, 2, true},
      {"room that does not suit", 3, 1, 2, false},
      {"suitable room, no conflict", 3, 2, 2, true},
      {"an occupied cell itself is not checked", 2, 0, 2, true},
      {"the row length decodes the place", 1, 5, 5, false},
      {"the row length decodes the place, free slot", 1, 6, 5, true},
  };
  Instance instance = instanceFromText(kFourEvents);
  // Only cell [0][0] is filled. Event 2 is still accepted there because it suits the room and has
  // no conflict with event 0, so a caller has to offer empty cells only.
  Timetable timetable = timetableFromRows({{0, -1}, {-1, -1}});
  for (const Case& c : cases)
    EXPECT_EQ(isFeasible(c.event, c.place, timetable, 2, instance.eventRoom, instance.eventConflict,
                         c.rowLength),
              c.feasible)
        << "case " << c.name;
  releaseTimetable(timetable, 2);
  releaseInstance(instance);
}

TEST(RebuildLevel, UpdateClosesThePlaceAndTheSlotForConflictingEvents) {
  // Local events 0, 1, 2 are events 0, 1, 2 of a chain (0-1 and 1-2 conflict). Rows of length 3
  // and two rooms: places 0, 1, 3, 4 are [0][0], [0][1], [1][0], [1][1]. Event 0 takes place 0.
  Instance instance = chainInstance(3, 2);
  const std::vector<int> unplaced = {0, 1, 2};
  const std::vector<int> candidatePlaces = {0, 1, 3, 4};
  struct Case {
    const char* name;
    std::vector<int> numPossPlace;
    std::vector<int> after;
  };
  const Case cases[] = {
      {"counts follow the closed places", {4, 4, 4}, {-1, 2, 3}},
      {"a count of 0 is not decreased", {4, 0, 4}, {-1, 0, 3}},
  };
  for (const Case& c : cases) {
    FlagRows flags = flagRows(Rows(3, std::vector<int>(4, 1)));
    // A copy, because the update changes the counts in place.
    std::vector<int> numPossPlace = c.numPossPlace;
    update_subEvPl(flags.rows.data(), numPossPlace.data(), 4, 3, 3, instance.eventConflict, 0, 0,
                   unplaced.data(), candidatePlaces.data());
    // Candidates 0 and 2 are places 0 and 3, both in slot 0. Event 1 loses both, 4 - 2 = 2, and
    // event 2 loses the first, 4 - 1 = 3. A count of 0 has to stay 0, because -1 would mark the
    // event as placed.
    EXPECT_EQ(numPossPlace, c.after) << "case " << c.name;
    // Event 1 conflicts with event 0 and loses all of slot 0; event 2 loses the place only.
    EXPECT_EQ(rowsOfFlags(flags), (Rows{{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 1, 1}}))
        << "case " << c.name;
  }
  releaseInstance(instance);
}

// Deterministic choice rules for rebuildWith that record what each level offers: the first event
// with a place left, and its first open place.
struct Level {
  std::vector<int> unplaced;
  std::vector<int> numPossPlace;
  int newLength = 0;
  // Place numbers in the level's own row length, in the order offered.
  std::vector<int> candidatePlaces;
  // Positions in candidatePlaces and not place numbers, since the flag rows of a level have one
  // column per candidate.
  std::vector<int> placesOfFirstEvent;
};
// The two rules are plain functions without state of their own, so they record here. A test must
// clear it before its rebuild.
std::vector<Level> recordedLevels;

int firstEventWithAPlace(const int* numPossPlace, int numUnplaced, const int* unplaced,
                         const int*) {
  // Nothing is placed yet (no count of -1) only at the first choice of a level.
  if (std::find(numPossPlace, numPossPlace + numUnplaced, -1) == numPossPlace + numUnplaced) {
    recordedLevels.emplace_back();
    recordedLevels.back().unplaced.assign(unplaced, unplaced + numUnplaced);
    recordedLevels.back().numPossPlace.assign(numPossPlace, numPossPlace + numUnplaced);
  }
  // Relies on at least one positive count, which holds as long as the rule is called only while an
  // event can still be placed.
  int i = 0;
  while (numPossPlace[i] <= 0) i++;
  return i;
}

int firstOpenPlace(const LevelView& view, int chosen) {
  // The event rule runs before this one and has already added the level's entry; on an empty
  // record this access would be invalid.
  Level& level = recordedLevels.back();
  // The lists are still empty only at the first choice of a level, before a placement has closed
  // anything.
  if (level.candidatePlaces.empty()) {
    level.newLength = view.newLength;
    level.candidatePlaces.assign(view.candidatePlaces, view.candidatePlaces + view.numCandidates);
    for (int k = 0; k < view.numCandidates; k++)
      if (view.possPlace[chosen][k]) level.placesOfFirstEvent.push_back(k);
  }
  int k = 0;
  while (!view.possPlace[chosen][k]) k++;
  return k;
}

TEST(RebuildLevel, RebuildOffersEmptyCellsThenNewColumnsRoomByRoom) {
  // Event 3 conflicts with event 2 in slot 1, so of the empty cells only [1][0] and [1][2] are
  // open to it; all 84 cells of the new columns are.
  Instance instance = chainInstance(4, 2);
  Timetable timetable = timetableFromRows({{0, -1, 1}, {-1, 2, -1}});
  const ReleaseAtExit released([&] {
    releaseTimetable(timetable, 2);
    releaseInstance(instance);
  });
  recordedLevels.clear();
  rebuildWith({firstEventWithAPlace, firstOpenPlace}, rebuildContextOf(instance), timetable,
              listOf({3}), 1);
  ASSERT_EQ(recordedLevels.size(), 1u);
  const Level& level = recordedLevels[0];
  // With rows of length 45 the empty cells [0][1], [1][0] and [1][2] are places 1, 45 and 47.
  std::vector<int> candidates = {1, 45, 47};
  for (int room = 0; room < 2; room++)
    for (int slot = 3; slot < 45; slot++) candidates.push_back(room * 45 + slot);
  EXPECT_EQ(level.newLength, 45);
  EXPECT_EQ(level.candidatePlaces, candidates);
  // Two open empty cells and 2 * 42 = 84 new ones make 86.
  EXPECT_EQ(level.numPossPlace, std::vector<int>{86});
  std::vector<int> open;
  // Position 0 is place 1, in the slot of the conflicting event 2. The other 86 of the 87
  // candidates are open.
  for (int k = 1; k < 87; k++) open.push_back(k);
  EXPECT_EQ(level.placesOfFirstEvent, open);
  Rows expected(2, std::vector<int>(45, -1));
  expected[0][0] = 0;
  expected[0][2] = 1;
  // The first open position is 1, which is place 45: room 1, slot 0.
  expected[1][0] = 3;
  expected[1][1] = 2;
  EXPECT_EQ(rowsOf(timetable, 2), expected);
}

// Two rooms and 94 events with no students; events 90..93 suit room 0 only, so they conflict
// with each other. The timetable holds events 0..89 in 45 full columns.
Instance fullRoomsInstance() {
  Rows eventFeatures(94, std::vector<int>{0});
  // The feature they need is found in room 0 alone.
  for (int event = 90; event < 94; event++) eventFeatures[event] = {1};
  return instanceFromText(instanceText({5, 5}, {}, {{1}, {0}}, eventFeatures));
}

Timetable fullColumns() {
  Rows rows(2);
  // Slot s holds events s and 45 + s. Nothing is empty, so a rebuild has to add columns.
  for (int slot = 0; slot < 45; slot++) {
    rows[0].push_back(slot);
    rows[1].push_back(45 + slot);
  }
  return timetableFromRows(rows);
}

TEST(RebuildLevel, RebuildCarriesStrandedEventsToTheNextLevelInListOrder) {
  // Level 1 opens 2 columns: two of the four events fit room 0 there, two are stranded and go on,
  // in list order, to a level of one column each.
  Instance instance = fullRoomsInstance();
  Timetable timetable = fullColumns();
  // Captures the variable by reference, so at the end it releases whatever timetable the name then
  // holds.
  const ReleaseAtExit released([&] {
    releaseTimetable(timetable, 2);
    releaseInstance(instance);
  });
  recordedLevels.clear();
  rebuildWith({firstEventWithAPlace, firstOpenPlace}, rebuildContextOf(instance), timetable,
              listOf({93, 92, 91, 90}), 4);
  ASSERT_EQ(recordedLevels.size(), 3u);
  EXPECT_EQ(recordedLevels[0].unplaced, (std::vector<int>{93, 92, 91, 90}));
  EXPECT_EQ(recordedLevels[1].unplaced, (std::vector<int>{91, 90}));
  EXPECT_EQ(recordedLevels[2].unplaced, (std::vector<int>{90}));
  // The two new columns have four cells, but those in room 1 suit none of these events, which
  // leaves 2 each.
  EXPECT_EQ(recordedLevels[0].numPossPlace, (std::vector<int>{2, 2, 2, 2}));
  // Four events in two rooms open 2 columns: 45 + 2 = 47. The two left over open one, and so does
  // the last: 48, then 49.
  EXPECT_EQ(recordedLevels[0].newLength, 47);
  EXPECT_EQ(recordedLevels[1].newLength, 48);
  EXPECT_EQ(recordedLevels[2].newLength, 49);
  EXPECT_EQ(std::vector<int>(timetable[0].begin() + 45, timetable[0].end()),
            (std::vector<int>{93, 92, 91, 90}));
  // Room 1 of the new columns stays empty, since the four events do not suit it.
  EXPECT_EQ(std::vector<int>(timetable[1].begin() + 45, timetable[1].end()),
            (std::vector<int>{-1, -1, -1, -1}));
  // Released by hand because the variable is about to be given a second timetable, which the guard
  // will release.
  releaseTimetable(timetable, 2);

  // The same with crossover's rebuild, which makes its own choices: three levels, two draws per
  // event.
  timetable = fullColumns();
  std::srand(5);
  rebuild(timetable, listOf({93, 92, 91, 90}), 4, 2, instance.eventRoom, instance.eventConflict,
          instance.totalNumConflict, 45);
  // Four events at two draws each, with no more for the events that were carried over.
  EXPECT_EQ(drawsMadeSince(5, std::rand()), 8);
  // Whatever is drawn, a new column takes just one of these events, so the length is again 45 + 2
  // + 1 + 1.
  EXPECT_EQ(numSlotsOf(timetable), 49);
  EXPECT_EQ(timetableViolation(timetable, instance), "");
}

}  // namespace
