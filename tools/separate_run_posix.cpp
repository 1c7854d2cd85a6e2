// Runs of this program on POSIX systems: posix_spawn of its own file as the platform names it (or
// of argv[0]), its output through a pipe.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "program_file.h"
#include "separate_run.h"

extern char** environ;

namespace {

// An error number in errno's range becomes the ending. exitStatus -1 keeps the outcome from
// passing as a finished run, and the process identifier is 0 because there is no child.
ChildOutcome startFailure(int error) {
  return {"", -1, std::string("could not be started (") + std::strerror(error) + ")", 0};
}

// Spawns program (a path, or a name looked up in PATH when searchPath) with its standard output
// on the write end of outputPipe; returns 0 or the error.
int spawnChild(const char* program, bool searchPath, const std::vector<std::string>& arguments,
               const int outputPipe[2], pid_t& child) {
  // The array points into program and arguments without copying them, so both must outlive the
  // spawn call. The null pointer pushed last marks its end.
  std::vector<char*> argv{const_cast<char*>(program)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child performs these actions in the order they were added: the write end must become
  // standard output before its original descriptor is closed.
  posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, outputPipe[0]);
  posix_spawn_file_actions_addclose(&actions, outputPipe[1]);
  // Both calls return the error number instead of setting errno, so the caller tests the returned
  // value.
  const int error = searchPath
                        ? posix_spawnp(&child, program, &actions, nullptr, argv.data(), environ)
                        : posix_spawn(&child, program, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

std::string endingOf(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) {
    const int signal = WTERMSIG(waitStatus);
    const char* name = strsignal(signal);
    return "was killed by signal " + std::to_string(signal) +
           (name != nullptr ? std::string(" (") + name + ")" : "");
  }
  return "ended abnormally";
}

ChildOutcome runChild(const std::string& self, const char* startName,
                      const std::vector<std::string>& arguments) {
  int outputPipe[2];
  if (pipe(outputPipe) != 0) return startFailure(errno);
  pid_t child = 0;
  // An empty self counts as a missing file, which leads straight to startName. Only ENOENT leads
  // there; another error, such as EACCES, is reported as it is.
  int error = self.empty() ? ENOENT : spawnChild(self.c_str(), false, arguments, outputPipe, child);
  if (error == ENOENT && startName != nullptr)
    error = spawnChild(startName, true, arguments, outputPipe, child);
  // The parent's write end has to go before the reading starts: while it is open the pipe still
  // has a writer, and read would wait forever instead of returning 0.
  close(outputPipe[1]);
  if (error != 0) {
    close(outputPipe[0]);
    return startFailure(error);
  }
  ChildOutcome outcome{"", -1, "", static_cast<long>(child)};
  char buffer[4096];
  // The output is drained before waitpid, since a child that fills the pipe blocks until someone
  // reads, and waiting first would leave both stuck. An interrupted read is repeated; another
  // error ends the reading with what has arrived.
  for (ssize_t n; (n = read(outputPipe[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    appendWithoutCarriageReturns(outcome.output, buffer, static_cast<size_t>(n));
  }
  close(outputPipe[0]);
  int waitStatus = 0;
  while (waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {
  }
  // Just one of the two is filled in: an exit with status 3 gives exitStatus 3 and an empty
  // ending, while a kill by signal 9 leaves exitStatus at -1 and puts the signal in ending.
  if (WIFEXITED(waitStatus))
    outcome.exitStatus = WEXITSTATUS(waitStatus);
  else
    outcome.ending = endingOf(waitStatus);
  return outcome;
}

}  // namespace

ChildOutcome runThisProgram(const char* startName, const std::vector<std::string>& arguments,
                            const char* selfLink) {
  return runChild(selfLink != nullptr ? selfLink : programFile().string(), startName, arguments);
}

long thisProcessId() { return static_cast<long>(getpid()); }
