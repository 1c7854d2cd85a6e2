// The process's processor time on Windows, whose clock() counts wall time instead.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "trace_verify.h"
#include "windows_readers.h"

double processCpuSeconds() {
  FILETIME creation, exit, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user)) return 0;
  return processCpuSecondsOf(fileTimeOf(kernel), fileTimeOf(user));
}
