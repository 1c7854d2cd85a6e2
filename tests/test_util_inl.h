// Template definitions for test_util.h.
#ifndef PENDROX_TESTS_TEST_UTIL_INL_H
#define PENDROX_TESTS_TEST_UTIL_INL_H

#include <iostream>
#include <sstream>

// captured is destroyed on return, so std::cout must have its own buffer back by then, or later
// output would use a dead one.
template <typename Action>
std::string capturedOutput(Action action) {
  std::ostringstream captured;
  std::streambuf* original = std::cout.rdbuf(captured.rdbuf());
  action();
  std::cout.rdbuf(original);
  return captured.str();
}

#endif  // PENDROX_TESTS_TEST_UTIL_INL_H
