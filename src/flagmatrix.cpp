/*
 * Allocates a bool matrix row by row and frees the rows before the array that holds their
 * addresses.
 */
#include "flagmatrix.h"

#include <new>

#include "failure.h"

bool** makeFlagMatrix(int numRows, int numColumns, const char* what) {
  bool** matrix = new (std::nothrow) bool*[numRows];
  if (matrix == nullptr) exitOutOfMemory(what);
  for (int row = 0; row < numRows; row++) {
    matrix[row] = new (std::nothrow) bool[numColumns];
    if (matrix[row] == nullptr) exitOutOfMemory(what);
  }
  return matrix;
}

// numRows must be the count the matrix was made with.
void freeFlagMatrix(bool** matrix, int numRows) {
  if (matrix == nullptr) return;
  for (int row = 0; row < numRows; row++) delete[] matrix[row];
  delete[] matrix;
}
