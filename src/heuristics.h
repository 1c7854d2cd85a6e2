// The choice rules: each picks one element of a non-empty candidate list (event or place indices
// in the caller's order) and draws exactly one number from rand(), after scoring the candidates.
// The best-with-ties rules keep the candidates of the highest score, in list order, and pick
// among them uniformly; the list itself is left unchanged.
#ifndef PENDROX_HEURISTICS_H
#define PENDROX_HEURISTICS_H

#include <list>

int chooseRandomElement(const std::list<int>& candidates);

// Score of c: conflictCounts[eventIds[c]].
int chooseEventWithMostConflicts(const std::list<int>& candidates, const int* conflictCounts,
                                 const int* eventIds);

// Score of c: the number of the first numEntries entries of slotOfEvent equal to the slot of
// place c, that is c % slotsPerRoom (Init, SubEvPl) or placeNumbers[c] % slotsPerRoom (Xover).
int chooseElWithMostFullSlotInit(const std::list<int>& candidates, int slotsPerRoom, int numEntries,
                                 const int* slotOfEvent);
int chooseElWithMostFullSlotSubEvPl(const std::list<int>& candidates, int slotsPerRoom,
                                    int numEntries, const int* slotOfEvent);
int chooseElWithMostFullSlotXover(const std::list<int>& candidates, const int* placeNumbers,
                                  int slotsPerRoom, int numEntries, const int* slotOfEvent);

#endif  // PENDROX_HEURISTICS_H
