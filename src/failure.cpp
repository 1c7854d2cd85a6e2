#include "failure.h"

#include <cstdlib>
#include <iostream>
#include <stdexcept>

void exitWithMessage(const std::string& message) {
  std::cout << message << '\n' << std::flush;
#ifdef PENDROX_FAILURE_THROWS
  // Only the reader's fuzz target defines this: it reads many instances in one process, and a
  // rejected instance must end that instance, not the process.
  throw std::runtime_error(message);
#else
  std::exit(1);
#endif
}

void exitOutOfMemory(const char* what) {
  exitWithMessage(std::string("Sorry, not enough memory to form ") + what);
}

void exitEventWithoutRoom(int event) {
  exitWithMessage("Error - event " + std::to_string(event) +
                  " has no suitable room: no room has all its features and enough seats");
}
