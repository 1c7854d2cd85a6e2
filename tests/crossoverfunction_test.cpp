/*
 * Checks crossover and its rebuild step by predicting their use of std::rand(). Most tests seed
 * the generator, replay the expected draws to work out a result, seed it again and run the real
 * code; one further draw then tells drawsMadeSince how many were used. The first half tries the
 * choice functions alone, drives them over LevelState, a hand-made copy of one level's
 * bookkeeping, and calls rebuild whole. The second half models children as plain vectors and runs
 * crossOver on four fixed members or on built populations. Draw order matters throughout, because
 * a draw added or moved in the tested code shifts the later predictions.
 */
#include "crossoverfunction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "initpopgenerator.h"
#include "scoringfn.h"
#include "test_util.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Rebuild

TEST(Crossover, SelectEventTakesFewestPlacesThenMostConflicts) {
  struct Case {
    const char* name;
    // Open places per local event; -1 marks an event already placed and 0 one that is stranded,
    // and neither may be chosen.
    std::vector<int> numPossPlace;
    std::vector<int> totalNumConflict;  // of events 10 + local index
    std::vector<int> chosen;            // the candidates the one draw picks among
  };
  // In the first case local event 3 wins with 2 places, although events 0 and 1 have 9 conflicts
  // each. In the last, events 1, 3 and 4 share the minimum of 2 places, and their conflicts 4, 1
  // and 4 leave 1 and 4 for the draw.
  const Case cases[] = {
      {"fewest places, placed and stranded skipped", {-1, 0, 3, 2, 4}, {9, 9, 1, 1, 1}, {3}},
      {"most conflicts among the fewest places", {5, 2, 2, 2, -1}, {0, 1, 4, 3, 0}, {2}},
      {"ties drawn in list order", {3, 2, 5, 2, 2}, {0, 4, 0, 1, 4}, {1, 4}},
  };
  // Event numbers differ from the local indices 0 to 4, so code that mixes up the two picks a
  // different candidate or conflict count.
  const std::vector<int> unplaced = {10, 11, 12, 13, 14};
  for (const Case& c : cases) {
    // The conflict table is indexed by event number, hence 15 entries with the case's five values
    // at 10 to 14.
    std::vector<int> conflicts(15, 0);
    std::copy(c.totalNumConflict.begin(), c.totalNumConflict.end(), conflicts.begin() + 10);
    for (unsigned seed = 1; seed <= 10; seed++) {
      // The prediction takes the first draw modulo the number of tied candidates, in list order;
      // seeding again hands select_ev that same draw.
      std::srand(seed);
      const int expected = c.chosen[std::rand() % c.chosen.size()];
      std::srand(seed);
      EXPECT_EQ(select_ev(c.numPossPlace.data(), 5, unplaced.data(), conflicts.data()), expected)
          << "case " << c.name << ", seed " << seed;
      // One draw is due even when a single candidate is left, so the sequence does not depend on
      // the number of ties.
      EXPECT_EQ(drawsMadeSince(seed, std::rand()), 1) << "case " << c.name;
    }
  }
}

// Contention of a place is the number of events for which it is still open, that is, the sum of
// its column in possPlace.
TEST(Crossover, SelectPlaceTakesLeastContendedThenFullestSlot) {
  // Four local places in rows of length 4: places 0, 1, 5, 6 are slots 0, 1, 1, 2.
  const std::vector<int> candidatePlaces = {0, 1, 5, 6};
  struct Case {
    const char* name;
    Rows possPlace;  // row 0 is the chosen event
    // The slot given to each local event at this level, or -1 while it is unplaced; it serves to
    // break ties.
    std::vector<int> slotOfEvent;
    // Local place indices, not place numbers: index 2 means place 5.
    std::vector<int> chosen;
  };
  // In the first case the columns sum to 3, 1, 2 and 2, so index 1 wins. In the second, index 0
  // sums to 0 but is closed for event 0, and index 2 wins with 2 against 3 and 3. In the third the
  // three open places tie at 1, and event 1 sits in slot 1, which indices 1 and 2 (places 1 and 5)
  // share.
  const Case cases[] = {
      {"least contended", {{1, 1, 1, 0}, {1, 0, 1, 1}, {1, 0, 0, 1}}, {-1, -1, -1}, {1}},
      {"contention counts the chosen event, closed places skipped",
       {{0, 1, 1, 1}, {0, 1, 1, 1}, {0, 1, 0, 1}},
       {-1, -1, -1},
       {2}},
      {"ties go to the slot with most events of this level",
       {{1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
       {-1, 1, -1},
       {1, 2}},
      {"ties with no event placed yet are all drawn",
       {{1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
       {-1, -1, -1},
       {0, 1, 2}},
  };
  for (const Case& c : cases) {
    FlagRows flags = flagRows(c.possPlace);
    for (unsigned seed = 1; seed <= 10; seed++) {
      std::srand(seed);
      const int expected = c.chosen[std::rand() % c.chosen.size()];
      std::srand(seed);
      EXPECT_EQ(
          select_pl(c.slotOfEvent.data(), 0, flags.rows.data(), 3, 4, candidatePlaces.data(), 4),
          expected)
          << "case " << c.name << ", seed " << seed;
      EXPECT_EQ(drawsMadeSince(seed, std::rand()), 1) << "case " << c.name;
    }
  }
}

// The bookkeeping of one rebuild level over a damaged timetable, set up as the level does: local
// places are the empty cells (room by room), then the cells of extraSlots new columns.
struct LevelState {
  // Maps a local place to its place number, room x newLength + slot.
  std::vector<int> candidatePlaces;
  // Row length after widening; dividing a place number by it gives the room, and the remainder the
  // slot.
  int newLength = 0;
  FlagRows possPlace;
  // Open places of each unplaced event; it must match the number of set flags in that event's
  // possPlace row.
  std::vector<int> numPossPlace;
  std::vector<int> slotOfEvent;
};
// Reads the timetable without widening it: the new columns exist here as place numbers alone. Rows
// of possPlace follow the order of unplaced.
LevelState startLevel(ConstTimetable timetable, const Instance& instance,
                      const std::vector<int>& unplaced, int extraSlots) {
  const int cols = numSlotsOf(timetable);
  LevelState level;
  level.newLength = cols + extraSlots;
  // Numbers use the widened row length from the start. With 3 columns and 2 extra ones, room 1
  // slot 0 is place 5, not 3.
  for (int room = 0; room < instance.numRooms; room++)
    for (int slot = 0; slot < cols; slot++)
      if (timetable[room][slot] == -1)
        level.candidatePlaces.push_back(room * level.newLength + slot);
  // Marks the border in the candidate list: indices below it are existing empty cells, the others
  // lie in new columns.
  const int numEmpty = static_cast<int>(level.candidatePlaces.size());
  for (int room = 0; room < instance.numRooms; room++)
    for (int slot = cols; slot < level.newLength; slot++)
      level.candidatePlaces.push_back(room * level.newLength + slot);
  Rows open;
  for (int event : unplaced) {
    open.emplace_back();
    for (int k = 0; k < static_cast<int>(level.candidatePlaces.size()); k++) {
      const int place = level.candidatePlaces[k];
      // An existing slot may hold events that conflict, so it needs the full check. A new column
      // holds none yet, so a suitable room is enough.
      open.back().push_back(k < numEmpty ? isFeasible(event, place, timetable, instance.numRooms,
                                                      instance.eventRoom, instance.eventConflict,
                                                      level.newLength)
                                         : instance.eventRoom[event][place / level.newLength]);
    }
    level.numPossPlace.push_back(
        static_cast<int>(std::count(open.back().begin(), open.back().end(), 1)));
  }
  level.possPlace = flagRows(open);
  level.slotOfEvent.assign(unplaced.size(), -1);
  return level;
}

// One placement by the rebuild's choice rules (two draws); returns the chosen local event and
// sets chosenCandidate.
int chooseInLevel(LevelState& level, const std::vector<int>& unplaced, const Instance& instance,
                  int& chosenCandidate) {
  const int numUnplaced = static_cast<int>(unplaced.size());
  // The event has to be chosen first, because select_pl looks at the places open for that event.
  const int chosen =
      select_ev(level.numPossPlace.data(), numUnplaced, unplaced.data(), instance.totalNumConflict);
  chosenCandidate =
      select_pl(level.slotOfEvent.data(), chosen, level.possPlace.rows.data(), numUnplaced,
                level.possPlace.numColumns, level.candidatePlaces.data(), level.newLength);
  // Recorded at once, so that the next select_pl counts this event when it breaks ties by
  // fullness. Flags and counts are left alone: the caller must run an update function before
  // choosing again.
  level.slotOfEvent[chosen] = level.candidatePlaces[chosenCandidate] % level.newLength;
  return chosen;
}

// Empties the cells the case names and removes the slots left empty, as crossover does; returns
// the lost events, ascending.
std::vector<int> emptyScatteredCells(Timetable timetable, int numRooms, int stride) {
  // Cells are hit along diagonals. With stride 3, room 0 loses slots 0, 3, 6 and so on, and room 1
  // loses slots 2, 5, 8, which leaves most touched slots partly filled when there are several
  // rooms.
  std::vector<int> lost;
  for (int room = 0; room < numRooms; room++) {
    for (int slot = 0; slot < numSlotsOf(timetable); slot++) {
      if ((room + slot) % stride != 0 || timetable[room][slot] == -1) continue;
      lost.push_back(timetable[room][slot]);
      timetable[room][slot] = -1;
    }
  }
  // Has to wait until the loops are done, since removing a column renumbers the slots behind it.
  cleanUpChild(timetable, numRooms);
  std::sort(lost.begin(), lost.end());
  return lost;
}

// Plays out a whole level one placement at a time and recounts after each, so a wrong count is
// caught at the placement that caused it.
TEST(Crossover, UpdateKeepsEveryCountEqualToARecountOfItsRow) {
  for (const RandomCase& c : kRandomCases) {
    Instance instance = randomInstanceOf(c);
    Timetable* population = populationFor(instance, 1, c.seed);
    // A failing ASSERT returns from the test at once; releasing through this object frees the
    // memory on that path too.
    const ReleaseAtExit released([&] {
      releasePopulation(population, 1, c.numRooms);
      releaseInstance(instance);
    });
    const std::vector<int> unplaced = emptyScatteredCells(population[0], c.numRooms, c.stride);
    const int numUnplaced = static_cast<int>(unplaced.size());
    // Takes the larger of the columns missing up to 45 and the events divided by rooms, rounded
    // up: 7 events in 3 rooms need (7 + 2) / 3 = 3 columns.
    const int extraSlots =
        std::max(45 - numSlotsOf(population[0]), (numUnplaced + c.numRooms - 1) / c.numRooms);
    LevelState level = startLevel(population[0], instance, unplaced, extraSlots);
    const int numCandidates = level.possPlace.numColumns;
    int placements = 0;
    // Ends when no event has an open place left, which may leave stranded events unplaced.
    while (evsCanStillBePlaced(level.numPossPlace.data(), numUnplaced)) {
      int chosenCandidate = 0;
      const int chosen = chooseInLevel(level, unplaced, instance, chosenCandidate);
      update_subEvPl(level.possPlace.rows.data(), level.numPossPlace.data(), numCandidates,
                     level.newLength, numUnplaced, instance.eventConflict, chosen, chosenCandidate,
                     unplaced.data(), level.candidatePlaces.data());
      // Stops at the first mismatch, because later choices are made from these same counts.
      ASSERT_EQ(countViolation(level.possPlace.rows.data(), level.numPossPlace.data(), numUnplaced,
                               numCandidates),
                "")
          << "case " << c.name << ", placement " << placements;
      placements++;
    }
    // Without this, a case whose loop never ran would pass without having checked anything.
    EXPECT_GT(placements, 0) << "case " << c.name;
  }
}

// update_subEvPl decrements a count only while it is above 0; updateMatricies_subEvPl does not
// guard. A cleared place was open, and an open count equals its row's recount (the test above),
// so every decrement starts from 1 or more and the guard never acts: on the layout both rules
// share (a level over new columns only, local place k = place number k), they keep identical
// flags and counts. They differ only on a count already below its recount, as in the "count of
// 0" case of RebuildLevel.UpdateClosesThePlaceAndTheSlotForConflictingEvents, which no level
// reaches.
TEST(Crossover, UpdateDecrementGuardNeverMattersOnReachableStates) {
  for (const RandomCase& c : kRandomCases) {
    Instance instance = randomInstanceOf(c);
    std::vector<int> unplaced;
    // Taking every second event keeps event numbers apart from local indices, apart from event 0.
    for (int event = 0; event < c.numEvents; event += 2) unplaced.push_back(event);
    const int numUnplaced = static_cast<int>(unplaced.size());
    // With no columns there are no empty cells to list, so the candidates are the new columns'
    // places, numbered from 0 without gaps.
    Timetable noColumns = emptyTimetable(c.numRooms, 0);
    const ReleaseAtExit released([&] {
      releaseTimetable(noColumns, c.numRooms);
      releaseInstance(instance);
    });
    const int numNewSlots = (numUnplaced + c.numRooms - 1) / c.numRooms;
    // Both levels start out equal; from here on each is changed by its own update function.
    LevelState guarded = startLevel(noColumns, instance, unplaced, numNewSlots);
    LevelState unguarded = startLevel(noColumns, instance, unplaced, numNewSlots);
    const int numCandidates = guarded.possPlace.numColumns;
    std::srand(c.seed);
    int placements = 0;
    while (evsCanStillBePlaced(guarded.numPossPlace.data(), numUnplaced)) {
      int chosenCandidate = 0;
      // Choices are made on the guarded level alone and applied to both, so one sequence of draws
      // drives the two. The unguarded level's slotOfEvent stays at -1, which does no harm as
      // nothing chooses from it.
      const int chosen = chooseInLevel(guarded, unplaced, instance, chosenCandidate);
      update_subEvPl(guarded.possPlace.rows.data(), guarded.numPossPlace.data(), numCandidates,
                     numNewSlots, numUnplaced, instance.eventConflict, chosen, chosenCandidate,
                     unplaced.data(), guarded.candidatePlaces.data());
      // Receives no candidate list, as it relies on local place k being place number k.
      updateMatricies_subEvPl(unguarded.possPlace.rows.data(), unguarded.numPossPlace.data(),
                              numCandidates, c.numRooms, numNewSlots, numUnplaced,
                              instance.eventConflict, chosen, chosenCandidate, unplaced.data());
      ASSERT_EQ(unguarded.numPossPlace, guarded.numPossPlace)
          << "case " << c.name << ", placement " << placements;
      ASSERT_EQ(rowsOfFlags(unguarded.possPlace), rowsOfFlags(guarded.possPlace))
          << "case " << c.name << ", placement " << placements;
      placements++;
    }
    EXPECT_GT(placements, 0) << "case " << c.name;
  }
}

TEST(Crossover, RebuildOfAnEmptyListChangesNothingAndDrawsNothing) {
  Instance instance = chainInstance(4, 2);
  // An empty list may come as a null pointer or as an array of length zero; both have to leave the
  // timetable alone.
  for (int* list : {static_cast<int*>(nullptr), new int[0]}) {
    Timetable timetable = timetableFromRows({{0, -1}, {1, 2}});
    std::srand(5);
    rebuild(timetable, list, 0, 2, instance.eventRoom, instance.eventConflict,
            instance.totalNumConflict, 45);
    EXPECT_EQ(drawsMadeSince(5, std::rand()), 0);
    // The width stays at 2 columns, so widening to 45 must not happen when there is nothing to
    // place.
    EXPECT_EQ(rowsOf(timetable, 2), (Rows{{0, -1}, {1, 2}}));
    releaseTimetable(timetable, 2);
  }
  releaseInstance(instance);
}

TEST(Crossover, RebuildWidensToTheLargerOf45AndWhatTheEventsNeed) {
  // Empty timetables: every event fits an existing cell, and the columns are added all the same.
  struct Case {
    const char* name;
    int numRooms;
    int numSlots;
    int numEvents;
    int widened;
  };
  // The width is the larger of 45 and the columns plus events divided by rooms, rounded up. That
  // gives 3 + 1 = 4, raised to 45; 44 + 50 = 94; 45 + 2 = 47; and 46 + 3 = 49.
  const Case cases[] = {
      {"3 columns widen to 45", 2, 3, 1, 45},
      {"44 columns and 100 events in 2 rooms", 2, 44, 100, 94},
      {"45 columns and 3 events in 2 rooms", 2, 45, 3, 47},
      {"46 columns and 25 events in 10 rooms", 10, 46, 25, 49},
  };
  for (const Case& c : cases) {
    Instance instance = chainInstance(c.numEvents, c.numRooms);
    Timetable timetable = emptyTimetable(c.numRooms, c.numSlots);
    std::vector<int> events(c.numEvents);
    for (int e = 0; e < c.numEvents; e++) events[e] = e;
    std::srand(5);
    rebuild(timetable, listOf(events), c.numEvents, c.numRooms, instance.eventRoom,
            instance.eventConflict, instance.totalNumConflict, 45);
    // Each placement costs two draws, one for the event and one for its place.
    EXPECT_EQ(drawsMadeSince(5, std::rand()), 2 * c.numEvents) << "case " << c.name;
    // The width must be read before cleanUpChild, which removes the columns that stayed empty.
    for (int room = 0; room < c.numRooms; room++)
      EXPECT_EQ(static_cast<int>(timetable[room].size()), c.widened) << "case " << c.name;
    cleanUpChild(timetable, c.numRooms);
    EXPECT_EQ(timetableViolation(timetable, instance), "") << "case " << c.name;
    releaseTimetable(timetable, c.numRooms);
    releaseInstance(instance);
  }
}

TEST(Crossover, RebuildPutsEventsBackWithoutMovingTheOthers) {
  // Valid timetables lose every event of two random slots and a few more; after the rebuild and
  // the clean-up every event is back once, in a suitable room, without a clash.
  for (const OperatorCase& c : kOperatorCases) {
    const BuiltPopulation built(c.makeInstance(), 6);
    const Instance& instance = built.instance;
    const int numRooms = instance.numRooms;
    // Removals draw from a generator of their own, which leaves std::rand() to rebuild.
    std::mt19937 generator(4);
    for (int member = 0; member < built.size; member++) {
      Timetable timetable = built.members[member];
      std::vector<int> removed;
      // Both helpers add to the same list, so whole lost slots and single lost cells go back in
      // one call.
      emptyDrawnSlots(timetable, numRooms, generator, 2, removed);
      emptyDrawnCells(timetable, numRooms, generator, 3, removed);
      // Taken after the removals, so it holds exactly the events that rebuild has to leave in
      // place.
      const Rows before = rowsOf(timetable, numRooms);
      std::srand(member + 1);
      rebuild(timetable, listOf(removed), static_cast<int>(removed.size()), numRooms,
              instance.eventRoom, instance.eventConflict, instance.totalNumConflict, 45);
      EXPECT_EQ(drawsMadeSince(member + 1, std::rand()), 2 * static_cast<int>(removed.size()))
          << "case " << c.name << ", member " << member;
      // Compared before the clean-up, because removing empty columns shifts slot numbers and would
      // look like moved events.
      EXPECT_EQ(movedEvent(before, timetable), "") << "case " << c.name << ", member " << member;
      cleanUpChild(timetable, numRooms);
      EXPECT_EQ(timetableViolation(timetable, instance), "")
          << "case " << c.name << ", member " << member;
    }
  }
}

TEST(Crossover, RebuildStopsOnAnEventThatNoRoomSuits) {
  Instance instance = chainInstance(3, 2);
  // Event 2 loses both rooms. More columns would not give it a place either, so rebuild has to
  // stop with a message instead of widening further.
  instance.eventRoom[2][0] = false;
  instance.eventRoom[2][1] = false;
  Timetable timetable = timetableFromRows({{0}, {1}});
  EXPECT_STOPS_WITH(rebuild(timetable, listOf({2}), 1, 2, instance.eventRoom,
                            instance.eventConflict, instance.totalNumConflict, 45),
                    "event 2 has no suitable room");
  releaseTimetable(timetable, 2);
  releaseInstance(instance);
}

// ---------------------------------------------------------------------------------------------
// Crossover

TEST(Crossover, EmptySlotsWithDuplicatesEmptiesTheReceiversSlotsOfTheRun) {
  // The child already contains the inserted run, so the run's events occur twice: once inside it
  // and once in a slot of the receiver.
  struct Case {
    const char* name;
    Rows child;
    int runStart;
    // Exclusive: the run covers slots runStart to runEnd - 1.
    int runEnd;
    int numEvents;
    Rows after;
    // Events that shared an emptied slot with a duplicate and now occur nowhere in the child, in
    // ascending order.
    std::vector<int> lost;
  };
  // In the first case the run is slot 1 with events 1 and 5. Their other copies sit in slot 2
  // beside 4 and in slot 3 beside 2, so both slots go and 2 and 4 are lost. In the second case
  // both copies share slot 2, so nothing else is lost.
  const Case cases[] = {
      {"the run's events sit in two slots",
       {{0, 1, 1, 2}, {3, 5, 4, 5}},
       1,
       2,
       6,
       {{0, 1}, {3, 5}},
       {2, 4}},
      {"the second duplicate finds its slot emptied already",
       {{0, 1, 1, 2}, {3, 4, 4, 5}},
       1,
       2,
       6,
       {{0, 1, 2}, {3, 4, 5}},
       {}},
      {"a run with an empty cell, at the end",
       {{0, 1, 2, 2}, {3, -1, 4, -1}},
       3,
       4,
       5,
       {{0, 1, 2}, {3, -1, -1}},
       {4}},
      {"a run of two slots",
       {{0, 2, 0, 1, 2}, {3, -1, 4, 4, 5}},
       1,
       3,
       6,
       {{2, 0}, {-1, 4}},
       {1, 3, 5}},
  };
  for (const Case& c : cases) {
    Timetable child = timetableFromRows(c.child);
    int count = -1;
    int* lost = emptySlotsWithDuplicates(child, c.runStart, c.runEnd, 2, c.numEvents, count);
    EXPECT_EQ(std::vector<int>(lost, lost + count), c.lost) << "case " << c.name;
    EXPECT_EQ(rowsOf(child, 2), c.after) << "case " << c.name;
    delete[] lost;
    releaseTimetable(child, 2);
  }
}

// Crossing points from 1 to length: the second redrawn until it differs, then ordered.
void drawCrossingPoints(int length, int& low, int& high, int& draws) {
  // Adds to draws instead of resetting it, so that calls for both parents build up one total.
  low = std::rand() % length + 1;
  high = std::rand() % length + 1;
  draws += 2;
  // Needs a length of at least 2: with length 1 both points would be 1 and the loop would not end.
  while (high == low) {
    high = std::rand() % length + 1;
    draws++;
  }
  // Leaves 1 <= low < high <= length, so the run low to high - 1 has at least one slot and does
  // not include slot 0.
  if (high < low) std::swap(low, high);
}

// One room: a child of receiver with donor's slots from..to-1 in front of receiver's slot
// insertAt. The run's events leave the receiver's slots, which hold nothing else.
std::vector<int> spliced(const std::vector<int>& receiver, const std::vector<int>& donor,
                         int insertAt, int from, int to) {
  const std::vector<int> run(donor.begin() + from, donor.begin() + to);
  auto inRun = [&run](int event) { return std::find(run.begin(), run.end(), event) != run.end(); };
  // insertAt counts the receiver's slots before any leave. For receiver 0 to 7, run {6, 0} and
  // insertAt 2, slot 0 drops out, so the child is 1, 6, 0, 2, 3, 4, 5, 7 with the run at index 1.
  std::vector<int> child;
  for (int slot = 0; slot < insertAt; slot++)
    if (!inRun(receiver[slot])) child.push_back(receiver[slot]);
  child.insert(child.end(), run.begin(), run.end());
  for (int slot = insertAt; slot < static_cast<int>(receiver.size()); slot++)
    if (!inRun(receiver[slot])) child.push_back(receiver[slot]);
  return child;
}

// A population of four: the parents at 0 and 1 with high scores, so the first child replaces
// member 2 (lowest) and the second member 3 (lowest once the first child scored at least 0.2).
struct FourMembers {
  Timetable population[4];
  double scores[4] = {0.9, 0.8, 0.1, 0.2};
  // Starts at a value that differs from the 0 and 1 the tests expect, so a distance that was not
  // stored shows up.
  int distances[4] = {7, 7, 7, 7};
  int numRooms;

  FourMembers(const Rows& first, const Rows& second) : numRooms(static_cast<int>(first.size())) {
    population[0] = timetableFromRows(first);
    population[1] = timetableFromRows(second);
    population[2] = timetableFromRows(first);
    population[3] = timetableFromRows(second);
  }
  // The destructor releases the four timetables, so a copy of this object would release them a
  // second time.
  FourMembers(const FourMembers&) = delete;
  FourMembers& operator=(const FourMembers&) = delete;
  ~FourMembers() {
    for (Timetable member : population) releaseTimetable(member, numRooms);
  }
  // The parents are fixed as members 0 and 1. The leading :: is needed because this method hides
  // the free function of the same name.
  void crossOver(const Instance& instance, double crossoverRate) {
    ::crossOver(population, 0, 1, numRooms, instance.numEvents, instance.eventRoom,
                instance.eventConflict, instance.eventSize, instance.totalNumConflict, 4, 1, 45,
                scores, 2, crossoverRate, distances, 4, 1000);
  }
};

TEST(Crossover, ChildInsertsTheOtherParentsRunAtItsFirstCrossingPoint) {
  // One room, so the emptied slots hold only the run's events and nothing is rebuilt: each child
  // is its receiver with the donor's run moved in front of the receiver's first crossing point,
  // or a copy when u is above the rate.
  Instance instance = instanceFromText(
      "8 1 0 0\n"
      "5\n");
  const std::vector<int> first = {0, 1, 2, 3, 4, 5, 6, 7};
  const std::vector<int> second = {3, 6, 0, 7, 2, 5, 1, 4};
  struct Case {
    unsigned seed;
    double rate;
  };
  std::vector<Case> cases;
  for (unsigned seed = 1; seed <= 100; seed++) cases.push_back({seed, 0.9});
  // A rate of exactly u crosses; a residue one higher copies.
  for (int residue : {512, 513}) {
    // Searches upwards without a limit until a seed gives the wanted residue, so the borderline
    // cases need no hard-coded seeds.
    for (unsigned seed = 1;; seed++) {
      std::srand(seed);
      int a1, a2, b1, b2, draws = 0;
      drawCrossingPoints(8, a1, a2, draws);
      drawCrossingPoints(8, b1, b2, draws);
      // This is the draw that decides the first child. Residue 512 gives u = 0.5, which a rate of
      // 0.5 still meets; 513 gives about 0.501, which it does not.
      if (std::rand() % 1024 == residue) {
        cases.push_back({seed, 0.5});
        break;
      }
    }
  }
  bool sawCopy = false, sawOneSlotRun = false, sawRunToTheEnd = false;
  for (const Case& c : cases) {
    // Repeats crossOver's draws in their order: both points of the first parent, both of the
    // second, then one u for each child.
    std::srand(c.seed);
    int a1, a2, b1, b2, draws = 0;
    drawCrossingPoints(8, a1, a2, draws);
    drawCrossingPoints(8, b1, b2, draws);
    const bool crossFirst = c.rate >= (std::rand() % 1024) / 1024.0;
    const bool crossSecond = c.rate >= (std::rand() % 1024) / 1024.0;
    // Two draws for the u values and two for identifyWorstPos, which draws once per inserted
    // child.
    draws += 2 + 2;
    // Roles swap between the lines: the first child takes the second parent's run b1 to b2 at a1,
    // the second child takes the first parent's run a1 to a2 at b1.
    const std::vector<int> firstChild = crossFirst ? spliced(first, second, a1, b1, b2) : first;
    const std::vector<int> secondChild = crossSecond ? spliced(second, first, b1, a1, a2) : second;
    sawCopy |= !crossFirst || !crossSecond;
    sawOneSlotRun |= a2 == a1 + 1 || b2 == b1 + 1;
    sawRunToTheEnd |= a2 == 8 || b2 == 8;

    FourMembers members(Rows{first}, Rows{second});
    std::srand(c.seed);
    members.crossOver(instance, c.rate);
    EXPECT_EQ(drawsMadeSince(c.seed, std::rand()), draws) << "case seed " << c.seed;
    // The parents must come through unchanged, since the children are built from copies.
    EXPECT_EQ(members.population[0][0], first) << "case seed " << c.seed;
    EXPECT_EQ(members.population[1][0], second) << "case seed " << c.seed;
    EXPECT_EQ(members.population[2][0], firstChild) << "case seed " << c.seed;
    EXPECT_EQ(members.population[3][0], secondChild) << "case seed " << c.seed;
    EXPECT_EQ(members.scores[2], 1.0) << "case seed " << c.seed;
    EXPECT_EQ(members.distances[3], 0) << "case seed " << c.seed;
  }
  // Confirms that the seeds reached the copy and both extreme run lengths, so the comparisons
  // above covered them.
  EXPECT_TRUE(sawCopy);
  EXPECT_TRUE(sawOneSlotRun);
  EXPECT_TRUE(sawRunToTheEnd);
  releaseInstance(instance);
}

TEST(Crossover, CopiedChildrenAreMutatedOnlyWhenBothExceed45Slots) {
  // A rate below 0 copies both parents. One room and 46 events: both children have 46 slots, and
  // each mutation moves the event of the drawn slot to a new last slot (three draws).
  Instance oneRoom = instanceFromText(
      "46 1 0 0\n"
      "5\n");
  std::vector<int> first(46), second(46);
  for (int e = 0; e < 46; e++) {
    first[e] = e;
    second[e] = 45 - e;
  }
  // Works on its own copy of the slots. The other 45 slots are full in the single room, so the
  // removed event can go nowhere but into a new column at the end.
  auto mutated = [](std::vector<int> slots, int slot) {
    const int event = slots[slot];
    slots.erase(slots.begin() + slot);
    slots.push_back(event);
    return slots;
  };
  for (unsigned seed = 1; seed <= 10; seed++) {
    std::srand(seed);
    int a1, a2, b1, b2, draws = 0;
    drawCrossingPoints(46, a1, a2, draws);
    drawCrossingPoints(46, b1, b2, draws);
    // These two are the u values; they are drawn even though the negative rate rules out crossing.
    std::rand();
    std::rand();
    // Each mutation takes four draws: one ahead of the slot, the slot itself, then one for the
    // event and one for its place. The three between the two slots therefore belong to both
    // mutations.
    std::rand();
    const int firstSlot = std::rand() % 46;
    std::rand();
    std::rand();
    std::rand();
    const int secondSlot = std::rand() % 46;
    draws += 2 + 2 * 4 + 2;

    FourMembers members(Rows{first}, Rows{second});
    std::srand(seed);
    members.crossOver(oneRoom, -1.0);
    EXPECT_EQ(drawsMadeSince(seed, std::rand()), draws) << "seed " << seed;
    EXPECT_EQ(members.population[2][0], mutated(first, firstSlot)) << "seed " << seed;
    EXPECT_EQ(members.population[3][0], mutated(second, secondSlot)) << "seed " << seed;
    EXPECT_EQ(members.distances[2], 1) << "seed " << seed;
  }
  releaseInstance(oneRoom);

  // Two rooms and a chain of 60 events: a parent of 46 slots and one of exactly 45. Neither copy
  // is mutated and nothing is drawn for a mutation.
  Instance twoRooms = chainInstance(60, 2);
  Rows longer(2), exact(2);
  // Room 1 holds events 46 to 59 in slots 0 to 13, so 14 of the 46 slots have both rooms filled.
  for (int slot = 0; slot < 46; slot++) {
    longer[0].push_back(slot);
    longer[1].push_back(slot < 14 ? 46 + slot : -1);
  }
  for (int slot = 0; slot < 45; slot++) {
    exact[0].push_back(slot);
    exact[1].push_back(slot < 15 ? 45 + slot : -1);
  }
  for (unsigned seed = 1; seed <= 10; seed++) {
    std::srand(seed);
    int a1, a2, b1, b2, draws = 0;
    drawCrossingPoints(46, a1, a2, draws);
    drawCrossingPoints(45, b1, b2, draws);
    // Nothing is added for a mutation, although the first child alone exceeds 45 slots.
    draws += 2 + 2;
    FourMembers members(longer, exact);
    std::srand(seed);
    members.crossOver(twoRooms, -1.0);
    EXPECT_EQ(drawsMadeSince(seed, std::rand()), draws) << "seed " << seed;
    EXPECT_EQ(rowsOf(members.population[2], 2), longer) << "seed " << seed;
    EXPECT_EQ(rowsOf(members.population[3], 2), exact) << "seed " << seed;
    // About 0.304, which is above member 3's 0.2, so the second child goes to position 3 as
    // checked above.
    EXPECT_DOUBLE_EQ(members.scores[2], 14.0 / 46) << "seed " << seed;
    EXPECT_EQ(members.distances[2], 1) << "seed " << seed;
    EXPECT_EQ(members.distances[3], 0) << "seed " << seed;
  }
  releaseInstance(twoRooms);
}

TEST(Crossover, ChildrenAreValidAndEnterWithTheirScoreAndDistance) {
  // Whole crossovers on built populations: every member stays valid, scores and distances match
  // the members, and at most the two replaced members change. The ring's children, of more than
  // 45 slots, are mutated.
  const int size = 6;
  for (const OperatorCase& c : kOperatorCases) {
    const BuiltPopulation built(c.makeInstance(), size);
    const Instance& instance = built.instance;
    const int numRooms = instance.numRooms;
    Timetable* population = built.members;
    std::vector<double> scores(size);
    std::vector<int> distances(size);
    auto scoreOf = [&](int m) {
      return scoreByFf(scoringOf(instance, makeRunParameters()), population[m]);
    };
    for (int m = 0; m < size; m++) {
      scores[m] = scoreOf(m);
      distances[m] = distanceToFeasibility(population[m], numRooms, 45);
    }
    for (unsigned seed = 1; seed <= 12; seed++) {
      // Taken anew for each seed, because the crossovers build on one another in the same
      // population.
      std::vector<Rows> before;
      for (int m = 0; m < size; m++) before.push_back(rowsOf(population[m], numRooms));
      std::srand(seed);
      // Walks round the population: seed 5 pairs members 5 and 0, seed 6 members 0 and 1.
      const int first = static_cast<int>(seed) % size;
      crossOver(population, first, (first + 1) % size, numRooms, instance.numEvents,
                instance.eventRoom, instance.eventConflict, instance.eventSize,
                instance.totalNumConflict, size, 1, 45, scores.data(), 2, 0.9, distances.data(), 4,
                1000);
      int changed = 0;
      for (int m = 0; m < size; m++) {
        EXPECT_EQ(timetableViolation(population[m], instance), "")
            << "case " << c.name << ", seed " << seed << ", member " << m;
        // Exact equality is meant: the stored score has to come from the same computation on the
        // same timetable.
        EXPECT_EQ(scores[m], scoreOf(m)) << "case " << c.name << ", seed " << seed;
        EXPECT_EQ(distances[m], distanceToFeasibility(population[m], numRooms, 45))
            << "case " << c.name << ", seed " << seed;
        if (rowsOf(population[m], numRooms) != before[m]) changed++;
      }
      // Fewer than two may change, as a child can equal the member it replaces or the second can
      // take the place of the first.
      EXPECT_LE(changed, 2) << "case " << c.name << ", seed " << seed;
    }
  }
}

TEST(Crossover, ParentOfOneSlotStopsTheProgram) {
  Instance instance = chainInstance(2, 1);
  // A single slot offers just crossing point 1, so redrawing until the second point differs would
  // go on forever; the check has to come before the draws.
  FourMembers members(Rows{{0}}, Rows{{1, 0}});
  EXPECT_STOPS_WITH(members.crossOver(instance, 0.9), "needs at least two slots");
  releaseInstance(instance);
}

}  // namespace
