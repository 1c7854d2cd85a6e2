// The process's processor time on POSIX systems, where clock() counts it (not the wall time).
#include <ctime>

#include "trace_verify.h"

double processCpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }
