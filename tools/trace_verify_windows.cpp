// The process's processor time on Windows, whose clock() counts wall time instead.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "trace_verify.h"

double processCpuSeconds() {
  FILETIME creation, exit, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user)) return 0;
  // A FILETIME counts 100-nanosecond units in two 32-bit halves.
  auto seconds = [](const FILETIME& time) {
    return (time.dwHighDateTime * 4294967296.0 + time.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}
