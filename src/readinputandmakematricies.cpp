#include "readinputandmakematricies.h"

#include <climits>
#include <cstdlib>
#include <iostream>
#include <new>
#include <stdexcept>

void exitWithMessage(const std::string& message) {
  std::cout << message << '\n' << std::flush;
#ifdef PENDROX_FAILURE_THROWS
  // Only the reader's fuzz target defines this: it reads many instances in one process, and a
  // rejected instance must end that instance, not the process.
  throw std::runtime_error(message);
#else
  std::exit(1);
#endif
}

void exitOutOfMemory(const char* what) {
  exitWithMessage(std::string("Sorry, not enough memory to form ") + what);
}

namespace {

int readValue(std::istream& in, const char* fileName, const char* section) {
  int value;
  if (!(in >> value)) {
    exitWithMessage(std::string("Error in instance file '") + fileName + "': the " + section +
                    " section ends early or holds a value that is not an integer");
  }
  return value;
}

bool** readFlagMatrix(std::istream& in, int numRows, int numColumns, const char* fileName,
                      const char* section, const char* matrixName) {
  bool** matrix = makeFlagMatrix(numRows, numColumns, matrixName);
  for (int row = 0; row < numRows; row++)
    for (int column = 0; column < numColumns; column++)
      matrix[row][column] = readValue(in, fileName, section) == 1;
  return matrix;
}

}  // namespace

int* makeRoomSizeMatrix(std::istream& in, int numRooms, const char* fileName) {
  int* roomSize = new (std::nothrow) int[numRooms];
  if (roomSize == nullptr) exitOutOfMemory("roomSize");
  for (int room = 0; room < numRooms; room++) roomSize[room] = readValue(in, fileName, "room size");
  return roomSize;
}

bool** makeAttendsMatrix(std::istream& in, int numStudents, int numEvents, const char* fileName) {
  return readFlagMatrix(in, numStudents, numEvents, fileName, "attendance", "attends");
}

bool** makeRoomFeaturesMatrix(std::istream& in, int numRooms, int numFeatures,
                              const char* fileName) {
  return readFlagMatrix(in, numRooms, numFeatures, fileName, "room feature", "roomFeatures");
}

bool** makeEventFeaturesMatrix(std::istream& in, int numEvents, int numFeatures,
                               const char* fileName) {
  return readFlagMatrix(in, numEvents, numFeatures, fileName, "event feature", "eventFeatures");
}

int* makeEventSizeMatrix(bool** attends, int numEvents, int numStudents) {
  int* eventSize = new (std::nothrow) int[numEvents];
  if (eventSize == nullptr) exitOutOfMemory("eventSize");
  for (int event = 0; event < numEvents; event++) {
    int count = 0;
    for (int student = 0; student < numStudents; student++)
      if (attends[student][event]) count++;
    eventSize[event] = count;
  }
  return eventSize;
}

bool** makeEventRoomMatrix(bool** eventFeatures, bool** roomFeatures, const int* eventSize,
                           const int* roomSize, int numEvents, int numRooms, int numFeatures) {
  bool** eventRoom = makeFlagMatrix(numEvents, numRooms, "eventRoom");
  for (int event = 0; event < numEvents; event++) {
    for (int room = 0; room < numRooms; room++) {
      int feature = 0;
      while (feature < numFeatures &&
             (!eventFeatures[event][feature] || roomFeatures[room][feature]))
        feature++;
      eventRoom[event][room] = feature == numFeatures;
    }
  }
  for (int event = 0; event < numEvents; event++)
    for (int room = 0; room < numRooms; room++)
      if (eventSize[event] > roomSize[room]) eventRoom[event][room] = false;
  return eventRoom;
}

bool tight(bool** eventRoom, int event, int numRooms) {
  int suitable = 0;
  for (int room = 0; room < numRooms && suitable <= 1; room++)
    if (eventRoom[event][room]) suitable++;
  if (suitable == 0) {
    exitWithMessage("Error - event " + std::to_string(event) +
                    " has no suitable room: no room has all its features and enough seats");
  }
  return suitable == 1;
}

int tightRoom(bool** eventRoom, int event, int numRooms) {
  int room = 0;
  while (room < numRooms && !eventRoom[event][room]) room++;
  return room;
}

bool** makeEventConflictMatrix(int numEvents, int numStudents, int numRooms, bool** attends,
                               bool** eventRoom) {
  bool** eventConflict = makeFlagMatrix(numEvents, numEvents, "eventConflict");
  for (int j = 0; j < numEvents; j++)
    for (int k = 0; k < numEvents; k++) eventConflict[j][k] = false;

  for (int j = 0; j < numEvents; j++) {
    for (int k = 0; k < numEvents; k++) {
      int student = 0;
      while (student < numStudents && !(attends[student][j] && attends[student][k])) student++;
      if (student < numStudents) eventConflict[j][k] = true;
    }
  }

  for (int j = 0; j < numEvents - 1; j++) {
    if (!tight(eventRoom, j, numRooms)) continue;
    for (int k = j + 1; k < numEvents; k++) {
      if (tight(eventRoom, k, numRooms) &&
          tightRoom(eventRoom, j, numRooms) == tightRoom(eventRoom, k, numRooms)) {
        eventConflict[j][k] = true;
        eventConflict[k][j] = true;
      }
    }
  }
  // The loop above never tests the last event unless an earlier one is tight; an event without
  // a room would make every later construction step open slots for it without end.
  if (numEvents > 0) tight(eventRoom, numEvents - 1, numRooms);
  return eventConflict;
}

int* makeTotalNumConflict(int numEvents, bool** eventConflict) {
  int* totalNumConflict = new (std::nothrow) int[numEvents];
  if (totalNumConflict == nullptr) exitOutOfMemory("totalNumConflict");
  for (int event = 0; event < numEvents; event++) {
    int count = 0;
    for (int other = 0; other < numEvents; other++)
      if (eventConflict[event][other]) count++;
    totalNumConflict[event] = count - 1;
  }
  return totalNumConflict;
}

bool** makeEventPlaceMatrix(int numEvents, int numSlots, int numRooms, bool** eventRoom) {
  const int numPlaces = numSlots * numRooms;
  bool** eventPlace = makeFlagMatrix(numEvents, numPlaces, "eventPlace");
  for (int event = 0; event < numEvents; event++)
    for (int place = 0; place < numPlaces; place++)
      eventPlace[event][place] = eventRoom[event][place / numSlots];
  return eventPlace;
}

bool** makeFlagMatrix(int numRows, int numColumns, const char* what) {
  bool** matrix = new (std::nothrow) bool*[numRows];
  if (matrix == nullptr) exitOutOfMemory(what);
  for (int row = 0; row < numRows; row++) {
    matrix[row] = new (std::nothrow) bool[numColumns];
    if (matrix[row] == nullptr) exitOutOfMemory(what);
  }
  return matrix;
}

void freeFlagMatrix(bool** matrix, int numRows) {
  if (matrix == nullptr) return;
  for (int row = 0; row < numRows; row++) delete[] matrix[row];
  delete[] matrix;
}

void freeUpHeap(int* roomSize, int* eventSize, bool** attends, bool** roomFeatures,
                bool** eventFeatures, bool** eventRoom, bool** eventConflict, int numStudents,
                int numRooms, int numEvents) {
  freeFlagMatrix(attends, numStudents);
  freeFlagMatrix(roomFeatures, numRooms);
  freeFlagMatrix(eventFeatures, numEvents);
  freeFlagMatrix(eventRoom, numEvents);
  freeFlagMatrix(eventConflict, numEvents);
  delete[] roomSize;
  delete[] eventSize;
}

namespace {

void checkDimensions(const Instance& instance, int numSlots, const char* fileName) {
  const bool valid = instance.numEvents > 0 && instance.numRooms > 0 && instance.numFeatures >= 0 &&
                     instance.numStudents >= 0 && instance.numRooms <= INT_MAX / numSlots;
  if (valid) return;
  exitWithMessage(std::string("Error in instance file '") + fileName + "': the header gives " +
                  std::to_string(instance.numEvents) + " events, " +
                  std::to_string(instance.numRooms) + " rooms, " +
                  std::to_string(instance.numFeatures) + " features and " +
                  std::to_string(instance.numStudents) +
                  " students; an instance needs at least one event and one room, no negative "
                  "count, and no more rooms than places can be numbered for");
}

}  // namespace

Instance readInstance(std::istream& in, const char* fileName, int numSlots) {
  Instance instance{};
  instance.numEvents = readValue(in, fileName, "header");
  instance.numRooms = readValue(in, fileName, "header");
  instance.numFeatures = readValue(in, fileName, "header");
  instance.numStudents = readValue(in, fileName, "header");
  checkDimensions(instance, numSlots, fileName);
  const int numEvents = instance.numEvents;
  const int numRooms = instance.numRooms;
  const int numFeatures = instance.numFeatures;
  const int numStudents = instance.numStudents;
  instance.numPlaces = numRooms * numSlots;

  instance.roomSize = makeRoomSizeMatrix(in, numRooms, fileName);
  instance.attends = makeAttendsMatrix(in, numStudents, numEvents, fileName);
  instance.roomFeatures = makeRoomFeaturesMatrix(in, numRooms, numFeatures, fileName);
  instance.eventFeatures = makeEventFeaturesMatrix(in, numEvents, numFeatures, fileName);
  instance.eventSize = makeEventSizeMatrix(instance.attends, numEvents, numStudents);
  instance.eventRoom =
      makeEventRoomMatrix(instance.eventFeatures, instance.roomFeatures, instance.eventSize,
                          instance.roomSize, numEvents, numRooms, numFeatures);
  instance.eventConflict = makeEventConflictMatrix(numEvents, numStudents, numRooms,
                                                   instance.attends, instance.eventRoom);
  instance.totalNumConflict = makeTotalNumConflict(numEvents, instance.eventConflict);
  instance.eventPlace = makeEventPlaceMatrix(numEvents, numSlots, numRooms, instance.eventRoom);
  return instance;
}

void releaseInstance(Instance& instance) {
  freeUpHeap(instance.roomSize, instance.eventSize, instance.attends, instance.roomFeatures,
             instance.eventFeatures, instance.eventRoom, instance.eventConflict,
             instance.numStudents, instance.numRooms, instance.numEvents);
  freeFlagMatrix(instance.eventPlace, instance.numEvents);
  delete[] instance.totalNumConflict;
  instance = Instance{};
}
