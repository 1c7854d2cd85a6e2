/*
 * Reads a problem instance from a stream and derives the matrices that describe which events fit
 * which rooms and which events exclude each other. readInstance drives it: it reads four header
 * counts, checks them for range, against the length of the input and against the machine's memory,
 * then reads four sections in file order and computes the rest from them. Input that fails a check
 * or a read ends the program with a message, so callers get only complete results. The arrays
 * belong to the Instance until releaseInstance frees them.
 */
#include "readinputandmakematricies.h"

#include <climits>
#include <new>
#include <string>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "failure.h"
#include "flagmatrix.h"

namespace {

// Returns only after a successful read. End of input, a non-number and a number too large for int
// all fail the extraction and take the same exit.
int readValue(std::istream& in, const char* fileName, const char* section) {
  int value;
  if (!(in >> value)) {
    exitWithMessage(std::string("Error in instance file '") + fileName + "': the " + section +
                    " section ends early or holds a value that is not an integer");
  }
  return value;
}

// Values are taken row by row, and only a 1 sets a flag; another integer, such as 2, counts as
// false and is not reported.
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

// Adds up one column of attends per event, so the size is the number of students attending it, and
// 0 when there are none.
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

// A room suits an event when it has each feature the event requires and at least as many seats as
// the event has students. An event of 30 students fits a room of size 30 but not one of 29.
bool** makeEventRoomMatrix(bool** eventFeatures, bool** roomFeatures, const int* eventSize,
                           const int* roomSize, int numEvents, int numRooms, int numFeatures) {
  bool** eventRoom = makeFlagMatrix(numEvents, numRooms, "eventRoom");
  for (int event = 0; event < numEvents; event++) {
    for (int room = 0; room < numRooms; room++) {
      int feature = 0;
      // Stops at the first feature the event requires and the room lacks, so reaching numFeatures
      // means that nothing is missing. With no features at all, each room passes here.
      while (feature < numFeatures &&
             (!eventFeatures[event][feature] || roomFeatures[room][feature]))
        feature++;
      eventRoom[event][room] = feature == numFeatures;
    }
  }
  // This pass only clears flags, so a room rejected for its features stays rejected whatever its
  // size.
  for (int event = 0; event < numEvents; event++)
    for (int room = 0; room < numRooms; room++)
      if (eventSize[event] > roomSize[room]) eventRoom[event][room] = false;
  return eventRoom;
}

// Tells whether exactly one room suits the event. Counting stops at the second suitable room,
// since more cannot change the answer, and an event with no room ends the program.
bool tight(bool** eventRoom, int event, int numRooms) {
  int suitable = 0;
  for (int room = 0; room < numRooms && suitable <= 1; room++)
    if (eventRoom[event][room]) suitable++;
  if (suitable == 0) {
    exitEventWithoutRoom(event);
  }
  return suitable == 1;
}

// Gives the first suitable room, or numRooms when there is none. The conflict matrix calls it only
// after tight has returned true for both events, so there the result is the one room possible.
int tightRoom(bool** eventRoom, int event, int numRooms) {
  int room = 0;
  while (room < numRooms && !eventRoom[event][room]) room++;
  return room;
}

// Two events conflict when a student attends both, or when both fit only the same single room. The
// matrix is symmetric, and eventRoom must be complete before this runs.
bool** makeEventConflictMatrix(int numEvents, int numStudents, int numRooms, bool** attends,
                               bool** eventRoom) {
  bool** eventConflict = makeFlagMatrix(numEvents, numEvents, "eventConflict");
  for (int j = 0; j < numEvents; j++)
    for (int k = 0; k < numEvents; k++) eventConflict[j][k] = false;

  // The case j == k is not skipped, so an event with at least one student conflicts with itself;
  // makeTotalNumConflict allows for that diagonal entry.
  for (int j = 0; j < numEvents; j++) {
    for (int k = 0; k < numEvents; k++) {
      int student = 0;
      while (student < numStudents && !(attends[student][j] && attends[student][k])) student++;
      if (student < numStudents) eventConflict[j][k] = true;
    }
  }

  // Two events tied to the same single room can never share a slot, so recording them as a
  // conflict rules that out early. Each pair is visited once, hence the two assignments.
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
    // The subtraction takes out the event's conflict with itself: an attended event that also
    // conflicts with three others counts 4 and stores 3.
    totalNumConflict[event] = count - 1;
  }
  return totalNumConflict;
}

// Spreads each room's flag over its numSlots consecutive places. Place numbers run room by room,
// so dividing by numSlots gives the room: with 10 slots, place 23 is slot 3 of room 2.
bool** makeEventPlaceMatrix(int numEvents, int numSlots, int numRooms, bool** eventRoom) {
  const int numPlaces = numSlots * numRooms;
  bool** eventPlace = makeFlagMatrix(numEvents, numPlaces, "eventPlace");
  for (int event = 0; event < numEvents; event++)
    for (int place = 0; place < numPlaces; place++)
      eventPlace[event][place] = eventRoom[event][place / numSlots];
  return eventPlace;
}

// Each matrix is freed with the row count it was made with, so the counts must be unchanged since
// reading. totalNumConflict and eventPlace are left to releaseInstance.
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
  // The last test keeps rooms x slots within int, which the place numbers rely on; it divides by
  // numSlots, so that must not be zero. No features or no students is accepted.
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

// The position of the stream's end, or -1 where the stream cannot seek; the stream is left where
// it was.
std::streamoff endOfStream(std::istream& in) {
  const std::streampos here = in.tellg();
  if (here == std::streampos(-1)) return -1;
  in.seekg(0, std::ios::end);
  const std::streampos end = in.tellg();
  // A failed seek or tell leaves the stream in an error state in which the seek back would do
  // nothing, so the state is cleared first.
  in.clear();
  in.seekg(here);
  return end == std::streampos(-1) ? -1 : static_cast<std::streamoff>(end);
}

// The bytes after the header, or -1 when they are not known. A header that ends the stream leaves
// none.
std::streamoff bytesAfterHeader(std::istream& in, std::streamoff end) {
  if (end < 0) return -1;
  // Tested before tellg, which reports -1 once the end has been hit; a header that ends the file
  // would otherwise pass as an unknown length and skip the check.
  if (in.eof()) return 0;
  const std::streampos here = in.tellg();
  return here == std::streampos(-1) ? -1 : end - static_cast<std::streamoff>(here);
}

// Every value after the header takes a separator and at least one character, so bytes hold at
// most bytes / 2 values. The sections are checked in file order; the first that cannot fit in
// what the earlier ones leave is named, with the number of its values that the file could hold.
void checkFileHoldsValues(const Instance& instance, std::streamoff bytes, const char* fileName) {
  if (bytes < 0) return;
  // Widened so that the products below cannot overflow. The counts must already be known not to be
  // negative, because a negative one would turn into a huge value here.
  const unsigned long long events = instance.numEvents, rooms = instance.numRooms;
  const unsigned long long features = instance.numFeatures, students = instance.numStudents;
  const struct {
    const char* name;
    unsigned long long values;
  } sections[] = {{"room size", rooms},
                  {"attendance", students * events},
                  {"room feature", rooms * features},
                  {"event feature", events * features}};
  // With 3 events, 2 rooms, 1 feature and 2 students the sections need 2, 6, 2 and 3 values. From
  // 20 bytes room starts at 10 and falls to 8, 2 and 0, so the event feature section is the one
  // reported.
  unsigned long long room = static_cast<unsigned long long>(bytes) / 2;
  for (const auto& section : sections) {
    if (section.values > room) {
      exitWithMessage(std::string("Error in instance file '") + fileName +
                      "': the header asks for " + std::to_string(section.values) + " " +
                      section.name + " values, but the file holds at most " + std::to_string(room));
    }
    // Cannot wrap below zero, as a larger section has already ended the program.
    room -= section.values;
  }
}

// Compares with the remaining headroom before adding, so a sum that would overflow sticks at the
// maximum and still reads as too large.
unsigned long long addSaturated(unsigned long long total, unsigned long long bytes) {
  return bytes > ULLONG_MAX - total ? ULLONG_MAX : total + bytes;
}

// Counts one pointer per row plus one byte per flag: 2 rows of 3 columns with 8-byte pointers come
// to 16 + 6 = 22.
unsigned long long flagMatrixBytes(unsigned long long rows, unsigned long long columns) {
  return addSaturated(rows * sizeof(bool*), rows * columns);
}

void checkMemory(const Instance& instance, int numSlots) {
  const unsigned long long needed = matrixBytes(
      instance.numEvents, instance.numRooms, instance.numFeatures, instance.numStudents, numSlots);
  const unsigned long long memory = memoryForMatrices();
  if (needed <= memory) return;
  const unsigned long long mebibyte = 1 << 20;
  // The need is rounded up and the memory down, so the message never shows two equal figures: one
  // byte over 100 MiB is reported as 101 against 100.
  const unsigned long long neededMebibytes = needed / mebibyte + (needed % mebibyte != 0);
  exitWithMessage("Error - the instance needs " + std::to_string(neededMebibytes) +
                  " MiB of matrices, but this machine has " + std::to_string(memory / mebibyte) +
                  " MiB of memory");
}

}  // namespace

// Sums the matrices that are held at the same time, without allocating anything. A matrix added to
// the instance needs its own entry here, or the memory check will underestimate.
unsigned long long matrixBytes(int numEvents, int numRooms, int numFeatures, int numStudents,
                               int numSlots) {
  const unsigned long long events = numEvents, rooms = numRooms, features = numFeatures;
  const unsigned long long students = numStudents, places = rooms * numSlots;
  const unsigned long long parts[] = {
      rooms * sizeof(int),                // roomSize
      flagMatrixBytes(students, events),  // attends
      flagMatrixBytes(rooms, features),   // roomFeatures
      flagMatrixBytes(events, features),  // eventFeatures
      events * sizeof(int),               // eventSize
      flagMatrixBytes(events, rooms),     // eventRoom
      flagMatrixBytes(events, events),    // eventConflict
      events * sizeof(int),               // totalNumConflict
      flagMatrixBytes(events, places),    // eventPlace
  };
  unsigned long long total = 0;
  for (unsigned long long part : parts) total = addSaturated(total, part);
  return total;
}

unsigned long long memoryForMatrices() {
#if defined(PENDROX_MEMORY_BUDGET_MIB)
  // The build-time budget is in MiB, and the shift by 20 turns it into bytes.
  return static_cast<unsigned long long>(PENDROX_MEMORY_BUDGET_MIB) << 20;
#elif defined(_WIN32)
  MEMORYSTATUSEX status;
  // Windows requires the structure's size to be filled in before the call.
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return ULLONG_MAX;
  return status.ullTotalPhys;
#else
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  // An unknown memory size becomes the maximum, which makes the check pass instead of refusing the
  // instance.
  if (pages <= 0 || pageSize <= 0) return ULLONG_MAX;
  // Both factors are widened first, because the product can exceed a 32-bit long.
  return static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize);
#endif
}

Instance readInstance(std::istream& in, const char* fileName, int numSlots) {
  // Measured before the header is read, since reading may hit the end of the input and the
  // position could then no longer be asked for.
  const std::streamoff end = endOfStream(in);
  Instance instance{};
  instance.numEvents = readValue(in, fileName, "header");
  instance.numRooms = readValue(in, fileName, "header");
  instance.numFeatures = readValue(in, fileName, "header");
  instance.numStudents = readValue(in, fileName, "header");
  // The range check comes first because the next two convert the counts to unsigned and multiply
  // them. All three precede the first allocation, so a wrong header is reported before memory is
  // claimed.
  checkDimensions(instance, numSlots, fileName);
  checkFileHoldsValues(instance, bytesAfterHeader(in, end), fileName);
  checkMemory(instance, numSlots);
  const int numEvents = instance.numEvents;
  const int numRooms = instance.numRooms;
  const int numFeatures = instance.numFeatures;
  const int numStudents = instance.numStudents;
  instance.numPlaces = numRooms * numSlots;

  // These four calls consume the stream in the order of the file's sections and cannot be
  // rearranged.
  instance.roomSize = makeRoomSizeMatrix(in, numRooms, fileName);
  instance.attends = makeAttendsMatrix(in, numStudents, numEvents, fileName);
  instance.roomFeatures = makeRoomFeaturesMatrix(in, numRooms, numFeatures, fileName);
  instance.eventFeatures = makeEventFeaturesMatrix(in, numEvents, numFeatures, fileName);
  // From here on nothing is read. Each step needs earlier ones: sizes for the room matrix, rooms
  // for the conflicts, conflicts for their totals.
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
  // The reset comes last because the counts are needed for freeing; it leaves no pointer to
  // released memory behind.
  instance = Instance{};
}
