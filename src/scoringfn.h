// The six scoring functions; a higher score is a better timetable. None changes the timetable.
// The run's ff selects one: 1 to 5 give cost1 to cost5, any other value cost6.
#ifndef PENDROX_SCORINGFN_H
#define PENDROX_SCORINGFN_H

#include "ggafunctions.h"

double cost1(ConstTimetable timetable);
double cost2(ConstTimetable timetable, int numRooms, int target);
double cost3(ConstTimetable timetable, int numRooms, int target);
double cost4(ConstTimetable timetable, int numRooms, int exponent, int target);
double cost5(ConstTimetable timetable, int numRooms, const int* totalNumConflict, int exponent);
double cost6(ConstTimetable timetable, int numRooms, const int* eventSize, int exponent);

// The run's choice of scoring function (ff) and the arguments it passes: the rooms, the slot
// target, the per-event values of cost5 and cost6, and the exponent.
struct Scoring {
  int ff;
  int numRooms;
  int numSlots;
  const int* totalNumConflict;
  const int* eventSize;
  int costExponent;
};
// The score of a timetable by the function that scoring.ff selects.
double scoreByFf(const Scoring& scoring, ConstTimetable timetable);

#endif  // PENDROX_SCORINGFN_H
