#include "localsearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

// Events 0..3, three rooms: events 0 and 1 conflict, so do 2 and 3; event 3 suits room 0 only.
const char* const kThreeRooms =
    "4 3 1 2\n"
    "5 5 5\n"
    "1 1 0 0\n"
    "0 0 1 1\n"
    "1\n0\n0\n"
    "0\n0\n0\n1\n";

// Events 0..5 in two rooms, no features and no students: every room suits every event and no
// two events conflict.
const char* const kFreeEvents =
    "6 2 0 0\n"
    "5 5\n";

TEST(LocalSearch, RemoveElementShiftsTheTailDown) {
  struct Case {
    const char* name;
    std::vector<int> list;
    int index;
    std::vector<int> after;  // the whole array: the entry beyond the new count keeps its value
  };
  const Case cases[] = {
      {"first entry", {1, 2, 3, 4}, 0, {2, 3, 4, 4}},
      {"middle entry", {1, 2, 3, 4}, 1, {1, 3, 4, 4}},
      {"last entry", {1, 2, 3, 4}, 3, {1, 2, 3, 4}},
      {"only entry", {7}, 0, {7}},
  };
  for (const Case& c : cases) {
    std::vector<int> list = c.list;
    int count = static_cast<int>(list.size());
    removeElement(list.data(), count, c.index);
    EXPECT_EQ(count, static_cast<int>(c.list.size()) - 1) << "case " << c.name;
    EXPECT_EQ(list, c.after) << "case " << c.name;
  }
}

TEST(LocalSearch, RemoveElementStopsWithoutSuchAnEntry) {
  int list[] = {1, 2, 3};
  int empty = 0;
  int negative = -1;
  int three = 3;
  EXPECT_STOPS_WITH(removeElement(list, empty, 0), "LIST IS EMPTY cannot remove\\.\\.\\.\n");
  EXPECT_STOPS_WITH(removeElement(list, negative, 0), "LIST IS EMPTY cannot remove\\.\\.\\.\n");
  EXPECT_STOPS_WITH(removeElement(list, three, 3),
                    "Trying to remove element that isn't there\\.\\.\\.\n");
}

TEST(LocalSearch, ColumnIsFeasibleComparesWithTheOtherRoomsOfTheSlot) {
  struct Case {
    const char* name;
    Rows rows;
    int room;
    bool feasible;
  };
  const Case cases[] = {
      {"empty cell beside a conflict", {{0}, {-1}, {1}}, 1, true},
      {"no conflicting event", {{0}, {2}, {-1}}, 0, true},
      {"conflicting event in the next room", {{0}, {1}, {-1}}, 0, false},
      {"conflicting event in the last room", {{2}, {-1}, {3}}, 0, false},
      {"conflict seen from the last room", {{2}, {-1}, {3}}, 2, false},
      {"an event is not compared with itself", {{0}, {-1}, {-1}}, 0, true},
  };
  Instance instance = instanceFromText(kThreeRooms);
  for (const Case& c : cases) {
    Timetable timetable = timetableFromRows(c.rows);
    EXPECT_EQ(columnIsFeasible(timetable, instance.eventConflict, 3, c.room, 0), c.feasible)
        << "case " << c.name;
    releaseTimetable(timetable, 3);
  }
  releaseInstance(instance);
}

TEST(LocalSearch, MoveIsFeasibleChecksRoomsThenBothSlots) {
  // Slot 0 holds 0 and 2, slot 1 holds 3, slot 2 holds 1.
  const Rows rows = {{0, 3, -1}, {2, -1, 1}, {-1, -1, -1}};
  struct Case {
    const char* name;
    int roomA, slotA, roomB, slotB;
    bool feasible;
  };
  const Case cases[] = {
      {"into an empty cell of a free slot", 2, 1, 0, 0, true},
      {"into an empty cell, given second", 0, 0, 2, 1, true},
      {"into a room the event does not suit", 1, 1, 0, 1, false},
      {"into a slot with a conflicting event", 2, 2, 0, 0, false},
      {"into a slot with a conflicting event, given second", 0, 0, 2, 2, false},
      {"exchange, both rooms suit, no conflict", 0, 0, 1, 2, true},
      {"exchange, the first event does not suit", 0, 1, 1, 0, false},
      {"exchange, the second event does not suit", 1, 0, 0, 1, false},
      {"exchange, conflict in the first cell's slot", 1, 0, 1, 2, false},
      {"exchange, conflict in the second cell's slot", 1, 2, 1, 0, false},
      {"exchange within one slot", 0, 0, 1, 0, true},
      {"within one slot, unsuitable room", 2, 1, 0, 1, false},
  };
  Instance instance = instanceFromText(kThreeRooms);
  for (const Case& c : cases) {
    Timetable timetable = timetableFromRows(rows);
    EXPECT_EQ(moveIsFeasible(timetable, c.roomA, c.slotA, c.roomB, c.slotB, instance.eventRoom,
                             instance.eventConflict, 3),
              c.feasible)
        << "case " << c.name;
    EXPECT_EQ(rowsOf(timetable, 3), rows) << "case " << c.name;
    releaseTimetable(timetable, 3);
  }
  // Within one slot even a conflict already there does not count.
  Timetable clash = timetableFromRows({{0}, {1}, {-1}});
  EXPECT_TRUE(moveIsFeasible(clash, 2, 0, 0, 0, instance.eventRoom, instance.eventConflict, 3));
  releaseTimetable(clash, 3);

  Timetable timetable = timetableFromRows(rows);
  EXPECT_STOPS_WITH(
      moveIsFeasible(timetable, 2, 0, 2, 1, instance.eventRoom, instance.eventConflict, 3),
      "two empty cells");
  swapAtoms(timetable, 0, 1, 2, 1);
  EXPECT_EQ(rowsOf(timetable, 3), (Rows{{0, -1, -1}, {2, -1, 1}, {-1, 3, -1}}));
  releaseTimetable(timetable, 3);
  releaseInstance(instance);
}

TEST(LocalSearch, NothingToDoChangesNothingAndDrawsNothing) {
  struct Case {
    const char* name;
    Rows rows;
    int numUnplaced;
  };
  const Case cases[] = {
      {"no unplaced event", {{0, -1}, {1, -1}}, 0},
      {"no empty cell", {{0, 1}, {2, 3}}, 1},
  };
  Instance instance = instanceFromText(kFreeEvents);
  for (const Case& c : cases) {
    Timetable timetable = timetableFromRows(c.rows);
    int unplaced[] = {4};
    int numUnplaced = c.numUnplaced;
    std::srand(5);
    runShuffAndForce(timetable, unplaced, numUnplaced, 2, instance.eventRoom,
                     instance.eventConflict, 1000);
    EXPECT_EQ(drawsMadeSince(5, std::rand()), 0) << "case " << c.name;
    EXPECT_EQ(numUnplaced, c.numUnplaced) << "case " << c.name;
    EXPECT_EQ(rowsOf(timetable, 2), c.rows) << "case " << c.name;
    releaseTimetable(timetable, 2);
  }
  releaseInstance(instance);
}

TEST(LocalSearch, ForcePassTakesTheFirstFittingEmptyCellRoomByRoom) {
  // Event 4 suits rooms 1 and 2 and conflicts with event 0. The empty cells in list order:
  // [0][1] wrong room, [1][0] beside event 0, [1][2] fits; [2][1] fits too and has the lower slot.
  Instance instance = instanceFromText(
      "5 3 1 1\n"
      "5 5 5\n"
      "1 0 0 0 1\n"
      "0\n1\n1\n"
      "0\n0\n0\n0\n1\n");
  Timetable timetable = timetableFromRows({{0, -1, 2, 3}, {-1, 1, -1, -1}, {-1, -1, -1, -1}});
  int unplaced[] = {4};
  int numUnplaced = 1;
  std::srand(5);
  runShuffAndForce(timetable, unplaced, numUnplaced, 3, instance.eventRoom, instance.eventConflict,
                   1000);
  EXPECT_EQ(numUnplaced, 0);
  EXPECT_EQ(drawsMadeSince(5, std::rand()), 0);
  EXPECT_EQ(rowsOf(timetable, 3), (Rows{{0, -1, 2, 3}, {-1, 1, 4, -1}, {-1, -1, -1, -1}}));
  releaseTimetable(timetable, 3);
  releaseInstance(instance);
}

TEST(LocalSearch, EventMovedUpByAPlacementWaitsForTheNextPass) {
  // 2 goes to [1][0]; 3 moves into its list position and is passed over; 4 takes [1][1], the last
  // empty cell, so the search ends with 3 unplaced although it would have fitted.
  Instance instance = instanceFromText(kFreeEvents);
  Timetable timetable = timetableFromRows({{0, 1}, {-1, -1}});
  const ReleaseAtExit released([&] {
    releaseTimetable(timetable, 2);
    releaseInstance(instance);
  });
  int unplaced[] = {2, 3, 4};
  int numUnplaced = 3;
  std::srand(5);
  runShuffAndForce(timetable, unplaced, numUnplaced, 2, instance.eventRoom, instance.eventConflict,
                   1000);
  EXPECT_EQ(drawsMadeSince(5, std::rand()), 0);
  ASSERT_EQ(numUnplaced, 1);
  EXPECT_EQ(unplaced[0], 3);
  EXPECT_EQ(rowsOf(timetable, 2), (Rows{{0, 1}, {2, 4}}));
}

TEST(LocalSearch, MakesAtMostMaxIterationsMoveAttempts) {
  // Event 0 and one empty cell; event 1 suits no room (set by hand), so every force pass fails.
  // An attempt draws the empty cell, then (room, slot) pairs until the cell of event 0 comes up.
  struct Case {
    const char* name;
    const char* instanceText;
    Rows rows;
    bool moves;  // whether the move of event 0 into the empty cell is feasible
  };
  const Case cases[] = {
      {"every attempt moves event 0 to the other slot", "2 1 0 0\n5\n", {{0, -1}}, true},
      {"every attempt fails: room 1 does not suit event 0",
       "2 2 1 0\n5 5\n1\n0\n1\n1\n",
       {{0}, {-1}},
       false},
  };
  for (const Case& c : cases) {
    Instance instance = instanceFromText(c.instanceText);
    for (int room = 0; room < instance.numRooms; room++) instance.eventRoom[1][room] = false;
    const int numRooms = instance.numRooms;
    const int numSlots = static_cast<int>(c.rows[0].size());
    for (int maxIterations : {1, 2, 5}) {
      const unsigned seed = 11;
      std::srand(seed);
      Rows expected = c.rows;
      int draws = 0;
      for (int attempt = 0; attempt < maxIterations; attempt++) {
        std::rand();
        int room = 0, slot = 0;
        do {
          room = std::rand() % numRooms;
          slot = std::rand() % numSlots;
          draws += 2;
        } while (expected[room][slot] == -1);
        draws++;
        if (c.moves) std::swap(expected[room][slot], expected[room][1 - slot]);
      }
      Timetable timetable = timetableFromRows(c.rows);
      int unplaced[] = {1};
      int numUnplaced = 1;
      std::srand(seed);
      runShuffAndForce(timetable, unplaced, numUnplaced, numRooms, instance.eventRoom,
                       instance.eventConflict, maxIterations);
      EXPECT_EQ(drawsMadeSince(seed, std::rand()), draws)
          << "case " << c.name << ", " << maxIterations << " attempts";
      EXPECT_EQ(rowsOf(timetable, numRooms), expected)
          << "case " << c.name << ", " << maxIterations << " attempts";
      EXPECT_EQ(numUnplaced, 1) << "case " << c.name;
      releaseTimetable(timetable, numRooms);
    }
    releaseInstance(instance);
  }
}

TEST(LocalSearch, ASuccessOnTheLastAllowedAttemptIsNotFollowedByAForcePass) {
  // One slot, three rooms: event 0 in room 0, event 2 in room 1, room 2 empty. Event 1 suits room
  // 0 only; event 0 suits rooms 0 and 2, event 2 room 1 only. An attempt that draws event 0 moves
  // it to room 2 and frees room 0 for event 1; one that draws event 2 fails.
  Instance instance = instanceFromText(
      "3 3 3 0\n"
      "5 5 5\n"
      "1 1 0\n0 0 1\n1 0 0\n"
      "1 0 0\n0 1 0\n0 0 1\n");
  const Rows rows = {{0}, {2}, {-1}};
  // The attempts until the first success, replayed: the empty cell, then (room, slot) pairs until
  // an occupied cell comes up. The seed is the first that makes at least two failed attempts.
  unsigned seed = 0;
  int attempts = 0;
  int draws = 0;
  while (attempts < 3) {
    std::srand(++seed);
    attempts = 0;
    draws = 0;
    for (bool moved = false; !moved;) {
      std::rand();
      int room = 2;
      while (room == 2) {
        room = std::rand() % 3;
        std::rand();
        draws += 2;
      }
      draws++;
      attempts++;
      moved = room == 0;
    }
  }

  struct Case {
    const char* name;
    int maxIterations;
    int numUnplaced;
    Rows after;
  };
  const Case cases[] = {
      {"the success is the last allowed attempt", attempts, 1, {{-1}, {2}, {0}}},
      {"one more attempt allowed: the force pass places event 1", attempts + 1, 0, {{1}, {2}, {0}}},
  };
  for (const Case& c : cases) {
    Timetable timetable = timetableFromRows(rows);
    int unplaced[] = {1};
    int numUnplaced = 1;
    std::srand(seed);
    runShuffAndForce(timetable, unplaced, numUnplaced, 3, instance.eventRoom,
                     instance.eventConflict, c.maxIterations);
    EXPECT_EQ(drawsMadeSince(seed, std::rand()), draws) << "case " << c.name;
    EXPECT_EQ(numUnplaced, c.numUnplaced) << "case " << c.name;
    EXPECT_EQ(rowsOf(timetable, 3), c.after) << "case " << c.name;
    releaseTimetable(timetable, 3);
  }
  releaseInstance(instance);
}

TEST(LocalSearch, TimetableWithoutEventsEndsTheSearchWithoutDrawing) {
  // No occupied cell to move: the search gives up instead of drawing for ever.
  Instance instance = instanceFromText(kFreeEvents);
  instance.eventRoom[5][0] = false;
  instance.eventRoom[5][1] = false;
  Timetable timetable = timetableFromRows({{-1, -1}, {-1, -1}});
  int unplaced[] = {5};
  int numUnplaced = 1;
  std::srand(5);
  runShuffAndForce(timetable, unplaced, numUnplaced, 2, instance.eventRoom, instance.eventConflict,
                   1000);
  EXPECT_EQ(drawsMadeSince(5, std::rand()), 0);
  EXPECT_EQ(numUnplaced, 1);
  EXPECT_EQ(rowsOf(timetable, 2), (Rows{{-1, -1}, {-1, -1}}));
  releaseTimetable(timetable, 2);
  releaseInstance(instance);
}

TEST(LocalSearch, MovesAndPlacementsKeepTheTimetableFeasible) {
  // Valid timetables lose one slot (as in a mutation) and a few more events; the search must keep
  // every room suitable and every slot free of clashes, keep the number of slots, and return the
  // events it could not place in their old order.
  const BuiltPopulation built(threeRoomsInstance(), 8);
  const Instance& instance = built.instance;
  const int numRooms = instance.numRooms;
  std::mt19937 generator(4);
  for (int member = 0; member < built.size; member++) {
    Timetable timetable = built.members[member];
    const int removedSlot = static_cast<int>(generator() % numSlotsOf(timetable));
    std::vector<int> removed;
    for (int room = 0; room < numRooms; room++)
      if (timetable[room][removedSlot] != -1) removed.push_back(timetable[room][removedSlot]);
    removeSlot(timetable, removedSlot, numRooms);
    emptyDrawnCells(timetable, numRooms, generator, 3, removed);
    const int numSlots = numSlotsOf(timetable);
    std::vector<int> unplaced = removed;
    int numUnplaced = static_cast<int>(unplaced.size());
    std::srand(member + 1);
    runShuffAndForce(timetable, unplaced.data(), numUnplaced, numRooms, instance.eventRoom,
                     instance.eventConflict, 300);

    EXPECT_EQ(numSlotsOf(timetable), numSlots) << "member " << member;
    std::vector<int> left(unplaced.begin(), unplaced.begin() + numUnplaced);
    std::vector<int> leftInOldOrder;
    for (int event : removed)
      if (std::find(left.begin(), left.end(), event) != left.end()) leftInOldOrder.push_back(event);
    EXPECT_EQ(left, leftInOldOrder) << "member " << member;
    // Give each event left over a slot of its own, then the whole timetable must be valid.
    for (int event : left) {
      int room = 0;
      while (!instance.eventRoom[event][room]) room++;
      for (int r = 0; r < numRooms; r++) timetable[r].push_back(r == room ? event : -1);
    }
    cleanUpChild(timetable, numRooms);
    EXPECT_EQ(timetableViolation(timetable, instance), "") << "member " << member;
  }
}

}  // namespace
