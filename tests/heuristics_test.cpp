/*
 * Checks the rules that pick one event or place from a list of candidates. A rule keeps the
 * candidates with the best score and lets one draw, taken modulo their number, decide between
 * them. The tests compute the expected choice from the first draw of a seed, then seed again and
 * run the rule. They also require exactly one draw per choice, since the rest of a run depends on
 * the position in the random sequence.
 */
#include "heuristics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <list>
#include <vector>

#include "test_util.h"

namespace {

// Leaves the generator one draw further on, so whatever is to see the same draw has to seed again,
// as chooseOnce does.
int firstDraw(unsigned seed) {
  std::srand(seed);
  return std::rand();
}

// Runs a rule after srand(seed) and checks that it drew exactly once.
template <typename Rule>
int chooseOnce(unsigned seed, Rule rule) {
  std::srand(seed);
  const int chosen = rule();
  // The draw made here is the one after the rule's own, and its place in the sequence tells how
  // many the rule made.
  EXPECT_EQ(drawsMadeSince(seed, std::rand()), 1) << "seed " << seed;
  return chosen;
}

TEST(Heuristics, RandomElementIsTheDrawModuloTheLength) {
  // With candidates 3, 8, 12 a draw of 7 (7 % 3 = 1) gives 8.
  const std::list<int> candidates = {3, 8, 12};
  for (unsigned seed = 1; seed <= 12; seed++) {
    const int values[] = {3, 8, 12};
    const int expected = values[firstDraw(seed) % 3];
    EXPECT_EQ(chooseOnce(seed, [&] { return chooseRandomElement(candidates); }), expected);
  }
  // A single candidate still costs a draw, although the outcome is fixed.
  EXPECT_EQ(chooseOnce(5, [] { return chooseRandomElement({42}); }), 42);
}

TEST(Heuristics, MostConflictsChoosesAmongTheTiedBest) {
  // Candidates a..d are local indices 0..3 mapped to events 10..13.
  std::vector<int> conflictCounts(14, 0);
  // Candidates 1 and 2 tie at 5. An even draw picks local index 1 and an odd one picks 2; the rule
  // returns that index and not event 11 or 12.
  const int scores[] = {2, 5, 5, 1};
  for (int i = 0; i < 4; i++) conflictCounts[10 + i] = scores[i];
  const int eventIds[] = {10, 11, 12, 13};
  for (unsigned seed = 1; seed <= 12; seed++) {
    const int expected = firstDraw(seed) % 2 == 0 ? 1 : 2;
    EXPECT_EQ(
        chooseOnce(
            seed,
            [&] {
              return chooseEventWithMostConflicts({0, 1, 2, 3}, conflictCounts.data(), eventIds);
            }),
        expected);
  }
}

// A search for the maximum that started at 0 would find no candidate when all scores are -1. With
// a single 0 among them, that candidate wins alone, and the draw is made all the same.
TEST(Heuristics, MostConflictsLetsMinusOneCompete) {
  const int allMinusOne[] = {-1, -1, -1};
  const int oneZero[] = {-1, 0, -1};
  const int identity[] = {0, 1, 2};
  for (unsigned seed = 1; seed <= 6; seed++) {
    EXPECT_EQ(chooseOnce(seed,
                         [&] {
                           return chooseEventWithMostConflicts({0, 1, 2}, allMinusOne, identity);
                         }),
              firstDraw(seed) % 3);
    EXPECT_EQ(chooseOnce(seed,
                         [&] {
                           return chooseEventWithMostConflicts({0, 1, 2}, oneZero, identity);
                         }),
              1);
  }
}

TEST(Heuristics, MostFullSlotRulesPreferWellUsedSlots) {
  // Three events sit in slot 2, one in slot 3, one is unplaced.
  const int slotOfEvent[] = {2, -1, 2, 3, 2};
  // A place modulo 45 is its slot: 48 is in slot 3, while 47, 92 and 2 are in slot 2, which holds
  // three events against one.
  const int placeNumbers[] = {48, 47, 92, 2};
  const int kWellUsedPlaces[] = {2, 47, 92};
  // The crossover rule returns positions in placeNumbers and not places, so local indexes 1, 2 and
  // 3 stand for 47, 92 and 2.
  const int kWellUsedLocals[] = {1, 2, 3};
  for (unsigned seed = 1; seed <= 12; seed++) {
    const int r = firstDraw(seed);
    EXPECT_EQ(chooseOnce(seed,
                         [&] {
                           return chooseElWithMostFullSlotInit({48, 47, 92}, 45, 5, slotOfEvent);
                         }),
              r % 2 == 0 ? 47 : 92);
    EXPECT_EQ(
        chooseOnce(seed,
                   [&] {
                     return chooseElWithMostFullSlotSubEvPl({48, 2, 47, 92}, 45, 5, slotOfEvent);
                   }),
        kWellUsedPlaces[r % 3]);
    EXPECT_EQ(
        chooseOnce(
            seed,
            [&] {
              return chooseElWithMostFullSlotXover({0, 1, 2, 3}, placeNumbers, 45, 5, slotOfEvent);
            }),
        kWellUsedLocals[r % 3]);
  }
}

TEST(Heuristics, EqualScoresGiveTheSameChoiceAsRandomElement) {
  // With nothing placed, every slot scores the same and all four candidates tie, so the draw is
  // taken modulo the full length in both calls.
  const int nothingPlaced[] = {-1, -1, -1};
  const std::list<int> candidates = {5, 9, 14, 20};
  for (unsigned seed = 1; seed <= 12; seed++) {
    const int random = chooseOnce(seed, [&] { return chooseRandomElement(candidates); });
    EXPECT_EQ(
        chooseOnce(seed,
                   [&] { return chooseElWithMostFullSlotInit(candidates, 45, 3, nothingPlaced); }),
        random);
  }
}

TEST(Heuristics, TheCallersListIsLeftUnchanged) {
  const int slotOfEvent[] = {1};
  // Places 1 and 46 share the used slot 1 and beat place 4. A rule that narrowed the caller's own
  // list would lose the 4.
  std::list<int> candidates = {4, 1, 46};
  std::srand(3);
  chooseElWithMostFullSlotInit(candidates, 45, 1, slotOfEvent);
  chooseRandomElement(candidates);
  EXPECT_EQ(candidates, (std::list<int>{4, 1, 46}));
}

}  // namespace
