// Builders and checkers shared by the tests.
#ifndef PENDROX_TESTS_TEST_UTIL_H
#define PENDROX_TESTS_TEST_UTIL_H

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "application.h"
#include "ggafunctions.h"
#include "initpopgenerator.h"
#include "readinputandmakematricies.h"
#include "scoringfn.h"

// Defined in a build with AddressSanitizer (g++ or clang).
#if defined(__SANITIZE_ADDRESS__)
#define PENDROX_UNDER_ASAN
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PENDROX_UNDER_ASAN
#endif
#endif

using Rows = std::vector<std::vector<int>>;

// An instance read from text in the file format (header, room sizes, attendance, room features,
// event features), with 45 slots per room. Release with releaseInstance.
Instance instanceFromText(const std::string& text);

// The text of an instance in the file format; attends is students x events, roomFeatures rooms x
// features, eventFeatures events x features.
std::string instanceText(const std::vector<int>& roomSize, const Rows& attends,
                         const Rows& roomFeatures, const Rows& eventFeatures);

// A small instance of numEvents events and numRooms rooms where every event suits every room and
// event e conflicts with e + 1 (one student attends both).
Instance chainInstance(int numEvents, int numRooms);

// A seeded random instance, made with its own generator (rand() is not touched): each student
// attends eventsPerStudent events drawn at random (repeats allowed); room r has feature f when
// r == f % numRooms or a coin says so; an event requires one random feature with probability 1/4;
// every room seats every student.
Instance randomInstance(unsigned seed, int numEvents, int numRooms, int numFeatures,
                        int numStudents, int eventsPerStudent);

// Two rooms and 2 x pairs events: event i < pairs suits room 0 only, event pairs + i room 1 only,
// and event i may share a slot only with pairs + i and pairs + (i + 1) % pairs. Every slot holds
// at most two events, so 45 pairs fit in 45 slots (in two ways) and 46 pairs never do.
Instance ringInstance(int pairs);

// populationSize valid timetables made by the initial construction after srand(seed).
Timetable* populationFor(const Instance& instance, int populationSize, unsigned seed);
void releasePopulation(Timetable* population, int populationSize, int numRooms);

// The instances whose built populations the operators' tests (crossover's rebuild and children,
// mutation, the local search) damage and rebuild: a small random instance of 40 events in three
// rooms (threeRoomsInstance, randomInstance(2, 40, 3, 2, 40, 12)), and the ring of 46 pairs,
// which never fits 45 slots. Each case makes its instance anew.
Instance threeRoomsInstance();
struct OperatorCase {
  const char* name;
  Instance (*makeInstance)();
};
inline const OperatorCase kOperatorCases[] = {
    {"random, three rooms", threeRoomsInstance},
    {"ring of 46 pairs", [] { return ringInstance(46); }},
};

// A built population that owns its instance: size timetables made by populationFor(instance,
// size, 3), released with the instance when it goes out of scope.
struct BuiltPopulation {
  BuiltPopulation(Instance builtFor, int populationSize);
  ~BuiltPopulation();
  BuiltPopulation(const BuiltPopulation&) = delete;
  BuiltPopulation& operator=(const BuiltPopulation&) = delete;

  Instance instance;
  int size;
  Timetable* members;
};

// Damage drawn by generator: emptyDrawnSlots empties every room of count slots, emptyDrawnCells
// count single cells (the room drawn first, then the slot); the events taken out are appended to
// removed in the order they left.
void emptyDrawnSlots(Timetable timetable, int numRooms, std::mt19937& generator, int count,
                     std::vector<int>& removed);
void emptyDrawnCells(Timetable timetable, int numRooms, std::mt19937& generator, int count,
                     std::vector<int>& removed);

// What the operations read of an instance read with 45 slots per room: the rebuild's context
// (its constraints, conflict counts and the slot target 45), and the run's scoring (the ff, slot
// target and cost exponent of parameters, cost5 and cost6 reading the instance's values).
RebuildContext rebuildContextOf(const Instance& instance);
Scoring scoringOf(const Instance& instance, const RunParameters& parameters);
// A scoring by ff over numRooms rooms without an instance, slot target 45 and exponent 2: cost5
// reads totalNumConflict, cost6 eventSize.
Scoring scoringWith(int ff, int numRooms, const int* totalNumConflict, const int* eventSize);

// An instance of numRooms one-seat rooms whose events nobody attends; event e is suited only to
// the rooms listed in roomsOfEvent[e] (a feature of its own selects them).
Instance roomsInstance(int numRooms, const std::vector<std::vector<int>>& roomsOfEvent);

// The whole contents of a file; empty when it cannot be read.
std::string readFile(const std::string& path);

// A new, empty folder in the temporary directory (TMPDIR, else /tmp), named pendrox-test-...,
// removed with everything in it when the object goes, so that no test leaves anything behind.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder's path, ending with '/'.
  const std::string& path() const { return path_; }
  // The path of name below the folder.
  std::string file(const std::string& name) const { return path_ + name; }
  // Writes contents to name below the folder, making the folders it needs; returns its path.
  std::string write(const std::string& name, const std::string& contents) const;

 private:
  std::string path_;
};

// What a command run by the shell printed and how it ended.
struct CommandOutcome {
  std::string output;  // standard output
  std::string errors;  // standard error
  int status;          // the shell's exit status (128 + N for a program ended by signal N)
};
// Runs command with the POSIX shell in folder (the current folder when empty), input on its
// standard input, and waits for it. Standard output and error are each kept in a file of a
// temporary folder of its own and read back; a command that sends them elsewhere itself
// (> /dev/full, >&-) leaves them empty.
CommandOutcome runCommand(const std::string& command, const std::string& input = "",
                          const std::string& folder = "");

// Timetables from and to plain rows (one row per room).
Timetable timetableFromRows(const Rows& rows);
Rows rowsOf(ConstTimetable timetable, int numRooms);
Timetable emptyTimetable(int numRooms, int numSlots);

// A possPlace matrix from rows of 0 and 1, alive as long as the FlagRows, and its rows back.
struct FlagRows {
  std::vector<std::unique_ptr<bool[]>> storage;
  std::vector<bool*> rows;
  int numColumns = 0;
};
FlagRows flagRows(const Rows& values);
Rows rowsOfFlags(const FlagRows& flags);

// A copy of events in an array made with new[], for the operations that take over their list.
int* listOf(const std::vector<int>& events);

// Describes the first broken rule of a complete timetable (every event exactly once, in a room
// that suits it, no conflicting pair in a slot, no empty slot, rows of equal length); empty when
// the timetable is valid.
std::string timetableViolation(ConstTimetable timetable, const Instance& instance);

// Describes the first cell that holds an event in before and another event, or none, in
// timetable (its first before.size() rows and before's columns); empty when every event of before
// stayed in its cell, as a rebuild must leave them.
std::string movedEvent(const Rows& before, ConstTimetable timetable);

// Describes the first possible-place count that does not match its row of possPlace: an open
// count must equal the number of open places in the row, and a count of -1 (placed) needs a
// closed row. Empty when every count matches.
std::string countViolation(bool** possPlace, const int* numPossPlace, int numRows, int numColumns);

// The number of rand() calls after srand(seed) that lead to nextValue as the following draw, or
// -1 when it is not reached within limit draws. Used to count the draws an operation made.
int drawsMadeSince(unsigned seed, int nextValue, int limit = 10000000);

// Expects statement to end the process with status 1 after writing a message matching regex to
// standard output (sent to standard error inside the death test, where gtest reads it).
#define EXPECT_STOPS_WITH(statement, regex) \
  EXPECT_EXIT(                              \
      {                                     \
        std::cout.rdbuf(std::cerr.rdbuf()); \
        statement;                          \
      },                                    \
      ::testing::ExitedWithCode(1), regex)

// Captures what a callable writes to std::cout.
template <typename Action>
std::string capturedOutput(Action action);

// Calls release when the scope ends, also when a failed ASSERT_ returns early, so that a failing
// test leaks nothing and the sanitizer run reports only the failure:
//   const ReleaseAtExit released([&] { releaseInstance(instance); });
template <typename Release>
class ReleaseAtExit {
 public:
  explicit ReleaseAtExit(Release release) : release_(release) {}
  ~ReleaseAtExit() { release_(); }
  ReleaseAtExit(const ReleaseAtExit&) = delete;
  ReleaseAtExit& operator=(const ReleaseAtExit&) = delete;

 private:
  Release release_;
};

// Small seeded random instances (randomInstance) for the model tests of the level bookkeeping:
// with few rooms and many attendances per student, counts fall to 0 and leftover events appear.
// The crossover's tests take a member of an initial population and empty every cell
// [room][slot] with (room + slot) % stride == 0; the events come from many slots, so some
// conflict and the crowded cases strand events.
struct RandomCase {
  const char* name;
  unsigned seed;
  int numEvents;
  int numRooms;
  int numFeatures;
  int numStudents;
  int eventsPerStudent;
  int stride;
};
inline const RandomCase kRandomCases[] = {
    {"one room, dense", 1, 60, 1, 0, 30, 6, 3},
    {"two rooms, features", 2, 70, 2, 3, 40, 5, 4},
    {"three rooms, sparse", 3, 50, 3, 2, 20, 3, 2},
    {"four rooms, dense", 4, 80, 4, 4, 60, 8, 3},
    {"five rooms, few events", 5, 12, 5, 3, 10, 4, 2},
    {"three rooms, crowded", 6, 150, 3, 0, 120, 8, 2},
    {"four rooms, crowded", 7, 200, 4, 2, 150, 10, 2},
    {"four rooms, nearly all conflicting", 8, 60, 4, 0, 100, 20, 2},
};
Instance randomInstanceOf(const RandomCase& c);

#include "test_util_inl.h"

#endif  // PENDROX_TESTS_TEST_UTIL_H
