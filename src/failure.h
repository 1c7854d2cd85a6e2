// The program's failure exits. Each writes one line to standard output and ends the process with
// status 1; nothing is returned.
#ifndef PENDROX_FAILURE_H
#define PENDROX_FAILURE_H

#include <string>

[[noreturn]] void exitWithMessage(const std::string& message);

// "Sorry, not enough memory to form " followed by what.
[[noreturn]] void exitOutOfMemory(const char* what);

// An event that no room suits: it could never be placed.
[[noreturn]] void exitEventWithoutRoom(int event);

#endif  // PENDROX_FAILURE_H
