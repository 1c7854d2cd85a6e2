#include "mutationfunction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "test_util.h"

namespace {

// Events 0..2 in two rooms, no features and no students: any event fits any empty cell.
const char* const kFreeEvents =
    "3 2 0 0\n"
    "5 5\n";

// The slots a mutation of extraGroups + 1 slots draws from a timetable of length slots.
std::vector<int> drawnSlots(unsigned seed, int extraGroups, int length, int& draws) {
  std::srand(seed);
  std::vector<int> slots;
  draws = 0;
  while (static_cast<int>(slots.size()) <= extraGroups) {
    const int slot = std::rand() % length;
    draws++;
    if (std::find(slots.begin(), slots.end(), slot) == slots.end()) slots.push_back(slot);
  }
  return slots;
}

TEST(Mutation, EventOfTheDrawnSlotGoesToANewSlot) {
  // One room and no empty cell: the local search has nothing to work with, and the rebuild puts
  // the event into a new column behind the others (a slot draw, then two draws of the rebuild).
  Instance instance = instanceFromText(
      "5 1 0 0\n"
      "5\n");
  for (unsigned seed = 1; seed <= 10; seed++) {
    int draws = 0;
    const int slot = drawnSlots(seed, 0, 5, draws)[0];
    std::vector<int> expected = {0, 1, 2, 3, 4};
    expected.erase(expected.begin() + slot);
    expected.push_back(slot);
    Timetable timetable = timetableFromRows({{0, 1, 2, 3, 4}});
    std::srand(seed);
    mutate(timetable, 0, 1, 5, instance.eventRoom, instance.eventConflict, 45, 1000);
    EXPECT_EQ(drawsMadeSince(seed, std::rand()), draws + 2) << "seed " << seed;
    EXPECT_EQ(timetable[0], expected) << "seed " << seed;
    releaseTimetable(timetable, 1);
  }
  releaseInstance(instance);
}

TEST(Mutation, LocalSearchPlacesRemovedEventsBeforeAnyRebuild) {
  // Three slots of one event each over an empty room 1. With one slot emptied, the local search
  // puts its event into [1][0] and the timetable is one slot shorter, with no other draw. With two,
  // the first-drawn slot's event takes the only empty cell and the other one is rebuilt into a
  // new slot (two draws).
  Instance instance = instanceFromText(kFreeEvents);
  const ReleaseAtExit releasedInstance([&] { releaseInstance(instance); });
  for (int extraGroups : {0, 1}) {
    for (unsigned seed = 1; seed <= 20; seed++) {
      int draws = 0;
      const std::vector<int> slots = drawnSlots(seed, extraGroups, 3, draws);
      std::vector<int> kept = {0, 1, 2};
      for (int slot : slots) kept.erase(std::find(kept.begin(), kept.end(), slot));
      Timetable timetable = timetableFromRows({{0, 1, 2}, {-1, -1, -1}});
      const ReleaseAtExit released([&] { releaseTimetable(timetable, 2); });
      std::srand(seed);
      mutate(timetable, extraGroups, 2, 3, instance.eventRoom, instance.eventConflict, 45, 1000);
      if (extraGroups == 0) {
        EXPECT_EQ(drawsMadeSince(seed, std::rand()), draws) << "seed " << seed;
        EXPECT_EQ(rowsOf(timetable, 2), (Rows{kept, {slots[0], -1}})) << "seed " << seed;
      } else {
        EXPECT_EQ(drawsMadeSince(seed, std::rand()), draws + 2) << "seed " << seed;
        ASSERT_EQ(numSlotsOf(timetable), 2) << "seed " << seed;
        EXPECT_EQ(timetable[0][0], kept[0]) << "seed " << seed;
        EXPECT_EQ(timetable[1][0], slots[0]) << "seed " << seed;
        EXPECT_EQ(std::max(timetable[0][1], timetable[1][1]), slots[1]) << "seed " << seed;
      }
      EXPECT_EQ(timetableViolation(timetable, instance), "") << "seed " << seed;
    }
  }
}

TEST(Mutation, EventsOfASlotAreTakenOutRoomByRoom) {
  // Slot j holds events 2j and 2j + 1 in rooms 0 and 1; room 2 is full but for slot 2. When slot
  // 0 or 1 is emptied, its room-0 event takes the one empty cell left, and the events of rooms 1
  // and 2 are rebuilt into new slots. When slot 2 is emptied, no empty cell is left and both of
  // its events are rebuilt. Either way two events are rebuilt, with two draws each.
  Instance instance = instanceFromText(
      "8 3 0 0\n"
      "5 5 5\n");
  const Rows rows = {{0, 2, 4}, {1, 3, 5}, {6, 7, -1}};
  for (unsigned seed = 1; seed <= 20; seed++) {
    int draws = 0;
    const int slot = drawnSlots(seed, 0, 3, draws)[0];
    Timetable timetable = timetableFromRows(rows);
    std::srand(seed);
    mutate(timetable, 0, 3, 8, instance.eventRoom, instance.eventConflict, 45, 1000);
    EXPECT_EQ(drawsMadeSince(seed, std::rand()), draws + 4) << "seed " << seed;
    if (slot != 2) {
      EXPECT_EQ(timetable[2][1], 2 * slot) << "seed " << seed;
    }
    EXPECT_EQ(timetableViolation(timetable, instance), "") << "seed " << seed;
    releaseTimetable(timetable, 3);
  }
  releaseInstance(instance);
}

TEST(Mutation, LocalSearchGetsNumEventsTimesTheFactorInAttempts) {
  // Two events that suit room 0 only, over an empty room 1: the removed event fits no empty cell
  // and no move is feasible, so the local search spends all 2 x 3 attempts (each a draw for the
  // empty cell and (room, slot) pairs until room 0 comes up), then the rebuild gives the event a
  // new slot.
  Instance instance = instanceFromText(
      "2 2 1 0\n"
      "5 5\n"
      "1\n0\n"
      "1\n1\n");
  for (unsigned seed = 1; seed <= 10; seed++) {
    int draws = 0;
    const int slot = drawnSlots(seed, 0, 2, draws)[0];
    for (int attempt = 0; attempt < 2 * 3; attempt++) {
      std::rand();
      int room = 0;
      do {
        room = std::rand() % 2;
        std::rand();
        draws += 2;
      } while (room != 0);
      draws++;
    }
    Timetable timetable = timetableFromRows({{0, 1}, {-1, -1}});
    std::srand(seed);
    mutate(timetable, 0, 2, 2, instance.eventRoom, instance.eventConflict, 45, 3);
    EXPECT_EQ(drawsMadeSince(seed, std::rand()), draws + 2) << "seed " << seed;
    EXPECT_EQ(rowsOf(timetable, 2), (Rows{{1 - slot, slot}, {-1, -1}})) << "seed " << seed;
    releaseTimetable(timetable, 2);
  }
  releaseInstance(instance);
}

TEST(Mutation, MoreSlotsThanTheTimetableHoldsStopTheProgram) {
  Instance instance = instanceFromText(kFreeEvents);
  Timetable timetable = timetableFromRows({{0, 1, 2}, {-1, -1, -1}});
  EXPECT_STOPS_WITH(
      mutate(timetable, 3, 2, 3, instance.eventRoom, instance.eventConflict, 45, 1000),
      "cannot empty 4 slots of a timetable with 3");
  releaseTimetable(timetable, 2);
  releaseInstance(instance);
}

TEST(Mutation, EveryEventIsBackOnceInASuitableRoomWithoutClash) {
  struct Case {
    const char* name;
    Instance (*makeInstance)();
    int extraGroups;
  };
  const Case cases[] = {
      {"random, three rooms, one slot", threeRoomsInstance, 0},
      {"random, three rooms, three slots", threeRoomsInstance, 2},
      {"ring of 46 pairs, one slot", [] { return ringInstance(46); }, 0},
  };
  for (const Case& c : cases) {
    const BuiltPopulation built(c.makeInstance(), 6);
    const Instance& instance = built.instance;
    for (int member = 0; member < built.size; member++) {
      std::srand(member + 1);
      mutate(built.members[member], c.extraGroups, instance.numRooms, instance.numEvents,
             instance.eventRoom, instance.eventConflict, 45, 1000);
      EXPECT_EQ(timetableViolation(built.members[member], instance), "")
          << "case " << c.name << ", member " << member;
    }
  }
}

TEST(Mutation, MutationRebuildDrawsTwicePerEventAndMovesNothing) {
  // The events of two slots of valid timetables go back; the other events stay in their cells.
  const BuiltPopulation built(threeRoomsInstance(), 6);
  const Instance& instance = built.instance;
  const int numRooms = instance.numRooms;
  std::mt19937 generator(4);
  for (int member = 0; member < built.size; member++) {
    Timetable timetable = built.members[member];
    std::vector<int> removed;
    emptyDrawnSlots(timetable, numRooms, generator, 2, removed);
    const Rows before = rowsOf(timetable, numRooms);
    int* unplaced = listOf(removed);
    std::srand(member + 1);
    mutationRebuild(timetable, unplaced, static_cast<int>(removed.size()), numRooms,
                    instance.eventRoom, instance.eventConflict, 45);
    EXPECT_EQ(drawsMadeSince(member + 1, std::rand()), 2 * static_cast<int>(removed.size()))
        << "member " << member;
    EXPECT_EQ(movedEvent(before, timetable), "") << "member " << member;
    cleanUpChild(timetable, numRooms);
    EXPECT_EQ(timetableViolation(timetable, instance), "") << "member " << member;
  }
}

TEST(Mutation, ChoicesAreUniformWithoutPreference) {
  // The event: any with a place left, not the one with fewest. The place: any least contended.
  const std::vector<int> numPossPlace = {-1, 0, 5, 1, 3};
  const std::vector<int> events = {2, 3, 4};
  FlagRows possPlace = flagRows({{1, 1, 0, 1}, {1, 0, 1, 0}, {0, 0, 0, 0}});
  const std::vector<int> places = {1, 3};
  std::vector<int> eventCounts(5, 0), placeCounts(4, 0);
  for (unsigned seed = 1; seed <= 30; seed++) {
    std::srand(seed);
    const int draw = std::rand();
    std::srand(seed);
    const int event = mutation_select_ev(numPossPlace.data(), 5);
    EXPECT_EQ(event, events[draw % 3]) << "seed " << seed;
    EXPECT_EQ(drawsMadeSince(seed, std::rand()), 1) << "seed " << seed;
    std::srand(seed);
    const int place = mutation_select_pl(0, possPlace.rows.data(), 3, 4);
    EXPECT_EQ(place, places[draw % 2]) << "seed " << seed;
    EXPECT_EQ(drawsMadeSince(seed, std::rand()), 1) << "seed " << seed;
    eventCounts[event]++;
    placeCounts[place]++;
  }
  for (int event : events) EXPECT_GT(eventCounts[event], 0) << "event " << event;
  for (int place : places) EXPECT_GT(placeCounts[place], 0) << "place " << place;
}

}  // namespace
