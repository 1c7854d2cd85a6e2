/*
 * Compares with Microsoft's work alone, so any other value gets glibc's factor.
 */
#include "randomwork.h"

int allowedTimeFactorFor(RandomWork work) { return work == RandomWork::microsoft ? 13 : 12; }
