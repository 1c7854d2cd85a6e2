// libFuzzer target for the instance reader: arbitrary bytes are read as an instance file by
// readInstance, which reads the header and the four sections and builds the derived matrices.
//
// The target is built with PENDROX_FAILURE_THROWS, so a rejected instance throws the message
// from exitWithMessage instead of ending the process. The program leaves the matrices of a
// rejected instance to the end of the process; here every array allocated with new[] while one
// input is read is tracked, and what a rejection leaves behind is released, so that the leak
// checker reports real leaks only.
//
// Checks for every input: a rejection writes exactly its one-line message to standard output; an
// accepted instance writes nothing, gives every event a suitable room and a symmetric conflict
// matrix, and releaseInstance releases every array the reader allocated.
//
// Every header is read, however large: the build gives the reader a memory budget of 1 MiB in
// place of the machine's memory, and the fuzzer runs with a limit on single allocations above
// it (Makefile), so that an allocation beyond what the input's length and that budget allow is a
// finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "readinputandmakematricies.h"

namespace {

constexpr int kNumSlots = 45;

// The arrays allocated with new[] and not yet released while an input is read; null otherwise.
std::unordered_set<void*>* liveArrays = nullptr;

[[noreturn]] void fail(const char* finding) {
  std::fprintf(stderr, "reader_fuzz: %s\n", finding);
  std::abort();
}

void checkAccepted(const Instance& instance) {
  for (int event = 0; event < instance.numEvents; event++) {
    bool hasRoom = false;
    for (int room = 0; room < instance.numRooms; room++)
      hasRoom = hasRoom || instance.eventRoom[event][room];
    if (!hasRoom) fail("an accepted instance has an event without a suitable room");
    for (int other = 0; other < instance.numEvents; other++)
      if (instance.eventConflict[event][other] != instance.eventConflict[other][event])
        fail("the conflict matrix is not symmetric");
  }
}

void releaseLeftArrays() {
  for (void* block : *liveArrays) std::free(block);
  liveArrays->clear();
}

}  // namespace

// Array allocation, tracked while an input is read. The reader allocates with the nothrow form.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr && liveArrays != nullptr) liveArrays->insert(block);
  return block;
}

void* operator new[](std::size_t size) {
  void* block = operator new[](size, std::nothrow);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void operator delete[](void* block) noexcept {
  if (block != nullptr && liveArrays != nullptr) liveArrays->erase(block);
  std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept { operator delete[](block); }

void operator delete[](void* block, const std::nothrow_t&) noexcept { operator delete[](block); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  static std::unordered_set<void*> arrays;
  std::ostringstream output;
  std::streambuf* console = std::cout.rdbuf(output.rdbuf());
  std::istringstream in(text);
  liveArrays = &arrays;
  try {
    Instance instance = readInstance(in, "fuzz.ttp", kNumSlots);
    if (!output.str().empty()) fail("an accepted instance wrote to standard output");
    checkAccepted(instance);
    releaseInstance(instance);
    if (!arrays.empty()) fail("releaseInstance left arrays allocated");
  } catch (const std::runtime_error& rejection) {
    const std::string message = rejection.what();
    if (message.empty() || message.find('\n') != std::string::npos ||
        output.str() != message + '\n')
      fail("a rejection did not write exactly one message line");
    releaseLeftArrays();
  }
  liveArrays = nullptr;
  std::cout.rdbuf(console);
  return 0;
}
