/*
 * Runs checkPopulation on four small timetables with hand-picked distances and checks its return
 * value, the record distance and the record timetable together. Each case builds members and
 * record afresh, since a call may overwrite the record, and compares the members afterwards to
 * show they were left alone.
 */
#include "populationevaluation.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_util.h"

namespace {

const int kRooms = 2;
const int kMembers = 4;

// Member m holds m + 1 slots, so that a copy shows in the row lengths.
Rows memberRows(int m) {
  Rows rows(kRooms, std::vector<int>(m + 1, -1));
  // Room 0 stays empty and room 1 gets values unique to the member: member 2 becomes {-1, -1, -1}
  // and {20, 21, 22}.
  for (int slot = 0; slot <= m; slot++) rows[1][slot] = 10 * m + slot;
  return rows;
}

TEST(PopulationCheck, KeepsTheRecordOfTheFirstSmallestDistance) {
  struct Case {
    const char* name;
    std::vector<int> distances;
    int bestDistance;
    // Expected exactly when some distance is 0, even if the record was 0 before.
    bool done;
    int bestAfter;
    int copied;  // the member copied into the record, -1 for none
  };
  const Case cases[] = {
      {"two members at distance 0: the lower index", {4, 0, 3, 0}, 5, true, 0, 1},
      {"distance 0 with a record of 0 already", {0, 2, 0, 2}, 0, true, 0, 0},
      {"smaller than the record: the first smallest", {4, 2, 5, 2}, 3, false, 2, 1},
      {"equal to the record: untouched", {4, 3, 5, 3}, 3, false, 3, -1},
      {"above the record (its member was replaced): untouched", {4, 6, 5, 7}, 3, false, 3, -1},
      {"distances above 999999", {1000002, 1000001, 1000005, 1000001}, 1000004, false, 1000001, 1},
  };
  // Seven slots, more than the longest member's four, so leftovers of the old record would show
  // after a copy.
  const Rows recordRows = {{99, 98, 97, 96, 95, 94, 93}, {92, 91, 90, 89, 88, 87, 86}};
  for (const Case& c : cases) {
    Timetable population[kMembers];
    for (int m = 0; m < kMembers; m++) population[m] = timetableFromRows(memberRows(m));
    Timetable best = timetableFromRows(recordRows);
    // Kept to show that a copy fills the record's existing row array instead of replacing it.
    const Timetable rowArray = best;
    int bestDistance = c.bestDistance;
    EXPECT_EQ(checkPopulation(population, c.distances.data(), bestDistance, best, kMembers, kRooms),
              c.done)
        << "case " << c.name;
    EXPECT_EQ(bestDistance, c.bestAfter) << "case " << c.name;
    EXPECT_EQ(best, rowArray) << "case " << c.name;
    EXPECT_EQ(rowsOf(best, kRooms), c.copied == -1 ? recordRows : memberRows(c.copied))
        << "case " << c.name;
    for (int m = 0; m < kMembers; m++) {
      EXPECT_EQ(rowsOf(population[m], kRooms), memberRows(m)) << "case " << c.name;
      releaseTimetable(population[m], kRooms);
    }
    releaseTimetable(best, kRooms);
  }
}

}  // namespace
