/*
 * Builds small problem instances, timetables and scratch files for tests, and checks what the
 * operations under test leave behind. The instance makers fill 0/1 matrices, turn them into text
 * with instanceText and parse that text through readInstance, so a test's instance takes the same
 * path as one in a file. Populations are then built from an instance and must be released with its
 * room count. The checkers return the first broken rule as text and an empty string when all
 * holds, so a failing test can print the reason. Throughout, -1 marks an empty timetable cell.
 */
#include "test_util.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "initpopgenerator.h"

Instance instanceFromText(const std::string& text) {
  std::istringstream in(text);
  return readInstance(in, "test.ttp", 45);
}

namespace {

void appendRows(std::ostringstream& out, const Rows& rows) {
  for (const auto& row : rows) {
    for (int value : row) out << value << ' ';
    out << '\n';
  }
}

}  // namespace

std::string instanceText(const std::vector<int>& roomSize, const Rows& attends,
                         const Rows& roomFeatures, const Rows& eventFeatures) {
  std::ostringstream out;
  // The column count comes from the first room, so every room and event row must have that length.
  // Without rooms the header says 0 features.
  const int numFeatures = roomFeatures.empty() ? 0 : static_cast<int>(roomFeatures[0].size());
  out << eventFeatures.size() << ' ' << roomSize.size() << ' ' << numFeatures << ' '
      << attends.size() << '\n';
  for (int size : roomSize) out << size << '\n';
  appendRows(out, attends);
  appendRows(out, roomFeatures);
  appendRows(out, eventFeatures);
  return out.str();
}

Instance chainInstance(int numEvents, int numRooms) {
  std::vector<int> roomSize(numRooms, 10);
  Rows attends;
  // Student e links events e and e + 1 alone: 4 events give 3 students with rows 1100, 0110 and
  // 0011. A single event gives no student.
  for (int e = 0; e + 1 < numEvents; e++) {
    std::vector<int> student(numEvents, 0);
    student[e] = 1;
    student[e + 1] = 1;
    attends.push_back(student);
  }
  // The one feature is neither offered nor required, so it rules out no room.
  Rows roomFeatures(numRooms, std::vector<int>{0});
  Rows eventFeatures(numEvents, std::vector<int>{0});
  return instanceFromText(instanceText(roomSize, attends, roomFeatures, eventFeatures));
}

Instance randomInstance(unsigned seed, int numEvents, int numRooms, int numFeatures,
                        int numStudents, int eventsPerStudent) {
  std::mt19937 generator(seed);
  // Plain modulo on mt19937 gives the same instance for a seed on every platform, since the
  // standard fixes that engine's output but not the results of its distributions. n must be above
  // 0.
  auto below = [&generator](int n) { return static_cast<int>(generator() % n); };
  Rows attends(numStudents, std::vector<int>(numEvents, 0));
  for (auto& student : attends)
    for (int k = 0; k < eventsPerStudent; k++) student[below(numEvents)] = 1;
  Rows roomFeatures(numRooms, std::vector<int>(numFeatures, 0));
  // Feature f is certain in room f % numRooms (with 3 rooms, feature 4 in room 1), so no required
  // feature lacks a room. That cell skips the coin, so reordering this condition would shift later
  // draws and change the instance of every seed.
  for (int room = 0; room < numRooms; room++)
    for (int feature = 0; feature < numFeatures; feature++)
      roomFeatures[room][feature] = room == feature % numRooms || below(2) == 0;
  Rows eventFeatures(numEvents, std::vector<int>(numFeatures, 0));
  for (auto& event : eventFeatures)
    if (numFeatures > 0 && below(4) == 0) event[below(numFeatures)] = 1;
  const std::vector<int> roomSize(numRooms, numStudents);
  return instanceFromText(instanceText(roomSize, attends, roomFeatures, eventFeatures));
}

Instance randomInstanceOf(const RandomCase& c) {
  return randomInstance(c.seed, c.numEvents, c.numRooms, c.numFeatures, c.numStudents,
                        c.eventsPerStudent);
}

Instance ringInstance(int pairs) {
  const int numEvents = 2 * pairs;
  // Student i attends event i and every room-1 event it may not share a slot with.
  Rows attends(pairs, std::vector<int>(numEvents, 0));
  // With 4 pairs, student 1 attends events 1, 4 and 7, which leaves event 1 free to share a slot
  // with 5 or 6. The student also makes 4 and 7 conflict, which costs nothing: both need room 1
  // and could never share a slot. The modulo closes the ring, so the last event pairs with the
  // first partner again.
  for (int i = 0; i < pairs; i++) {
    attends[i][i] = 1;
    for (int partner = 0; partner < pairs; partner++)
      if (partner != i && partner != (i + 1) % pairs) attends[i][pairs + partner] = 1;
  }
  Rows eventFeatures(numEvents, std::vector<int>{1, 0});
  for (int event = pairs; event < numEvents; event++) eventFeatures[event] = {0, 1};
  return instanceFromText(instanceText({pairs, pairs}, attends, {{1, 0}, {0, 1}}, eventFeatures));
}

Timetable* populationFor(const Instance& instance, int populationSize, unsigned seed) {
  // Reseeds the global rand() sequence, so a test that needs its own seed must call srand after
  // this.
  std::srand(seed);
  return makeInitialPopulation(populationSize, instance.numEvents, instance.numRooms, 45,
                               instance.numPlaces, instance.eventPlace, instance.eventConflict,
                               instance.eventRoom);
}

RebuildContext rebuildContextOf(const Instance& instance) {
  RebuildContext context{};
  context.constraints.numRooms = instance.numRooms;
  context.constraints.eventRoom = instance.eventRoom;
  context.constraints.eventConflict = instance.eventConflict;
  context.totalNumConflict = instance.totalNumConflict;
  context.numSlots = 45;
  return context;
}

Scoring scoringOf(const Instance& instance, const RunParameters& parameters) {
  Scoring scoring =
      scoringWith(parameters.ff, instance.numRooms, instance.totalNumConflict, instance.eventSize);
  // These replace the defaults of 45 slots and exponent 2 that scoringWith has just set, so they
  // must follow that call.
  scoring.numSlots = parameters.numSlots;
  scoring.costExponent = parameters.costExponent;
  return scoring;
}

Scoring scoringWith(int ff, int numRooms, const int* totalNumConflict, const int* eventSize) {
  Scoring scoring{};
  scoring.ff = ff;
  scoring.numRooms = numRooms;
  scoring.numSlots = 45;
  scoring.totalNumConflict = totalNumConflict;
  scoring.eventSize = eventSize;
  scoring.costExponent = 2;
  return scoring;
}

void releasePopulation(Timetable* population, int populationSize, int numRooms) {
  // Each member's rows go first, while the array that holds their handles still exists.
  for (int member = 0; member < populationSize; member++)
    releaseTimetable(population[member], numRooms);
  delete[] population;
}

Instance threeRoomsInstance() { return randomInstance(2, 40, 3, 2, 40, 12); }

// Members are initialised in the order the struct declares them, so instance and size are ready
// when populationFor reads them. The object releases the instance later; the caller must not.
BuiltPopulation::BuiltPopulation(Instance builtFor, int populationSize)
    : instance(builtFor), size(populationSize), members(populationFor(instance, size, 3)) {}

BuiltPopulation::~BuiltPopulation() {
  // The population goes first because its release still reads numRooms from the instance.
  releasePopulation(members, size, instance.numRooms);
  releaseInstance(instance);
}

namespace {
// An empty cell adds nothing to removed, so a cell drawn twice records its event once.
void emptyCell(Timetable timetable, int room, int slot, std::vector<int>& removed) {
  if (timetable[room][slot] != -1) removed.push_back(timetable[room][slot]);
  timetable[room][slot] = -1;
}
}  // namespace

void emptyDrawnSlots(Timetable timetable, int numRooms, std::mt19937& generator, int count,
                     std::vector<int>& removed) {
  for (int k = 0; k < count; k++) {
    // Slots are drawn with repetition, so fewer than count different slots may end up empty.
    const int slot = static_cast<int>(generator() % numSlotsOf(timetable));
    for (int room = 0; room < numRooms; room++) emptyCell(timetable, room, slot, removed);
  }
}

void emptyDrawnCells(Timetable timetable, int numRooms, std::mt19937& generator, int count,
                     std::vector<int>& removed) {
  for (int k = 0; k < count; k++) {
    // The room is drawn in a statement of its own because the evaluation order of function
    // arguments is unspecified; two draws in one call could swap between compilers.
    const int room = static_cast<int>(generator() % numRooms);
    emptyCell(timetable, room, static_cast<int>(generator() % numSlotsOf(timetable)), removed);
  }
}

Instance roomsInstance(int numRooms, const std::vector<std::vector<int>>& roomsOfEvent) {
  const int numEvents = static_cast<int>(roomsOfEvent.size());
  Rows roomFeatures(numRooms, std::vector<int>(numEvents, 0));
  Rows eventFeatures(numEvents, std::vector<int>(numEvents, 0));
  // Event e requires feature e, and only its listed rooms have it. For {{0, 2}, {1}}, rooms 0 and
  // 2 get feature 0 and room 1 gets feature 1; an empty list leaves the event without a room.
  for (int e = 0; e < numEvents; e++) {
    eventFeatures[e][e] = 1;
    for (int room : roomsOfEvent[e]) roomFeatures[room][e] = 1;
  }
  return instanceFromText(
      instanceText(std::vector<int>(numRooms, 1), {}, roomFeatures, eventFeatures));
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TempFolder::TempFolder() {
  namespace fs = std::filesystem;
  // The counter separates folders made within one process, the random number those of processes
  // running at once.
  static std::atomic<unsigned> made{0};
  std::random_device device;
  for (;;) {
    const fs::path folder =
        fs::temp_directory_path() /
        ("pendrox-test-" + std::to_string(device()) + "-" + std::to_string(made++));
    std::error_code error;
    // The result is true only for a folder created here, so a name already in use leads to another
    // draw instead of a shared folder.
    if (fs::create_directory(folder, error)) {
      path_ = folder.string() + '/';
      return;
    }
  }
}

TempFolder::~TempFolder() {
  // The error_code overload reports a failed removal without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::write(const std::string& name, const std::string& contents) const {
  const std::filesystem::path target = file(name);
  std::filesystem::create_directories(target.parent_path());
  // The temporary stream closes at the end of this statement, so the contents are on file before
  // the path is returned. Binary mode keeps line ends as given.
  std::ofstream(target, std::ios::binary | std::ios::trunc) << contents;
  return target.string();
}

CommandOutcome runCommand(const std::string& command, const std::string& input,
                          const std::string& folder) {
  const TempFolder work;
  // The braces apply the redirections to the whole command, even a list or pipeline, and the line
  // break before the closing brace ends it. If cd fails, the command is skipped and the status
  // recorded is that of cd.
  work.write("in", input);
  // The status is written by the shell, so that it reads the same wherever std::system runs.
  const std::string shell = (folder.empty() ? "" : "cd '" + folder + "' && ") + "{ " + command +
                            "\n} < '" + work.file("in") + "' > '" + work.file("out") + "' 2> '" +
                            work.file("errors") + "'; echo $? > '" + work.file("status") + "'";
  const int ignored = std::system(shell.c_str());
  (void)ignored;
  // The files are read before work is destroyed and its folder removed. The leading "0" leaves the
  // number unchanged, as atoi reads base ten: "0127" gives 127.
  return {readFile(work.file("out")), readFile(work.file("errors")),
          std::atoi(("0" + readFile(work.file("status"))).c_str())};
}

Timetable timetableFromRows(const Rows& rows) {
  Timetable timetable = makeTimetable(static_cast<int>(rows.size()));
  for (size_t room = 0; room < rows.size(); room++) timetable[room] = rows[room];
  return timetable;
}

Rows rowsOf(ConstTimetable timetable, int numRooms) {
  // Copies the rows, so the result can serve as the before state of movedEvent while the timetable
  // changes.
  return Rows(timetable, timetable + numRooms);
}

Timetable emptyTimetable(int numRooms, int numSlots) {
  return timetableFromRows(Rows(numRooms, std::vector<int>(numSlots, -1)));
}

FlagRows flagRows(const Rows& values) {
  FlagRows flags;
  flags.numColumns = static_cast<int>(values[0].size());
  for (const auto& row : values) {
    // Separate bool arrays are needed because std::vector<bool> packs its bits and has no bool* to
    // hand out. The pointers in rows stay valid when flags is moved, since the arrays themselves
    // do not move.
    flags.storage.emplace_back(new bool[row.size()]);
    std::copy(row.begin(), row.end(), flags.storage.back().get());
    flags.rows.push_back(flags.storage.back().get());
  }
  return flags;
}

Rows rowsOfFlags(const FlagRows& flags) {
  Rows rows;
  for (bool* row : flags.rows) rows.emplace_back(row, row + flags.numColumns);
  return rows;
}

int* listOf(const std::vector<int>& events) {
  int* list = new int[events.size()];
  std::copy(events.begin(), events.end(), list);
  return list;
}

std::string movedEvent(const Rows& before, ConstTimetable timetable) {
  for (int room = 0; room < static_cast<int>(before.size()); room++) {
    for (int slot = 0; slot < static_cast<int>(before[room].size()); slot++) {
      const int event = before[room][slot];
      // Only cells filled in before are compared, so events newly placed in empty cells are no
      // violation.
      if (event != -1 && timetable[room][slot] != event)
        return "event " + std::to_string(event) + " left room " + std::to_string(room) + ", slot " +
               std::to_string(slot) + " (now " + std::to_string(timetable[room][slot]) + ")";
    }
  }
  return "";
}

std::string timetableViolation(ConstTimetable timetable, const Instance& instance) {
  const int numRooms = instance.numRooms;
  const int numSlots = numSlotsOf(timetable);
  std::vector<int> seen(instance.numEvents, 0);
  for (int room = 0; room < numRooms; room++) {
    if (static_cast<int>(timetable[room].size()) != numSlots) return "rows of unequal length";
    for (int slot = 0; slot < numSlots; slot++) {
      const int event = timetable[room][slot];
      if (event == -1) continue;
      // The range check must come before seen and eventRoom are indexed by the event.
      if (event < 0 || event >= instance.numEvents) return "cell holds " + std::to_string(event);
      seen[event]++;
      if (!instance.eventRoom[event][room])
        return "event " + std::to_string(event) + " in unsuitable room " + std::to_string(room);
    }
  }
  // Catches both a missing event (0 times) and a duplicate (2 or more).
  for (int event = 0; event < instance.numEvents; event++)
    if (seen[event] != 1)
      return "event " + std::to_string(event) + " placed " + std::to_string(seen[event]) + " times";
  for (int slot = 0; slot < numSlots; slot++) {
    bool used = false;
    for (int r1 = 0; r1 < numRooms; r1++) {
      const int e1 = timetable[r1][slot];
      if (e1 == -1) continue;
      used = true;
      // Starting at r1 + 1 looks at each pair once and in one direction, which relies on
      // eventConflict being symmetric.
      for (int r2 = r1 + 1; r2 < numRooms; r2++) {
        const int e2 = timetable[r2][slot];
        if (e2 != -1 && instance.eventConflict[e1][e2])
          return "events " + std::to_string(e1) + " and " + std::to_string(e2) + " clash in slot " +
                 std::to_string(slot);
      }
    }
    if (!used) return "slot " + std::to_string(slot) + " is empty";
  }
  return "";
}

std::string countViolation(bool** possPlace, const int* numPossPlace, int numRows, int numColumns) {
  for (int row = 0; row < numRows; row++) {
    const int open =
        static_cast<int>(std::count(possPlace[row], possPlace[row] + numColumns, true));
    // A count of -1 expects no open place: the row 1 0 1 matches count 2, but with -1 it is
    // reported as having 2 open places.
    const int expected = numPossPlace[row] == -1 ? 0 : numPossPlace[row];
    if (open != expected)
      return "row " + std::to_string(row) + " has count " + std::to_string(numPossPlace[row]) +
             " and " + std::to_string(open) + " open places";
  }
  return "";
}

int drawsMadeSince(unsigned seed, int nextValue, int limit) {
  std::srand(seed);
  // The caller draws once after the operation and passes that value. If the operation made 3
  // draws, the fourth value here matches when draws is 3. On a match, rand() stands where the
  // caller's own draw left it.
  for (int draws = 0; draws < limit; draws++)
    if (std::rand() == nextValue) return draws;
  return -1;
}
