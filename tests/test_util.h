// Builders and checkers shared by the tests.
#ifndef PENDROX_TESTS_TEST_UTIL_H
#define PENDROX_TESTS_TEST_UTIL_H

#include <string>
#include <vector>

#include "ggafunctions.h"
#include "readinputandmakematricies.h"

using Rows = std::vector<std::vector<int>>;

// An instance read from text in the file format (header, room sizes, attendance, room features,
// event features), with 45 slots per room. Release with releaseInstance.
Instance instanceFromText(const std::string& text);

// The text of an instance in the file format; attends is students x events, roomFeatures rooms x
// features, eventFeatures events x features.
std::string instanceText(const std::vector<int>& roomSize, const Rows& attends,
                         const Rows& roomFeatures, const Rows& eventFeatures);

// A small instance of numEvents events and numRooms rooms where every event suits every room and
// event e conflicts with e + 1 (one student attends both).
Instance chainInstance(int numEvents, int numRooms);

// Timetables from and to plain rows (one row per room).
Timetable timetableFromRows(const Rows& rows);
Rows rowsOf(const Timetable timetable, int numRooms);

// Describes the first broken rule of a complete timetable (every event exactly once, in a room
// that suits it, no conflicting pair in a slot, no empty slot, rows of equal length); empty when
// the timetable is valid.
std::string timetableViolation(const Timetable timetable, const Instance& instance);

// The number of rand() calls after srand(seed) that lead to nextValue as the following draw, or
// -1 when it is not reached within limit draws. Used to count the draws an operation made.
int drawsMadeSince(unsigned seed, int nextValue, int limit = 10000000);

// Expects statement to end the process with status 1 after writing a message matching regex to
// standard output (sent to standard error inside the death test, where gtest reads it).
#define EXPECT_STOPS_WITH(statement, regex) \
  EXPECT_EXIT(                              \
      {                                     \
        std::cout.rdbuf(std::cerr.rdbuf()); \
        statement;                          \
      },                                    \
      ::testing::ExitedWithCode(1), regex)

// Captures what a callable writes to std::cout.
template <typename Action>
std::string capturedOutput(Action action);

#include "test_util_inl.h"

#endif  // PENDROX_TESTS_TEST_UTIL_H
