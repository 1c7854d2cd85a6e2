/*
 * Checks the basic operations on timetables, which are arrays with one row per room and one column
 * per slot, where -1 marks an empty cell. Small tables are built from rows, changed in place and
 * read back as rows for comparison. The inversion tests predict the random draws by seeding twice,
 * once to work out the expected result and once for the call itself. The last tests cover the
 * distance that guides the search and the audit that reports broken rules as text.
 */
#include "ggafunctions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

// One room whose cells name the slots' old positions 0..cols-1.
Rows numberedSlots(int cols) {
  Rows rows(1);
  for (int slot = 0; slot < cols; slot++) rows[0].push_back(slot);
  return rows;
}

// A slot is empty only if it holds -1 in every room: in the first case slot 2 stays because room 0
// has event 4 there. Adjacent empty slots matter because a removal moves the next slot into the
// same index, where a loop that simply advanced would miss it. With every slot empty, the rooms
// remain as rows of length 0.
TEST(Timetable, CleanUpRemovesEmptySlotsAndKeepsTheOrder) {
  struct Case {
    const char* name;
    Rows before;
    Rows after;
  };
  const Case cases[] = {
      {"adjacent empty slots at the start", {{-1, -1, 4, 5}, {-1, -1, -1, 6}}, {{4, 5}, {-1, 6}}},
      {"empty slots between",
       {{1, -1, 2, -1, -1, 3}, {-1, -1, -1, -1, -1, -1}},
       {{1, 2, 3}, {-1, -1, -1}}},
      {"a slot used only in the last room", {{-1, 1}, {7, -1}}, {{-1, 1}, {7, -1}}},
      {"every slot empty", {{-1, -1}, {-1, -1}}, {{}, {}}},
      {"no empty slot", {{0, 1}, {2, 3}}, {{0, 1}, {2, 3}}},
  };
  for (const Case& c : cases) {
    Timetable timetable = timetableFromRows(c.before);
    cleanUpChild(timetable, 2);
    EXPECT_EQ(rowsOf(timetable, 2), c.after) << "case " << c.name;
    releaseTimetable(timetable, 2);
  }
}

TEST(Timetable, SlotUsedLooksAtEveryRoom) {
  Timetable timetable = timetableFromRows({{-1, 3, -1}, {-1, -1, -1}, {-1, -1, 8}});
  EXPECT_FALSE(slotUsed(timetable, 0, 3));
  EXPECT_TRUE(slotUsed(timetable, 1, 3));
  EXPECT_TRUE(slotUsed(timetable, 2, 3));
  // Slot 1 is in use, and removeSlot takes it out all the same, event 3 included. Asking slotUsed
  // first is up to the caller.
  removeSlot(timetable, 1, 3);
  EXPECT_EQ(rowsOf(timetable, 3), (Rows{{-1, -1}, {-1, -1}, {-1, 8}}));
  releaseTimetable(timetable, 3);
}

TEST(Timetable, CopyGivesEveryRowTheSourceLength) {
  Timetable source = timetableFromRows({{1, 2, 3}, {4, -1, 5}});
  // Starts with rows shorter than the source, so the copy has to lengthen them from 1 to 3 cells.
  Timetable destination = timetableFromRows({{9}, {9}});
  std::vector<int>* rowArray = destination;
  copyTimetable(source, destination, 2);
  // The row array must stay the same one, because the caller goes on using its own pointer and
  // releases it.
  EXPECT_EQ(destination, rowArray);
  EXPECT_EQ(rowsOf(destination, 2), rowsOf(source, 2));
  releaseTimetable(source, 2);
  releaseTimetable(destination, 2);
}

// If first is greater than second, the segment wraps round the end. For 7 and 4 it covers
// positions 7, 8, 9, 0, 1, 2, 3, 4; their contents are written back in reverse, so position 7 gets
// 4 and position 0 gets 1, while positions 5 and 6 stay as they are.
TEST(Timetable, ReverseSegmentWorkedExamples) {
  struct Case {
    int first;
    int second;
    std::vector<int> slots;
  };
  const Case cases[] = {
      {2, 6, {0, 1, 6, 5, 4, 3, 2, 7, 8, 9}}, {7, 4, {1, 0, 9, 8, 7, 5, 6, 4, 3, 2}},
      {5, 1, {6, 5, 2, 3, 4, 1, 0, 9, 8, 7}}, {7, 2, {9, 8, 7, 3, 4, 5, 6, 2, 1, 0}},
      {3, 4, {0, 1, 2, 4, 3, 5, 6, 7, 8, 9}}, {9, 0, {9, 1, 2, 3, 4, 5, 6, 7, 8, 0}},
  };
  for (const Case& c : cases) {
    Timetable timetable = timetableFromRows(numberedSlots(10));
    reverseSegment(timetable, 1, c.first, c.second);
    EXPECT_EQ(timetable[0], c.slots) << "case first=" << c.first << " second=" << c.second;
    releaseTimetable(timetable, 1);
  }
}

TEST(Timetable, InvertDrawsFirstThenSecondUntilTheyDiffer) {
  // Find a seed whose first two draws coincide modulo 10, so that second is redrawn.
  unsigned seed = 1;
  // The seed is searched for because the sequence behind a seed differs between C libraries.
  for (;; seed++) {
    std::srand(seed);
    const int a = std::rand() % 10;
    if (std::rand() % 10 == a) break;
  }
  std::srand(seed);
  const int first = std::rand() % 10;
  // Skips the second draw, which is known to equal the first and is rejected.
  std::rand();
  int second = std::rand() % 10;
  // Counts the first index, the rejected draw and its replacement. The loop below adds one for
  // each further rejection.
  int draws = 3;
  while (second == first) {
    second = std::rand() % 10;
    draws++;
  }
  Timetable expected = timetableFromRows(numberedSlots(10));
  reverseSegment(expected, 1, first, second);

  Timetable timetable = timetableFromRows(numberedSlots(10));
  // Seeds again so that invert sees the sequence just replayed from its beginning.
  std::srand(seed);
  invert(timetable, 1);
  EXPECT_EQ(drawsMadeSince(seed, std::rand()), draws);
  EXPECT_EQ(timetable[0], expected[0]);
  releaseTimetable(timetable, 1);
  releaseTimetable(expected, 1);
}

// With two slots the drawn indexes are 0 and 1 or 1 and 0. Both orders exchange the columns, so
// the result is the same for every seed.
TEST(Timetable, InvertOfTwoSlotsExchangesThemInEveryRoom) {
  for (unsigned seed = 1; seed <= 20; seed++) {
    std::srand(seed);
    Timetable timetable = timetableFromRows({{0, 1}, {-1, 5}});
    invert(timetable, 2);
    EXPECT_EQ(rowsOf(timetable, 2), (Rows{{1, 0}, {5, -1}})) << "seed " << seed;
    releaseTimetable(timetable, 2);
  }
}

// With fewer than two slots there are no two different indexes, and redrawing until they differ
// would not end. The return has to come before the first draw, which would also divide by zero for
// a timetable without slots.
TEST(Timetable, InvertLeavesShortTimetablesAloneWithoutDrawing) {
  for (const Rows& rows : {Rows{{}, {}}, Rows{{4}, {-1}}}) {
    Timetable timetable = timetableFromRows(rows);
    std::srand(7);
    invert(timetable, 2);
    EXPECT_EQ(drawsMadeSince(7, std::rand()), 0);
    EXPECT_EQ(rowsOf(timetable, 2), rows);
    releaseTimetable(timetable, 2);
  }
}

// A timetable of numRooms rooms whose slot c holds counts[c] events (numbered in order).
Rows rowsWithCounts(const std::vector<int>& counts, int numRooms) {
  // A count must not exceed numRooms, or the rows would be indexed out of range. Counts {0, 2} in
  // three rooms give {-1, 0}, {-1, 1}, {-1, -1}.
  Rows rows(numRooms, std::vector<int>(counts.size(), -1));
  int event = 0;
  for (size_t slot = 0; slot < counts.size(); slot++)
    for (int room = 0; room < counts[slot]; room++) rows[room][slot] = event++;
  return rows;
}

TEST(Feasibility, DistanceSumsTheLeastOccupiedSlots) {
  // 48 slots are three more than 45, and the three least occupied ones hold 1 + 1 + 2 = 4 events.
  std::vector<int> fortyEight(43, 3);
  for (int count : {2, 1, 2, 1, 2}) fortyEight.push_back(count);
  std::vector<int> reordered = fortyEight;
  // Moves slots with few events to the front and the middle, so that adding up the last three
  // columns would give a wrong sum.
  std::swap(reordered[0], reordered[44]);
  std::swap(reordered[10], reordered[47]);
  struct Case {
    const char* name;
    std::vector<int> counts;
    int distance;
  };
  const Case cases[] = {
      {"45 slots", std::vector<int>(45, 1), 0},
      {"fewer slots, some empty", {0, 0, 2}, 0},
      {"46 slots",
       [] {
         std::vector<int> c(45, 3);
         c.push_back(2);
         return c;
       }(),
       2},
      {"48 slots with 1 1 2 2 2", fortyEight, 4},
      {"the same slots reordered", reordered, 4},
      {"more empty slots than the excess",
       [] {
         // The 50 columns exceed 45 although just three are used. Empty slots count towards the
         // length but are passed over in the sum, which gives 1 + 1 + 1 = 3.
         std::vector<int> c(47, 0);
         c.resize(50, 1);
         return c;
       }(),
       3},
  };
  for (const Case& c : cases) {
    Timetable timetable = timetableFromRows(rowsWithCounts(c.counts, 3));
    EXPECT_EQ(distanceToFeasibility(timetable, 3, 45), c.distance) << "case " << c.name;
    releaseTimetable(timetable, 3);
  }
}

TEST(Feasibility, AuditReportsMissingEventsThenRoomsThenClashes) {
  // Events 0..5; event 3 suits only room 0; events 0 and 1 conflict, so do 4 and 5. Every finding
  // is reported, the clashes of every slot included, each kind in its own scan.
  Instance instance =
      instanceFromText(instanceText({5, 5}, {{1, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 1}}, {{1}, {0}},
                                    {{0}, {0}, {0}, {1}, {0}, {0}}));
  Timetable timetable = timetableFromRows({{0, -1, 5}, {1, 3, 4}});
  std::string report;
  bool feasible = true;
  report = capturedOutput([&] {
    feasible = checkFeasibilty(timetable, 2, 6, instance.eventConflict, instance.eventRoom);
  });
  EXPECT_FALSE(feasible);
  // The whole text is compared, so the order inside a clash counts as well: the event in the lower
  // room is named first, hence 5 before 4.
  EXPECT_EQ(report,
            "event 2 is not placed\n"
            "event 3 is in room 1 (slot 1), which does not suit it\n"
            "events 0 and 1 clash in slot 0\n"
            "events 5 and 4 clash in slot 2\n"
            " timetable is not feasble \n");
  releaseTimetable(timetable, 2);

  // Conflicting events sit in different slots and event 3 is in room 0. feasible is still false
  // from the first audit, so the true expected below must come from this call.
  Timetable valid = timetableFromRows({{0, 3, 2, 4}, {5, 1, -1, -1}});
  report = capturedOutput(
      [&] { feasible = checkFeasibilty(valid, 2, 6, instance.eventConflict, instance.eventRoom); });
  EXPECT_TRUE(feasible);
  EXPECT_EQ(report, "");
  releaseTimetable(valid, 2);
  releaseInstance(instance);
}

}  // namespace
