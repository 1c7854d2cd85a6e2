// pendrox: measures how long a contestant's algorithm may run on this machine.
#include <exception>
#include <iostream>
#include <new>

#include "application.h"

int main(int argc, char** /*argv*/) {
  try {
    return runBenchmark(argc, readSystemClock);
  } catch (const std::bad_alloc&) {
    std::cout << "Sorry, not enough memory to run the benchmark" << std::endl;
  } catch (const std::exception& error) {
    std::cout << "Error - " << error.what() << std::endl;
  }
  return 1;
}
