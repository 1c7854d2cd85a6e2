/*
 * Both selections run the same tournament on the shared rand sequence, so their order of calls
 * decides which draws each one gets.
 */
#include "selectionfunctions.h"

#include <cstdlib>

#include "failure.h"

namespace {

int runTournament(const double* scores, int populationSize, double probability) {
  if (populationSize < 2) exitWithMessage("Error - a tournament needs at least two members");
  const int i = std::rand() % populationSize;
  int j = std::rand() % populationSize;
  while (j == i) j = std::rand() % populationSize;
  // u is a multiple of 1/1024 below 1. A probability of 0.9 exceeds it for residues 0 to 921, so
  // the better contestant wins 922 of 1024 cases.
  const double u = (std::rand() % 1024) / 1024.0;
  const int better = scores[i] > scores[j] ? i : j;
  const int worse = better == i ? j : i;
  return probability > u ? better : worse;
}

}  // namespace

int tournamentSelectFirstParent(const double* scores, int populationSize, double probability) {
  return runTournament(scores, populationSize, probability);
}

int tournamentSelectSecondParent(const double* scores, int populationSize, double probability,
                                 int firstParent) {
  int winner = runTournament(scores, populationSize, probability);
  while (winner == firstParent) winner = runTournament(scores, populationSize, probability);
  return winner;
}
