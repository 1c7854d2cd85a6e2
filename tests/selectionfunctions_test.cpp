/*
 * Replays the draws of a tournament from rand() to predict which member the selection functions
 * return. A test seeds rand(), draws the tournament itself, then seeds again with the same number
 * and calls the function, which meets the same sequence. Two tests also compare the number of
 * draws, since one draw more or less would shift the random choices that follow.
 */
#include "selectionfunctions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "test_util.h"

namespace {

// The draws of one tournament from the current state of rand(): the contestants i and j (j
// redrawn until it differs from i), the residue r % 1024 that gives u, and the number of draws.
struct Tournament {
  int i;
  int j;
  int residue;
  int draws;
};

// The order i, j, redraws of j, residue decides which rand() value lands where, so it has to match
// the functions under test. populationSize must be at least 2: with one member j equals i forever
// and the loop does not end.
Tournament drawTournament(int populationSize) {
  Tournament t{};
  t.i = std::rand() % populationSize;
  t.j = std::rand() % populationSize;
  t.draws = 2;
  while (t.j == t.i) {
    t.j = std::rand() % populationSize;
    t.draws++;
  }
  t.residue = std::rand() % 1024;
  t.draws++;
  return t;
}

Tournament tournamentAfter(unsigned seed, int populationSize) {
  std::srand(seed);
  return drawTournament(populationSize);
}

// The first seed from 1 on whose tournament over two members has the given residue.
unsigned seedWithResidue(int residue) {
  // residue must lie in 0 to 1023, or no seed matches. The search leaves rand() advanced, so a
  // caller seeds again with the result.
  unsigned seed = 1;
  while (tournamentAfter(seed, 2).residue != residue) seed++;
  return seed;
}

TEST(Selection, BetterContestantWinsWhenProbabilityExceedsU) {
  // Five members with ties; the winner is recomputed from the draws for many seeds.
  const double scores[] = {0.5, 0.2, 0.5, 0.9, 0.2};
  for (double probability : {0.9, 0.5}) {
    for (unsigned seed = 1; seed <= 300; seed++) {
      const Tournament t = tournamentAfter(seed, 5);
      // On a tie the comparison is false and j counts as the better: with i = 0 and j = 2, both
      // scoring 0.5, better is 2 and worse is 0.
      const int better = scores[t.i] > scores[t.j] ? t.i : t.j;
      const int worse = better == t.i ? t.j : t.i;
      const int expected = probability > t.residue / 1024.0 ? better : worse;
      std::srand(seed);
      EXPECT_EQ(tournamentSelectFirstParent(scores, 5, probability), expected)
          << "seed " << seed << " probability " << probability;
      // The argument takes the draw that follows the selection before drawsMadeSince seeds again
      // and looks for that value.
      EXPECT_EQ(drawsMadeSince(seed, std::rand()), t.draws) << "seed " << seed;
    }
  }
}

TEST(Selection, ProbabilityOneAndZeroAndEqualScores) {
  enum class Winner { kHigherScore, kLowerScore, kSecondDrawn, kFirstDrawn };
  struct Case {
    const char* name;
    std::vector<double> scores;
    double probability;
    Winner winner;
  };
  const Case cases[] = {
      {"p = 1, the better member always wins", {1.0, 2.0}, 1.0, Winner::kHigherScore},
      {"p = 0, the worse member always wins", {1.0, 2.0}, 0.0, Winner::kLowerScore},
      {"equal scores, p = 1: j wins", {3.0, 3.0}, 1.0, Winner::kSecondDrawn},
      {"equal scores, p = 0: i wins", {3.0, 3.0}, 0.0, Winner::kFirstDrawn},
  };
  // u runs from 0 to 1023 / 1024, so p = 1 exceeds every u and p = 0 exceeds none, whatever the
  // seed.
  for (const Case& c : cases) {
    for (unsigned seed = 1; seed <= 40; seed++) {
      const Tournament t = tournamentAfter(seed, 2);
      const int expected = c.winner == Winner::kHigherScore   ? 1
                           : c.winner == Winner::kLowerScore  ? 0
                           : c.winner == Winner::kSecondDrawn ? t.j
                                                              : t.i;
      std::srand(seed);
      EXPECT_EQ(tournamentSelectFirstParent(c.scores.data(), 2, c.probability), expected)
          << "case " << c.name << ", seed " << seed;
    }
  }
}

TEST(Selection, BetterWinsOnlyWhenUIsStrictlyBelowTheProbability) {
  // u = residue / 1024: with p = 0.9 the better member wins for residues 0 to 921 only.
  const double scores[] = {1.0, 2.0};
  struct Case {
    double probability;
    int residue;
    int winner;
  };
  // 0.9 x 1024 is 921.6, which lies between residues 921 and 922. 0.5 x 1024 is exactly 512, where
  // equality lets the worse member win.
  const Case cases[] = {{0.9, 0, 1},   {0.9, 921, 1}, {0.9, 922, 0}, {0.9, 1023, 0},
                        {0.5, 511, 1}, {0.5, 512, 0}, {0.0, 0, 0}};
  for (const Case& c : cases) {
    std::srand(seedWithResidue(c.residue));
    EXPECT_EQ(tournamentSelectFirstParent(scores, 2, c.probability), c.winner)
        << "case p = " << c.probability << ", residue " << c.residue;
  }
}

TEST(Selection, SecondParentRepeatsWholeTournamentsUntilItDiffers) {
  const double scores[] = {1.0, 2.0};
  int repeatedSeeds = 0;
  for (int first = 0; first < 2; first++) {
    for (unsigned seed = 1; seed <= 60; seed++) {
      std::srand(seed);
      int draws = 0;
      int tournaments = 0;
      int winner = first;
      // Starting with winner at first makes the loop run at least once. rand() is not seeded
      // between tournaments, so each continues where the last one stopped and draws adds them all
      // up.
      while (winner == first) {
        const Tournament t = drawTournament(2);
        const int better = scores[t.i] > scores[t.j] ? t.i : t.j;
        winner = 0.9 > t.residue / 1024.0 ? better : 1 - better;
        draws += t.draws;
        tournaments++;
      }
      if (tournaments > 1) repeatedSeeds++;
      std::srand(seed);
      EXPECT_EQ(tournamentSelectSecondParent(scores, 2, 0.9, first), 1 - first)
          << "first " << first << ", seed " << seed;
      EXPECT_EQ(drawsMadeSince(seed, std::rand()), draws) << "first " << first << ", seed " << seed;
    }
  }
  // If no seed needed a second tournament, the repetition would go untested.
  EXPECT_GT(repeatedSeeds, 0);
}

TEST(Selection, FewerThanTwoMembersStopTheProgram) {
  const double scores[] = {1.0};
  EXPECT_STOPS_WITH(tournamentSelectFirstParent(scores, 1, 0.9), "at least two members");
  EXPECT_STOPS_WITH(tournamentSelectSecondParent(scores, 1, 0.9, 0), "at least two members");
}

}  // namespace
