// Reading the instance file and deriving the constraint matrices.
//
// A two-dimensional matrix is an array of row pointers whose rows are allocated one by one with
// new[]; flags are one-byte bools holding 0 or 1. Every builder returns a newly allocated matrix
// that the caller owns and releases row by row, then the row array. A place number p stands for
// room p / slots and slot p % slots, all places of room 0 first.
#ifndef PENDROX_READINPUTANDMAKEMATRICIES_H
#define PENDROX_READINPUTANDMAKEMATRICIES_H

#include <istream>

// The instance dimensions and its nine matrices.
struct Instance {
  int numEvents;
  int numRooms;
  int numFeatures;
  int numStudents;
  int numPlaces;
  int* roomSize;
  bool** attends;
  bool** roomFeatures;
  bool** eventFeatures;
  int* eventSize;
  bool** eventRoom;
  bool** eventConflict;
  int* totalNumConflict;
  bool** eventPlace;
};

// Reads the header (at least one event and one room, no negative dimension) and runs the nine
// builders in order, with numSlots slots per room. Before anything is allocated, the header is
// held against the stream's length (where the stream can seek: a value takes at least two
// bytes, itself and a separator) and its matrices against memoryForMatrices. Any failure ends
// the program with a message naming fileName. releaseInstance releases all nine matrices.
Instance readInstance(std::istream& in, const char* fileName, int numSlots);
void releaseInstance(Instance& instance);

// The bytes that readInstance allocates for the nine matrices of an instance of these
// dimensions, row arrays included (without the allocator's own overhead); ULLONG_MAX when the
// sum does not fit.
unsigned long long matrixBytes(int numEvents, int numRooms, int numFeatures, int numStudents,
                               int numSlots);
// The bytes that the matrices may take: the machine's physical memory, or the fixed budget of
// PENDROX_MEMORY_BUDGET_MIB mebibytes where the build defines it.
unsigned long long memoryForMatrices();

// Readers of the instance file. Each reads its own section from the stream, left where the
// previous reader stopped; a section that ends early or holds a value that is not an integer
// ends the program with a message naming fileName and the section.
int* makeRoomSizeMatrix(std::istream& in, int numRooms, const char* fileName);
bool** makeAttendsMatrix(std::istream& in, int numStudents, int numEvents, const char* fileName);
bool** makeRoomFeaturesMatrix(std::istream& in, int numRooms, int numFeatures,
                              const char* fileName);
bool** makeEventFeaturesMatrix(std::istream& in, int numEvents, int numFeatures,
                               const char* fileName);

// Input matrices computed from what was read.
int* makeEventSizeMatrix(bool** attends, int numEvents, int numStudents);
bool** makeEventRoomMatrix(bool** eventFeatures, bool** roomFeatures, const int* eventSize,
                           const int* roomSize, int numEvents, int numRooms, int numFeatures);

// Derived constraint matrices. An event without any suitable room ends the program when tight
// is evaluated for it; makeEventConflictMatrix evaluates it for every event.
bool** makeEventConflictMatrix(int numEvents, int numStudents, int numRooms, bool** attends,
                               bool** eventRoom);
bool tight(bool** eventRoom, int event, int numRooms);
int tightRoom(bool** eventRoom, int event, int numRooms);
int* makeTotalNumConflict(int numEvents, bool** eventConflict);
bool** makeEventPlaceMatrix(int numEvents, int numSlots, int numRooms, bool** eventRoom);

// Releasing: freeUpHeap releases seven of the nine matrices; eventPlace and totalNumConflict are
// released by their owner. Null rows and arrays are passed over.
void freeUpHeap(int* roomSize, int* eventSize, bool** attends, bool** roomFeatures,
                bool** eventFeatures, bool** eventRoom, bool** eventConflict, int numStudents,
                int numRooms, int numEvents);

#endif  // PENDROX_READINPUTANDMAKEMATRICIES_H
