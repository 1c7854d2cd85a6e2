// Parent selection by probabilistic tournaments of two on the scores (higher is better).
#ifndef PENDROX_SELECTIONFUNCTIONS_H
#define PENDROX_SELECTIONFUNCTIONS_H

// Requires: populationSize >= 2. Draws i, j (redrawn until it differs from i), then u; the better
// contestant wins when probability > u, and j counts as better on equal scores.
int tournamentSelectFirstParent(const double* scores, int populationSize, double probability);
// Runs whole tournaments until the winner differs from firstParent.
int tournamentSelectSecondParent(const double* scores, int populationSize, double probability,
                                 int firstParent);

#endif  // PENDROX_SELECTIONFUNCTIONS_H
