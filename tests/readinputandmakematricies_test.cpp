/*
 * Feeds small instance texts to the reader and checks the matrices it builds, or the message it
 * stops with. The reading tests pass text through instanceFromText, compare the Instance with
 * flagsOf copies or single entries, then give it to releaseInstance. The derived-matrix tests
 * start from instanceText or singleRoomInstance, where attendance or lists of suitable rooms
 * decide conflicts, places and tight events. Inputs that must fail go through EXPECT_STOPS_WITH
 * and leave no instance to release.
 */
#include "readinputandmakematricies.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

// Copies the flags into vectors, so that EXPECT_EQ compares and prints contents instead of
// pointers. The caller must give the matrix's real dimensions, as nothing here can check them.
std::vector<std::vector<bool>> flagsOf(bool** matrix, int numRows, int numColumns) {
  std::vector<std::vector<bool>> flags(numRows);
  for (int row = 0; row < numRows; row++) flags[row].assign(matrix[row], matrix[row] + numColumns);
  return flags;
}

// Two events, two rooms, one feature, two students: student 0 attends both events.
const char* const kTwoEvents =
    "2 2 1 2\n"
    "3 1\n"
    "1 1\n"
    "0 1\n"
    "1 0\n"
    "0 1\n";

TEST(ReadInput, OnlyTheValueOneCountsAsTrue) {
  Instance instance = instanceFromText(
      "3 1 1 1\n"
      "5\n"
      "1 2 -1\n"
      "1\n"
      "0 0 0\n");
  EXPECT_EQ(flagsOf(instance.attends, 1, 3),
            (std::vector<std::vector<bool>>{{true, false, false}}));
  // eventSize counts the true flags; adding up the file's values would give 1, 2 and -1.
  EXPECT_EQ(instance.eventSize[0], 1);
  EXPECT_EQ(instance.eventSize[1], 0);
  EXPECT_EQ(instance.eventSize[2], 0);
  releaseInstance(instance);
}

// Blanks and line ends are interchangeable between values. The header 2 2 1 2 asks for 2 + 4 + 2 +
// 2 = 10 values, and what follows the tenth is ignored even when it is not a number.
TEST(ReadInput, LineStructureAndTrailingTextDoNotMatter) {
  std::string oneLine = kTwoEvents;
  for (char& c : oneLine)
    if (c == '\n') c = ' ';
  std::string onePerLine = kTwoEvents;
  for (char& c : onePerLine)
    if (c == ' ') c = '\n';
  const std::string trailing = std::string(kTwoEvents) + "7 7 garbage -3\n";

  Instance expected = instanceFromText(kTwoEvents);
  for (const std::string& text : {oneLine, onePerLine, trailing}) {
    Instance instance = instanceFromText(text);
    EXPECT_EQ(flagsOf(instance.attends, 2, 2), flagsOf(expected.attends, 2, 2)) << text;
    EXPECT_EQ(flagsOf(instance.eventRoom, 2, 2), flagsOf(expected.eventRoom, 2, 2)) << text;
    // Literal values, because the two instances compared above come from the same reader and could
    // agree on a wrong result.
    EXPECT_EQ(instance.roomSize[0], 3);
    EXPECT_EQ(instance.roomSize[1], 1);
    releaseInstance(instance);
  }
  releaseInstance(expected);
}

TEST(ReadInput, SuitabilityNeedsEveryFeatureAndEnoughSeats) {
  // Rooms: 0 has the feature and 2 seats, 1 lacks it and has 9 seats, 2 has it and 0 seats.
  // Events: 0 needs the feature, 2 students; 1 needs nothing, 2 students; 2 needs the feature,
  // nobody attends; 3 needs nothing, nobody attends.
  Instance instance = instanceFromText(
      instanceText({2, 9, 0}, {{1, 1, 0, 0}, {1, 1, 0, 0}}, {{1}, {0}, {1}}, {{1}, {0}, {1}, {0}}));
  // Rows are events, columns are rooms. For event 0, room 0 has just enough seats (2 for 2
  // students), room 1 lacks the feature and room 2 has no seat. Event 3 has size 0 and needs
  // nothing, so even 0 seats are enough.
  EXPECT_EQ(flagsOf(instance.eventRoom, 4, 3), (std::vector<std::vector<bool>>{
                                                   {true, false, false},
                                                   {true, true, false},
                                                   {true, false, true},
                                                   {true, true, true},
                                               }));
  releaseInstance(instance);
}

// Trailing blanks that make a short file as long as its header asks for (10 values after the
// header of 2 2 1 2), so that only reading it finds the damage.
std::string padded(const std::string& text) { return text + std::string(20, ' '); }

TEST(ReadInput, BadFilesAreReportedWithTheirSection) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  // The letter case needs no padding, as it has all ten places filled. 99999999999 does not fit an
  // int, and 999999999 rooms of 45 places would make 44999999955 places, which does not fit one
  // either.
  const Case cases[] = {
      {"empty", "", "the header section ends early"},
      {"header only", padded("2 2 1 2\n"), "the room size section ends early"},
      {"short attendance", padded("2 2 1 2\n3 1\n1 1\n0\n"), "the attendance section ends early"},
      {"letter in room features", "2 2 1 2\n3 1\n1 1\n0 1\nx 0\n0 1\n",
       "the room feature section ends early or holds a value that is not an integer"},
      {"short event features", padded("2 2 1 2\n3 1\n1 1\n0 1\n1 0\n0\n"),
       "the event feature section ends early"},
      {"value too large", padded("2 2 1 2\n3 99999999999\n"), "the room size section"},
      {"negative events", "-1 2 1 2\n", "the header gives -1 events"},
      {"zero rooms", "2 0 1 2\n", "the header gives 2 events, 0 rooms"},
      {"negative students", "2 2 1 -2\n", "and -2 students"},
      {"too many rooms to number places", "1 999999999 0 0\n", "no more rooms than places"},
  };
  for (const Case& c : cases) {
    EXPECT_STOPS_WITH(instanceFromText(c.text), std::string("test.ttp.*") + c.message)
        << "case " << c.name;
  }
}

TEST(ReadInput, AHeaderThatTheFileCannotHoldIsReportedWithItsSection) {
  // Each value after the header takes two bytes at least: itself and a separator before it.
  struct Case {
    const char* name;
    const char* text;
    const char* message;
  };
  // The limit is what earlier sections leave over. In the attendance case 7 bytes follow the
  // header, enough for 3 values; the room size takes one and leaves 2, while 3 students x 2 events
  // ask for 6. The line end that closes a message keeps "at most 1" from matching "at most 10".
  const Case cases[] = {
      {"the header ends the file", "1 1 0 0",
       "asks for 1 room size values, but the file holds "
       "at most 0\n"},
      {"room sizes, one byte short", "1 2 0 0\n5\n",
       "asks for 2 room size values, but the file holds at most 1\n"},
      {"attendance", "2 1 0 3\n4\n1 0\n",
       "asks for 6 attendance values, but the file holds at most 2\n"},
      {"room features", "1 2 3 0\n4 4\n1 1 1\n",
       "asks for 6 room feature values, but the file holds at most 3\n"},
      {"event features", "3 1 2 0\n4\n1 1\n0 0\n",
       "asks for 6 event feature values, but the file holds at most 2\n"},
  };
  for (const Case& c : cases) {
    EXPECT_STOPS_WITH(instanceFromText(c.text),
                      std::string("Error in instance file 'test.ttp': the header ") + c.message)
        << "case " << c.name;
  }
}

// A file that meets the two-byte minimum exactly must pass: a separator and 5 are two bytes for
// one value. The last value needs no line end after it.
TEST(ReadInput, AFileJustLongEnoughForItsHeaderIsRead) {
  for (const char* text : {"1 1 0 0\n5", "1 1 0 0 5", "1 2 0 0\n5 6"}) {
    Instance instance = instanceFromText(text);
    EXPECT_EQ(instance.roomSize[0], 5) << text;
    releaseInstance(instance);
  }
}

TEST(ReadInput, MatrixBytesCountEveryMatrixWithItsRowArray) {
  const unsigned long long pointer = sizeof(bool*);
  // 2 events, 3 rooms, 1 feature, 4 students, 45 slots: roomSize, attends, roomFeatures,
  // eventFeatures, eventSize, eventRoom, eventConflict, totalNumConflict, eventPlace.
  const unsigned long long expected = 3 * sizeof(int) + (4 * pointer + 8) + (3 * pointer + 3) +
                                      (2 * pointer + 2) + 2 * sizeof(int) + (2 * pointer + 6) +
                                      (2 * pointer + 4) + 2 * sizeof(int) + (2 * pointer + 270);
  EXPECT_EQ(matrixBytes(2, 3, 1, 4, 45), expected);
  // 47721858 is the largest room count whose places fit an int (x 45 = 2147483610). Four of the
  // matrices then take nearly 2^62 bytes each, and with the rest the sum passes 2^64, so it must
  // stay at ULLONG_MAX instead of wrapping round to a small number.
  EXPECT_EQ(matrixBytes(2147483647, 47721858, 2147483647, 2147483647, 45), ULLONG_MAX);
  EXPECT_GT(memoryForMatrices(), 0u);
}

TEST(DerivedMatrices, StudentRuleGivesSymmetricConflictsAndTheDiagonal) {
  // Student 0 attends events 0 and 2, student 1 attends event 1 only; event 3 has nobody.
  Instance instance = instanceFromText(
      instanceText({5, 5}, {{1, 0, 1, 0}, {0, 1, 0, 0}}, {{0}, {0}}, {{0}, {0}, {0}, {0}}));
  EXPECT_EQ(flagsOf(instance.eventConflict, 4, 4), (std::vector<std::vector<bool>>{
                                                       {true, false, true, false},
                                                       {false, true, false, false},
                                                       {true, false, true, false},
                                                       {false, false, false, false},
                                                   }));
  // A total is the number of true flags in the event's row less one for the event itself: 2 - 1 =
  // 1 for event 0. Event 3 has no student, so even its diagonal flag is false and the total is -1.
  EXPECT_EQ(std::vector<int>(instance.totalNumConflict, instance.totalNumConflict + 4),
            (std::vector<int>{1, 0, 1, -1}));
  releaseInstance(instance);
}

// Entry e of roomsOfEvent lists the rooms, out of 0 to 5, that suit event e.
Instance singleRoomInstance(const std::vector<std::vector<int>>& roomsOfEvent) {
  return roomsInstance(6, roomsOfEvent);
}

// Two events conflict when each has exactly one suitable room and it is the same one; a second
// room for either of them lifts the conflict.
TEST(DerivedMatrices, SingleRoomRule) {
  const std::vector<int> all = {0, 1, 2, 3, 4, 5};
  struct Case {
    const char* name;
    std::vector<std::vector<int>> roomsOfEvent;
    std::vector<std::pair<int, int>> conflicts;
    std::vector<int> totals;
  };
  const Case cases[] = {
      {"events 3 and 7 only in room 2",
       {all, all, all, {2}, all, all, all, {2}},
       {{3, 7}},
       {-1, -1, -1, 0, -1, -1, -1, 0}},
      {"event 7 may also use room 5",
       {all, all, all, {2}, all, all, all, {2, 5}},
       {},
       {-1, -1, -1, -1, -1, -1, -1, -1}},
      {"three events share one room",
       {{4}, all, {4}, all, {4}},
       {{0, 2}, {0, 4}, {2, 4}},
       {1, -1, 1, -1, 1}},
      {"same two rooms never conflict", {{1, 3}, {1, 3}}, {}, {-1, -1}},
      {"a single event", {{2}}, {}, {-1}},
  };
  for (const Case& c : cases) {
    Instance instance = singleRoomInstance(c.roomsOfEvent);
    const int n = instance.numEvents;
    // The diagonal stays false in these cases, so an event without a partner totals 0 - 1 = -1,
    // and each of three events sharing a room totals 2 - 1 = 1.
    std::vector<std::vector<bool>> expected(n, std::vector<bool>(n, false));
    for (auto [j, k] : c.conflicts) expected[j][k] = expected[k][j] = true;
    EXPECT_EQ(flagsOf(instance.eventConflict, n, n), expected) << "case " << c.name;
    EXPECT_EQ(std::vector<int>(instance.totalNumConflict, instance.totalNumConflict + n), c.totals)
        << "case " << c.name;
    releaseInstance(instance);
  }
}

TEST(DerivedMatrices, EventPlaceFollowsTheRoomInBlocksOf45) {
  Instance instance = singleRoomInstance({{1}, {0, 1}});
  // A failing ASSERT_EQ leaves the test at once, so the release is tied to this object's end and
  // not to a last line that might not be reached.
  const ReleaseAtExit released([&] { releaseInstance(instance); });
  ASSERT_EQ(instance.numPlaces, 6 * 45);
  for (int place = 0; place < instance.numPlaces; place++) {
    // place / 45 is the room and the remainder the slot in it: places 45 to 89 belong to room 1.
    EXPECT_EQ(instance.eventPlace[0][place], place / 45 == 1) << "place " << place;
    EXPECT_EQ(instance.eventPlace[1][place], place / 45 <= 1) << "place " << place;
  }
}

TEST(DerivedMatrices, TightCountsSuitableRoomsAndTightRoomFindsTheFirst) {
  Instance instance = singleRoomInstance({{3}, {2, 4}});
  EXPECT_TRUE(tight(instance.eventRoom, 0, 6));
  EXPECT_FALSE(tight(instance.eventRoom, 1, 6));
  EXPECT_EQ(tightRoom(instance.eventRoom, 0, 6), 3);
  // tightRoom gives the lowest suitable room even when the event is not tight, so its result is
  // the only room just when tight holds too.
  EXPECT_EQ(tightRoom(instance.eventRoom, 1, 6), 2);
  releaseInstance(instance);
}

TEST(DerivedMatrices, AnEventWithoutASuitableRoomStopsTheProgram) {
  const std::vector<int> all = {0, 1, 2, 3, 4, 5};
  struct Case {
    const char* name;
    std::vector<std::vector<int>> roomsOfEvent;
    const char* message;
  };
  // The event without a room is tried at each position, and after a tight event, so that a check
  // that skips the last event or ends at a tight one fails here.
  const Case cases[] = {
      {"first", {{}, all, all}, "event 0 has no suitable room"},
      {"middle", {all, {}, all}, "event 1 has no suitable room"},
      {"last, no event tight", {all, all, {}}, "event 2 has no suitable room"},
      {"last, an earlier event tight", {{1}, all, {}}, "event 2 has no suitable room"},
      {"the only event", {{}}, "event 0 has no suitable room"},
  };
  for (const Case& c : cases) {
    EXPECT_STOPS_WITH(singleRoomInstance(c.roomsOfEvent), c.message) << "case " << c.name;
  }
}

}  // namespace
