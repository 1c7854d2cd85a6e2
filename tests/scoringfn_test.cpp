/*
 * Scores small timetables whose costs can be worked out by hand. Integer rows, one per room with
 * -1 for an empty cell, become a Timetable, and a Scoring from scoringWith picks the cost function
 * by its ff number unless the test calls that function directly. Each timetable is released with
 * its room count, 2.
 */
#include "scoringfn.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_util.h"

namespace {

// A timetable of two rooms and cols slots: the first full slots hold two events, the others one.
Rows twoRoomRows(int cols, int full) {
  // Events are numbered slot by slot, so cols 3 and full 1 give the rows {0, 2, 3} and {1, -1,
  // -1}.
  Rows rows(2);
  int event = 0;
  for (int slot = 0; slot < cols; slot++) {
    rows[0].push_back(event++);
    rows[1].push_back(slot < full ? event++ : -1);
  }
  return rows;
}

TEST(Scoring, CostFunctionsOnWorkedExamples) {
  struct Case {
    const char* name;
    int ff;
    Rows rows;
    double score;
  };
  const Case cases[] = {
      {"cost1 of 45 slots", 1, twoRoomRows(45, 0), 1.0 / 46},
      {"cost1 of 50 slots", 1, twoRoomRows(50, 3), 1.0 / 51},
      {"cost2 within 45 slots", 2, twoRoomRows(45, 0), 1},
      {"cost2 of 46 slots, one single-event slot", 2, twoRoomRows(46, 45), 0.5},
      {"cost3 of the same", 3, twoRoomRows(46, 45), 1.0 / 3},
      {"cost3 of 47 slots, two single-event slots", 3, twoRoomRows(47, 45), 1.0 / 5},
      {"cost4 of 45 slots", 4, twoRoomRows(45, 0), 1},
      {"cost4 of 46 slots, none full", 4, twoRoomRows(46, 0), 0},
      {"cost4 of 46 slots, 23 full", 4, twoRoomRows(46, 23), 0.5},
      {"cost4 of 50 slots, 10 full", 4, twoRoomRows(50, 10), 0.2},
  };
  const std::vector<int> unused(200, 0);
  for (const Case& c : cases) {
    Timetable timetable = timetableFromRows(c.rows);
    EXPECT_DOUBLE_EQ(scoreByFf(scoringWith(c.ff, 2, unused.data(), unused.data()), timetable),
                     c.score)
        << "case " << c.name;
    releaseTimetable(timetable, 2);
  }
}

TEST(Scoring, Cost5And6SumPoweredSlotTotalsOfTheirValues) {
  // Slots {0, 1}, {2, -}; values per event given to each function.
  Timetable timetable = timetableFromRows({{0, 2}, {1, -1}});
  const int conflicts[] = {1, 2, -1};
  const int sizes[] = {3, 4, 5};
  // The slot totals are 1 + 2 = 3 and -1. Squared they are 9 and 1, so a negative total still adds
  // to the cost, and dividing by the 2 slots gives 5.
  EXPECT_DOUBLE_EQ(cost5(timetable, 2, conflicts, 2), (9 + 1) / 2.0);
  EXPECT_DOUBLE_EQ(cost6(timetable, 2, sizes, 2), (49 + 25) / 2.0);
  EXPECT_DOUBLE_EQ(scoreByFf(scoringWith(7, 2, conflicts, sizes), timetable), 37);
  EXPECT_DOUBLE_EQ(cost6(timetable, 2, sizes, 3), (343 + 125) / 2.0);
  releaseTimetable(timetable, 2);
}

TEST(Scoring, ScoresDoNotDependOnSlotOrder) {
  // 48 slots exceed the target of 45. At 45 slots cost4 is 1 even with no full slot.
  Timetable timetable = timetableFromRows(twoRoomRows(48, 20));
  const double before = cost4(timetable, 2, 2, 45);
  reverseSegment(timetable, 2, 40, 5);
  EXPECT_DOUBLE_EQ(cost4(timetable, 2, 2, 45), before);
  releaseTimetable(timetable, 2);
}

}  // namespace
