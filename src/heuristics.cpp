/*
 * Turns a candidate list into one random pick, either directly or after scoring. The scoring rules
 * differ only in the function they hand to a shared template, which gathers the top scorers and
 * draws among them. Nothing is kept between calls except the state of rand().
 */
#include "heuristics.h"

#include <cstdlib>
#include <iterator>

namespace {

int elementAt(const std::list<int>& list, int position) {
  return *std::next(list.begin(), position);
}

// Keeps the candidates of the highest score, in candidate order, then draws one of them.
template <typename ScoreOf>
int chooseBestWithTies(const std::list<int>& candidates, ScoreOf scoreOf) {
  // Scores must be 0 or more: starting at -1 lets the first candidate in, so ties is not empty
  // when the modulo below divides by its size.
  int best = -1;
  std::list<int> ties;
  for (int candidate : candidates) {
    const int score = scoreOf(candidate);
    if (score > best) {
      ties.clear();
      ties.push_back(candidate);
      best = score;
    } else if (score == best) {
      ties.push_back(candidate);
    }
  }
  // Scores 2, 5, 5, 1 leave the second and third candidates; a draw of 7 gives 7 % 2 = 1, the
  // third.
  return elementAt(ties, std::rand() % static_cast<int>(ties.size()));
}

int eventsInSlot(int slot, int numEntries, const int* slotOfEvent) {
  int count = 0;
  // Entries of -1, events without a slot yet, match no slot.
  for (int entry = 0; entry < numEntries; entry++)
    if (slotOfEvent[entry] == slot) count++;
  return count;
}

}  // namespace

int chooseRandomElement(const std::list<int>& candidates) {
  return elementAt(candidates, std::rand() % static_cast<int>(candidates.size()));
}

int chooseEventWithMostConflicts(const std::list<int>& candidates, const int* conflictCounts,
                                 const int* eventIds) {
  return chooseBestWithTies(candidates, [&](int c) { return conflictCounts[eventIds[c]]; });
}

int chooseElWithMostFullSlotInit(const std::list<int>& candidates, int slotsPerRoom, int numEntries,
                                 const int* slotOfEvent) {
  // With 45 slots per room, place 97 scores slot 97 % 45 = 7.
  return chooseBestWithTies(
      candidates, [&](int c) { return eventsInSlot(c % slotsPerRoom, numEntries, slotOfEvent); });
}

int chooseElWithMostFullSlotSubEvPl(const std::list<int>& candidates, int slotsPerRoom,
                                    int numEntries, const int* slotOfEvent) {
  return chooseElWithMostFullSlotInit(candidates, slotsPerRoom, numEntries, slotOfEvent);
}

int chooseElWithMostFullSlotXover(const std::list<int>& candidates, const int* placeNumbers,
                                  int slotsPerRoom, int numEntries, const int* slotOfEvent) {
  return chooseBestWithTies(candidates, [&](int c) {
    // The result is the index c, not placeNumbers[c].
    return eventsInSlot(placeNumbers[c] % slotsPerRoom, numEntries, slotOfEvent);
  });
}
