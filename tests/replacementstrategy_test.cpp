/*
 * Checks how two children replace members of a population: each goes over a member with the lowest
 * score, and rand() picks among equals. insertChildren seeds rand(), runs insertIntoPopulation on
 * known members and returns their rows, while scores and distances change in the caller's vectors.
 * The tests replay the same seed to predict the positions, so the number and order of draws are
 * part of what is checked.
 */
#include "replacementstrategy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "test_util.h"

namespace {

const int kRooms = 2;
const int kMembers = 4;

// Member m holds m + 1 slots, so that a copy over it shows in the row lengths.
Rows memberRows(int m) {
  Rows rows(kRooms, std::vector<int>(m + 1, -1));
  // Member 2, for example, gets 20, 21, 22 in room 0 and only -1 in room 1.
  for (int slot = 0; slot <= m; slot++) rows[0][slot] = 10 * m + slot;
  return rows;
}

// With 6 slots the first child is longer than every member, and with 2 the second is shorter than
// members 2 and 3, so a copy has to lengthen rows as well as shorten them.
const Rows kFirstChild = {{1, 2, 3, 4, 5, 6}, {-1, 7, -1, -1, -1, 8}};
const Rows kSecondChild = {{9, -1}, {11, 12}};

// Runs insertIntoPopulation after srand(seed) on members 0..3 with the given scores; returns the
// members' rows and checks that no member lost its row array and that exactly two draws were made.
std::vector<Rows> insertChildren(unsigned seed, std::vector<double>& scores,
                                 std::vector<int>& distances, double firstScore,
                                 double secondScore) {
  Timetable population[kMembers];
  for (int m = 0; m < kMembers; m++) population[m] = timetableFromRows(memberRows(m));
  // Keeps the handles, not the rows: a replaced member must hold the child's contents in its own
  // array, not take over the child's.
  const std::vector<Timetable> rowArrays(population, population + kMembers);
  std::srand(seed);
  insertIntoPopulation(population, timetableFromRows(kFirstChild), timetableFromRows(kSecondChild),
                       kRooms, kMembers, scores.data(), firstScore, secondScore, distances.data(),
                       101, 102);
  // This has to follow the insertion directly, as any other call to rand() in between would be
  // counted too.
  EXPECT_EQ(drawsMadeSince(seed, std::rand()), 2) << "seed " << seed;
  std::vector<Rows> members;
  for (int m = 0; m < kMembers; m++) {
    EXPECT_EQ(population[m], rowArrays[m]) << "member " << m;
    members.push_back(rowsOf(population[m], kRooms));
    releaseTimetable(population[m], kRooms);
  }
  return members;
}

TEST(Replacement, WorstPositionIsDrawnAmongTheLowestScores) {
  struct Case {
    const char* name;
    std::vector<double> scores;
    std::vector<int> lowest;
  };
  const Case cases[] = {
      {"one lowest score, one draw all the same", {0.5, 0.1, 0.7}, {1}},
      {"lowest score last", {0.3, 0.3, 0.1}, {2}},
      {"ties for the lowest", {3.0, 1.0, 2.0, 1.0, 1.0}, {1, 3, 4}},
      {"all equal", {0.2, 0.2, 0.2, 0.2, 0.2, 0.2}, {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    for (unsigned seed = 1; seed <= 20; seed++) {
      std::srand(seed);
      const int draw = std::rand();
      // The draw modulo the number of ties indexes them in ascending order: with ties at 1, 3 and
      // 4, a draw of 7 gives 7 % 3 = 1, so position 3.
      const int expected = c.lowest[draw % c.lowest.size()];
      std::srand(seed);
      EXPECT_EQ(identifyWorstPos(c.scores.data(), static_cast<int>(c.scores.size())), expected)
          << "case " << c.name << ", seed " << seed;
      EXPECT_EQ(drawsMadeSince(seed, std::rand()), 1) << "case " << c.name;
    }
  }
}

TEST(Replacement, ChildrenTakeTheLowestPlacesWithTheirScoreAndDistance) {
  struct Case {
    const char* name;
    double firstScore;
    double secondScore;
    int firstPosition;  // -1: overwritten by the second child
    int secondPosition;
  };
  const std::vector<double> memberScores = {0.5, 0.2, 0.7, 0.4};
  // The second child is placed after the first has its score in. With 0.9 over the 0.2 of member
  // 1, the lowest is the 0.4 of member 3. With 0.1 there, member 1 is still the lowest and is
  // replaced again. No step has a tie, so the seed does not affect the positions.
  const Case cases[] = {
      {"each child over a different member", 0.9, 0.3, 1, 3},
      {"a first child worse than every member is overwritten", 0.1, 0.3, -1, 1},
      {"a second child worse than every member still enters", 0.9, 0.0, 1, 3},
  };
  for (const Case& c : cases) {
    std::vector<double> scores = memberScores;
    std::vector<int> distances = {5, 6, 7, 8};
    const std::vector<Rows> members =
        insertChildren(1, scores, distances, c.firstScore, c.secondScore);
    for (int m = 0; m < kMembers; m++) {
      if (m == c.secondPosition) {
        EXPECT_EQ(members[m], kSecondChild) << "case " << c.name << ", member " << m;
        EXPECT_EQ(scores[m], c.secondScore) << "case " << c.name;
        EXPECT_EQ(distances[m], 102) << "case " << c.name;
      } else if (m == c.firstPosition) {
        EXPECT_EQ(members[m], kFirstChild) << "case " << c.name << ", member " << m;
        EXPECT_EQ(scores[m], c.firstScore) << "case " << c.name;
        EXPECT_EQ(distances[m], 101) << "case " << c.name;
      } else {
        EXPECT_EQ(members[m], memberRows(m)) << "case " << c.name << ", member " << m;
        EXPECT_EQ(scores[m], memberScores[m]) << "case " << c.name;
        EXPECT_EQ(distances[m], 5 + m) << "case " << c.name;
      }
    }
  }
}

TEST(Replacement, EqualScoresDrawBothPositionsFromEveryMember) {
  // All members and both children score 1: each position is the draw modulo 4, and the second
  // child may land on the first child.
  bool sawOverwrite = false;
  bool sawTwoPositions = false;
  for (unsigned seed = 1; seed <= 40; seed++) {
    std::srand(seed);
    const int first = std::rand() % kMembers;
    const int second = std::rand() % kMembers;
    std::vector<double> scores(kMembers, 1.0);
    std::vector<int> distances(kMembers, 3);
    const std::vector<Rows> members = insertChildren(seed, scores, distances, 1.0, 1.0);
    for (int m = 0; m < kMembers; m++) {
      // The second child is tested first because it is written last and wins when both draws give
      // the same position.
      const Rows expected = m == second ? kSecondChild : m == first ? kFirstChild : memberRows(m);
      EXPECT_EQ(members[m], expected) << "seed " << seed << ", member " << m;
    }
    EXPECT_EQ(distances[second], 102) << "seed " << seed;
    (first == second ? sawOverwrite : sawTwoPositions) = true;
  }
  // Without these two checks the loop could pass although the seeds only ever produced one of the
  // two outcomes.
  EXPECT_TRUE(sawOverwrite);
  EXPECT_TRUE(sawTwoPositions);
}

}  // namespace
