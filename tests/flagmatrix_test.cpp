/*
 * Writes a flag matrix in full before reading it back, and releases both a filled matrix and a
 * null one.
 */
#include "flagmatrix.h"

#include <gtest/gtest.h>

TEST(FlagMatrix, EveryRowIsAnArrayOfItsOwn) {
  bool** matrix = makeFlagMatrix(3, 4, "a test matrix");
  for (int row = 0; row < 3; row++)
    for (int column = 0; column < 4; column++) matrix[row][column] = (row + column) % 2 == 0;
  // Neighbouring rows hold opposite values, so two of them sharing memory would fail here.
  for (int row = 0; row < 3; row++)
    for (int column = 0; column < 4; column++)
      EXPECT_EQ(matrix[row][column], (row + column) % 2 == 0) << row << ", " << column;
  freeFlagMatrix(matrix, 3);
}

TEST(FlagMatrix, ANullMatrixIsPassedOver) { freeFlagMatrix(nullptr, 5); }
