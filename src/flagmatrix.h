// Flag matrices: an array of row pointers whose rows of one-byte bools are allocated one by one
// with new[]. The caller owns a matrix it makes and releases it with freeFlagMatrix.
#ifndef PENDROX_FLAGMATRIX_H
#define PENDROX_FLAGMATRIX_H

// A flag matrix with uninitialised cells, each allocation tested; what names it in the
// out-of-memory message.
bool** makeFlagMatrix(int numRows, int numColumns, const char* what);
// Releases the rows, then the row array; a null matrix is passed over.
void freeFlagMatrix(bool** matrix, int numRows);

#endif  // PENDROX_FLAGMATRIX_H
