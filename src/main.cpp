// pendrox: measures how long a contestant's algorithm may run on this machine.
#include <csignal>
#include <exception>
#include <iostream>
#include <new>

#include "application.h"

int main(int argc, char** /*argv*/) {
#ifdef SIGPIPE
  // A write into a pipe whose reader has gone then fails like any other write, and the program
  // says so on standard error, instead of being ended by the signal without a word.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  try {
    return runBenchmark(argc, readSystemClock);
  } catch (const std::bad_alloc&) {
    std::cout << "Sorry, not enough memory to run the benchmark" << std::endl;
  } catch (const std::exception& error) {
    std::cout << "Error - " << error.what() << std::endl;
  }
  return 1;
}
