// pendrox-instance: writes a timetabling instance built around a planted 45-slot timetable, or,
// with --check, reads an instance with the program's own reader and prints its profile.
//
// The generator first gives every event its own place (room, slot) among rooms x 45 places, then
// fits rooms, features and students to that plan: an event requires only features its planted
// room has, is no larger than that room, and no student attends two events of one planted slot.
// So every event has a suitable room and a 45-slot timetable exists. Its random numbers come from
// splitmix64 with its own range mapping, so a seed gives the same file on every platform.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "failure.h"
#include "readinputandmakematricies.h"

namespace {

const int kNumSlots = 45;

const char* const kUsage =
    "usage: pendrox-instance [--events N] [--rooms N] [--features N] [--students N]\n"
    "                        [--attendance N] [--feature-density PERCENT] [--seed N] FILE\n"
    "       pendrox-instance --check FILE";

// A command-line error: the problem and the usage on standard error, status 2.
[[noreturn]] void exitWithUsage(const std::string& problem) {
  std::cerr << "Error - " << problem << '\n' << kUsage << std::endl;
  std::exit(2);
}

// Random numbers: splitmix64 (Steele, Lea and Flood), and ranges by rejection so that every value
// of a range is equally likely without relying on a standard library distribution.
struct Random {
  std::uint64_t state;
};

std::uint64_t nextRandom(Random& random) {
  std::uint64_t z = (random.state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Requires: n > 0. Returns a value in 0 .. n - 1.
int randomBelow(Random& random, int n) {
  const std::uint64_t range = static_cast<std::uint64_t>(n);
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % range;
  std::uint64_t value = nextRandom(random);
  while (value >= limit) value = nextRandom(random);
  return static_cast<int>(value % range);
}

// Requires: low <= high. Returns a value in low .. high.
int randomBetween(Random& random, int low, int high) {
  return low + randomBelow(random, high - low + 1);
}

bool randomChance(Random& random, int percent) { return randomBelow(random, 100) < percent; }

// Moves a random choice of count elements to the front of values (a partial Fisher-Yates
// shuffle). Requires: count <= values.size().
void chooseToFront(Random& random, std::vector<int>& values, int count) {
  const int size = static_cast<int>(values.size());
  for (int i = 0; i < count; i++) std::swap(values[i], values[randomBetween(random, i, size - 1)]);
}

// Generator settings, as given on the command line.
struct Settings {
  int numEvents = 400;
  int numRooms = 10;
  int numFeatures = 10;
  int numStudents = 300;
  int attendance = 20;
  int featureDensity = 50;
  std::uint64_t seed = 1;
  const char* output = nullptr;
};

using FlagRows = std::vector<std::vector<char>>;

// An instance in the form of the file: dimensions as in Settings.
struct GeneratedInstance {
  std::vector<int> roomSize;
  FlagRows attends;
  FlagRows roomFeatures;
  FlagRows eventFeatures;
};

// Returns the planted place of each event: distinct places, place p meaning room p / 45 and slot
// p % 45.
std::vector<int> plantEvents(Random& random, const Settings& settings) {
  std::vector<int> places(settings.numRooms * kNumSlots);
  for (int p = 0; p < static_cast<int>(places.size()); p++) places[p] = p;
  chooseToFront(random, places, settings.numEvents);
  places.resize(settings.numEvents);
  return places;
}

long long seatsWanted(const Settings& settings) {
  return static_cast<long long>(settings.numStudents) * settings.attendance;
}

// Capacities spread from the mean event size to three times it, so that a size drawn up to a
// room's capacity is about the mean event size on average.
std::vector<int> makeRoomSizes(Random& random, const Settings& settings) {
  const long long meanEventSize =
      (seatsWanted(settings) + settings.numEvents / 2) / settings.numEvents;
  const int low = static_cast<int>(std::max(1LL, meanEventSize));
  std::vector<int> roomSize(settings.numRooms);
  for (int& size : roomSize) size = randomBetween(random, low, 3 * low);
  return roomSize;
}

FlagRows makeRoomFeatures(Random& random, const Settings& settings) {
  FlagRows roomFeatures(settings.numRooms, std::vector<char>(settings.numFeatures));
  for (auto& room : roomFeatures)
    for (char& has : room) has = randomChance(random, settings.featureDensity);
  return roomFeatures;
}

// Each event requires each feature of its planted room with the feature density as chance.
FlagRows makeEventFeatures(Random& random, const Settings& settings,
                           const std::vector<int>& plantedPlace, const FlagRows& roomFeatures) {
  FlagRows eventFeatures(settings.numEvents, std::vector<char>(settings.numFeatures));
  for (int event = 0; event < settings.numEvents; event++) {
    const auto& room = roomFeatures[plantedPlace[event] / kNumSlots];
    for (int f = 0; f < settings.numFeatures; f++)
      eventFeatures[event][f] = room[f] && randomChance(random, settings.featureDensity);
  }
  return eventFeatures;
}

// Each event draws a size up to its planted room's capacity; the sizes are then scaled to add up
// to students x attendance, as far as the capacities allow.
std::vector<int> drawEventSizes(Random& random, const Settings& settings,
                                const std::vector<int>& plantedPlace,
                                const std::vector<int>& roomSize) {
  std::vector<int> size(settings.numEvents);
  long long drawn = 0;
  for (int event = 0; event < settings.numEvents; event++) {
    size[event] = randomBetween(random, 1, roomSize[plantedPlace[event] / kNumSlots]);
    drawn += size[event];
  }
  const long long seats = seatsWanted(settings);
  for (int event = 0; event < settings.numEvents; event++) {
    const long long scaled = (size[event] * seats + drawn / 2) / drawn;
    size[event] =
        static_cast<int>(std::min<long long>(scaled, roomSize[plantedPlace[event] / kNumSlots]));
  }
  return size;
}

// Each event takes its size in students, at random among those still free in its planted slot
// (fewer if not enough are free).
FlagRows makeAttendance(Random& random, const Settings& settings,
                        const std::vector<int>& plantedPlace, const std::vector<int>& eventSize) {
  FlagRows attends(settings.numStudents, std::vector<char>(settings.numEvents));
  FlagRows busy(kNumSlots, std::vector<char>(settings.numStudents));
  std::vector<int> free;
  for (int event = 0; event < settings.numEvents; event++) {
    const int slot = plantedPlace[event] % kNumSlots;
    free.clear();
    for (int student = 0; student < settings.numStudents; student++)
      if (!busy[slot][student]) free.push_back(student);
    const int taken = std::min(eventSize[event], static_cast<int>(free.size()));
    chooseToFront(random, free, taken);
    for (int i = 0; i < taken; i++) {
      attends[free[i]][event] = 1;
      busy[slot][free[i]] = 1;
    }
  }
  return attends;
}

GeneratedInstance generateInstance(const Settings& settings) {
  Random random{settings.seed};
  const std::vector<int> plantedPlace = plantEvents(random, settings);
  GeneratedInstance instance;
  instance.roomSize = makeRoomSizes(random, settings);
  instance.roomFeatures = makeRoomFeatures(random, settings);
  instance.eventFeatures = makeEventFeatures(random, settings, plantedPlace, instance.roomFeatures);
  const std::vector<int> eventSize =
      drawEventSizes(random, settings, plantedPlace, instance.roomSize);
  instance.attends = makeAttendance(random, settings, plantedPlace, eventSize);
  return instance;
}

void writeFlagRows(std::ostream& out, const FlagRows& rows) {
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); i++) out << (i == 0 ? "" : " ") << int{row[i]};
    out << '\n';
  }
}

// The file is opened in binary mode so that it has the same bytes on every platform.
void writeInstance(const Settings& settings, const GeneratedInstance& instance) {
  std::ofstream out(settings.output, std::ios::binary);
  if (!out) exitWithMessage(std::string("Error - cannot write '") + settings.output + "'");
  out << settings.numEvents << ' ' << settings.numRooms << ' ' << settings.numFeatures << ' '
      << settings.numStudents << '\n';
  for (int size : instance.roomSize) out << size << '\n';
  writeFlagRows(out, instance.attends);
  writeFlagRows(out, instance.roomFeatures);
  writeFlagRows(out, instance.eventFeatures);
  out.close();
  if (!out) exitWithMessage(std::string("Error - cannot write '") + settings.output + "'");
}

// Returns the value of a decimal count in 0 .. max; anything else ends the program.
long long parseCount(const char* option, const char* text, long long max) {
  long long value = 0;
  bool valid = text != nullptr && *text != '\0';
  for (const char* c = text; valid && *c != '\0'; c++) {
    valid = *c >= '0' && *c <= '9' && value <= (max - (*c - '0')) / 10;
    value = value * 10 + (*c - '0');
  }
  if (!valid)
    exitWithUsage(std::string(option) + " needs a whole number from 0 to " + std::to_string(max));
  return value;
}

int parseInt(const char* option, const char* text) {
  return static_cast<int>(parseCount(option, text, 1000000));
}

void requireThat(bool condition, const std::string& problem) {
  if (!condition) exitWithUsage(problem);
}

void checkSettings(const Settings& settings) {
  requireThat(settings.output != nullptr, "no output file given");
  requireThat(settings.numEvents >= 1 && settings.numRooms >= 1,
              "an instance needs at least one event and one room");
  requireThat(settings.numEvents <= settings.numRooms * kNumSlots,
              "more events than rooms x 45 places");
  requireThat(settings.attendance <= std::min(settings.numEvents, kNumSlots),
              "--attendance exceeds the events or the 45 slots a student can attend");
  requireThat(settings.featureDensity <= 100, "--feature-density is a percentage");
}

// Sets the named option from its value text; returns false for an unknown option.
bool setOption(Settings& settings, const char* option, const char* value) {
  struct IntOption {
    const char* name;
    int Settings::*field;
  };
  static const IntOption kIntOptions[] = {
      {"--events", &Settings::numEvents},      {"--rooms", &Settings::numRooms},
      {"--features", &Settings::numFeatures},  {"--students", &Settings::numStudents},
      {"--attendance", &Settings::attendance}, {"--feature-density", &Settings::featureDensity},
  };
  for (const IntOption& intOption : kIntOptions) {
    if (std::strcmp(option, intOption.name) != 0) continue;
    settings.*intOption.field = parseInt(option, value);
    return true;
  }
  if (std::strcmp(option, "--seed") != 0) return false;
  settings.seed = static_cast<std::uint64_t>(parseCount(option, value, INT64_MAX));
  return true;
}

Settings parseSettings(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; i++) {
    if (argv[i][0] != '-') {
      requireThat(settings.output == nullptr, "more than one output file given");
      settings.output = argv[i];
    } else {
      requireThat(i + 1 < argc && setOption(settings, argv[i], argv[i + 1]),
                  std::string("unknown option or missing value: ") + argv[i]);
      i++;
    }
  }
  checkSettings(settings);
  return settings;
}

// The profile of an instance, as printed by --check.
struct Spread {
  int min;
  int median;
  double mean;
  int max;
};

Spread spreadOf(std::vector<int> values) {
  std::sort(values.begin(), values.end());
  double sum = 0;
  for (int value : values) sum += value;
  if (values.empty()) return Spread{0, 0, 0.0, 0};
  return Spread{values.front(), values[values.size() / 2], sum / values.size(), values.back()};
}

void printSpread(const char* what, const std::vector<int>& values) {
  const Spread spread = spreadOf(values);
  char line[160];
  std::snprintf(line, sizeof line, "%-18s min=%d median=%d mean=%.1f max=%d", what, spread.min,
                spread.median, spread.mean, spread.max);
  std::cout << line << '\n';
}

std::vector<int> countRows(bool** matrix, int numRows, int numColumns) {
  std::vector<int> counts(numRows);
  for (int row = 0; row < numRows; row++)
    counts[row] = static_cast<int>(std::count(matrix[row], matrix[row] + numColumns, true));
  return counts;
}

// The share of pairs of distinct events that may not share a time slot.
double conflictDensity(const Instance& instance) {
  const int numEvents = instance.numEvents;
  if (numEvents < 2) return 0.0;
  long long conflicts = 0;
  for (int j = 0; j < numEvents; j++)
    for (int k = j + 1; k < numEvents; k++) conflicts += instance.eventConflict[j][k];
  return conflicts / (numEvents * (numEvents - 1) / 2.0);
}

void printProfile(const Instance& instance) {
  const int numEvents = instance.numEvents;
  std::cout << "dimensions         events=" << numEvents << " rooms=" << instance.numRooms
            << " features=" << instance.numFeatures << " students=" << instance.numStudents
            << " places=" << instance.numPlaces << '\n';
  printSpread("event sizes", std::vector<int>(instance.eventSize, instance.eventSize + numEvents));
  const std::vector<int> roomsPerEvent =
      countRows(instance.eventRoom, numEvents, instance.numRooms);
  printSpread("rooms per event", roomsPerEvent);
  printSpread("events per student", countRows(instance.attends, instance.numStudents, numEvents));
  char density[64];
  std::snprintf(density, sizeof density, "%.3f", conflictDensity(instance));
  std::cout << "conflict density   " << density << '\n';
  std::cout << "single-room events " << std::count(roomsPerEvent.begin(), roomsPerEvent.end(), 1)
            << '\n';
  const bool everyEventHasRoom = std::count(roomsPerEvent.begin(), roomsPerEvent.end(), 0) == 0;
  std::cout << "every event has a suitable room: " << (everyEventHasRoom ? "yes" : "no") << '\n';
}

// The reader itself ends the program, with status 1, on a file that pendrox would reject.
int checkInstance(const char* fileName) {
  std::ifstream in(fileName);
  if (!in) exitWithMessage(std::string("Error - cannot open the instance file '") + fileName + "'");
  Instance instance = readInstance(in, fileName, kNumSlots);
  std::cout << "instance           " << fileName << '\n';
  printProfile(instance);
  releaseInstance(instance);
  return 0;
}

int runTool(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::cout << kUsage << '\n';
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--check") == 0) return checkInstance(argv[2]);
  const Settings settings = parseSettings(argc, argv);
  writeInstance(settings, generateInstance(settings));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return runTool(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cout << "Sorry, not enough memory" << std::endl;
  } catch (const std::exception& error) {
    std::cout << "Error - " << error.what() << std::endl;
  }
  return 1;
}
