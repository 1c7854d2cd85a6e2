/*
 * Starts the running program's own file as a child process, collects its standard output through a
 * pipe and turns that into a measured run. runThisProgram hands over to the platform's runChild,
 * which reads the pipe to its end before it waits for the exit status. measuredChildRun then has
 * readChildOutput split the output, or builds a failure text. timesLine writes the line that
 * readChildOutput parses, so the two formats must change together. A child that could not start
 * comes back in the same ChildOutcome, with exitStatus -1 and the reason in ending.
 */
#include "separate_run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;
#endif

namespace {

// Drops '\r' by itself instead of looking for the pair, so a CR LF split between two reads still
// comes out as LF.
void appendWithoutCarriageReturns(std::string& text, const char* bytes, size_t count) {
  for (size_t i = 0; i < count; i++)
    if (bytes[i] != '\r') text += bytes[i];
}

#ifdef _WIN32

std::wstring thisProgramFile() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (length == 0) return L"";
    // A path that fits returns its length without the terminator, a truncated one returns the
    // buffer size. With 260 characters of room, a path of 300 returns 260, the buffer grows to 520
    // and the next call returns 300.
    if (length < path.size()) return path.substr(0, length);
    path.resize(path.size() * 2);
  }
}

// A Windows file name holds no double quote, so quoting the program and passing arguments that
// hold no space or quote needs no escaping.
std::wstring commandLine(const std::wstring& program, const std::vector<std::string>& arguments) {
  std::wstring line = L"\"" + program + L"\"";
  // Program C:\t.exe with arguments --run and 2 gives "C:\t.exe" --run 2. Widening char by char
  // suits ASCII arguments.
  for (const std::string& argument : arguments)
    line += L" " + std::wstring(argument.begin(), argument.end());
  return line;
}

ChildOutcome startFailure(const char* what) {
  return {"", -1, std::string("could not be started (") + what + ")", 0};
}

ChildOutcome runChild(const std::wstring& program, const std::vector<std::string>& arguments) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) return startFailure("no pipe");
  // The pipe was created with both ends inheritable; the child needs just the write end, so the
  // read end is taken back before the start.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // With this flag the three handle fields replace the defaults together, so input and error have
  // to be filled in too for the child to share them.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  // Kept in a variable because CreateProcessW requires a command line buffer that it may write to.
  std::wstring line = commandLine(program, arguments);
  const BOOL started = CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  // The child has its own copy by now. If this one stayed open, the pipe would not end when the
  // child exits and the read loop would hang.
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    return startFailure("CreateProcess failed");
  }
  ChildOutcome outcome{"", -1, "", static_cast<long>(process.dwProcessId)};
  char buffer[4096];
  DWORD count = 0;
  // ReadFile fails once the last write handle is closed, which is the normal end here. Reading
  // comes before waiting because a child that fills the pipe blocks until somebody empties it.
  while (ReadFile(readEnd, buffer, sizeof buffer, &count, nullptr) && count > 0)
    appendWithoutCarriageReturns(outcome.output, buffer, count);
  CloseHandle(readEnd);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  // The cast makes large codes negative: 0xC0000005, an access violation, becomes -1073741819.
  // ending stays empty, so childFailureText prints this number.
  outcome.exitStatus = static_cast<int>(exitCode);
  return outcome;
}

#else

ChildOutcome startFailure(int error) {
  return {"", -1, std::string("could not be started (") + std::strerror(error) + ")", 0};
}

// Spawns program (a path, or a name looked up in PATH when searchPath) with its standard output
// on the write end of outputPipe; returns 0 or the error.
int spawnChild(const char* program, bool searchPath, const std::vector<std::string>& arguments,
               const int outputPipe[2], pid_t& child) {
  // The pointers borrow the strings of arguments, which must stay unchanged until the spawn
  // returns. The array starts with the program's name and ends with a null pointer, as exec
  // expects.
  std::vector<char*> argv{const_cast<char*>(program)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the child in this order: the write end has to become standard output before
  // its original descriptor is closed.
  posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, outputPipe[0]);
  posix_spawn_file_actions_addclose(&actions, outputPipe[1]);
  // These functions return the error number instead of setting errno, so the result can go
  // straight to startFailure.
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

ChildOutcome runChild(const char* selfLink, const char* startName,
                      const std::vector<std::string>& arguments) {
  int outputPipe[2];
  if (pipe(outputPipe) != 0) return startFailure(errno);
  pid_t child = 0;
  int error = spawnChild(selfLink, false, arguments, outputPipe, child);
  // Just a missing file leads to the second try; another error, such as EACCES, is reported as it
  // is. The pipe is still open in this process, so both tries can use it.
  if (error == ENOENT && startName != nullptr)
    error = spawnChild(startName, true, arguments, outputPipe, child);
  // Without this close, read would wait forever for a writer that is this process itself, and
  // would not return 0 after the child's exit.
  close(outputPipe[1]);
  if (error != 0) {
    close(outputPipe[0]);
    return startFailure(error);
  }
  ChildOutcome outcome{"", -1, "", static_cast<long>(child)};
  char buffer[4096];
  for (ssize_t n; (n = read(outputPipe[0], buffer, sizeof buffer)) != 0;) {
    // A signal that interrupts the read has lost no data, so the loop reads again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    appendWithoutCarriageReturns(outcome.output, buffer, static_cast<size_t>(n));
  }
  close(outputPipe[0]);
  int waitStatus = 0;
  // Waiting also reaps the child, so repeated runs leave no zombies behind.
  while (waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(waitStatus))
    outcome.exitStatus = WEXITSTATUS(waitStatus);
  else
    outcome.ending = endingOf(waitStatus);
  return outcome;
}

#endif

// What to print for a run whose process gave no result: what it printed (the reader's message,
// for one), then how it ended unless it ended with status 1 after saying why. Status 127 is how a
// spawned child reports that its program could not be executed (under qemu-user without
// binfmt_misc, for one).
std::string childFailureText(int run, int runs, const ChildOutcome& child) {
  std::string text = child.output;
  if (!text.empty() && text.back() != '\n') text += '\n';
  const std::string which = "run " + std::to_string(run) + " of " + std::to_string(runs);
  // Status 1 with some output matches neither branch, so the child's own message stands alone.
  // Status 0 gets here when the times line was missing: "Error - run 2 of 3 ended without its
  // result (exit status 0)".
  if (!child.ending.empty())
    text += "Error - " + which + " ended without its result: its process " + child.ending + '\n';
  else if (child.exitStatus != 1 || child.output.empty())
    text += "Error - " + which + " ended without its result (exit status " +
            std::to_string(child.exitStatus) +
            (child.exitStatus == 127 ? ": its program file could not be started" : "") + ")\n";
  return text;
}

}  // namespace

ChildOutcome runThisProgram(const char* startName, const std::vector<std::string>& arguments,
                            const char* selfLink) {
#ifdef _WIN32
  (void)startName;
  (void)selfLink;
  const std::wstring program = thisProgramFile();
  if (program.empty()) return startFailure("its program file is unknown");
  return runChild(program, arguments);
#else
  return runChild(selfLink, startName, arguments);
#endif
}

MeasuredRun measuredChildRun(int run, int runs, const ChildOutcome& child) {
  MeasuredRun measured{{0, 0}, child.processId, "", {"", 0}};
  // The status is tested first, so output of a failed child is not parsed; a child that did not
  // start has -1 and fails here too. On success the process identifier the child reported replaces
  // the one known from the start.
  if (child.exitStatus != 0 ||
      !readChildOutput(child.output, measured.trace, measured.times, measured.processId))
    measured.failure = {childFailureText(run, runs, child), 1};
  return measured;
}

long thisProcessId() {
#ifdef _WIN32
  return static_cast<long>(GetCurrentProcessId());
#else
  return static_cast<long>(getpid());
#endif
}

std::string timesLine(const RunTimes& times, long processId) {
  // 17 significant digits bring a double back unchanged. Such a number takes at most 24
  // characters, so the line stays well below 160.
  char line[160];
  std::snprintf(line, sizeof line, "times wall=%.17g cpu=%.17g process=%ld\n", times.wallSeconds,
                times.cpuSeconds, processId);
  return line;
}

bool readChildOutput(const std::string& output, std::string& trace, RunTimes& times,
                     long& processId) {
  if (output.empty() || output.back() != '\n') return false;
  // The search starts before the final newline and so finds the end of the line above. For
  // "a\ntimes ...\n" it finds index 1 and the last line starts at 2. For "\n" alone the
  // subtraction wraps to npos, the last line comes out empty and the parse fails.
  const size_t lineEnd = output.rfind('\n', output.size() - 2);
  const size_t start = lineEnd == std::string::npos ? 0 : lineEnd + 1;
  const std::string line = output.substr(start);
  // Receives the character after the process number, which must be the newline: "process=12 x" is
  // refused. A refusal may leave times and processId partly overwritten, but not trace.
  char end = 0;
  if (std::sscanf(line.c_str(), "times wall=%lf cpu=%lf process=%ld%c", &times.wallSeconds,
                  &times.cpuSeconds, &processId, &end) != 4 ||
      end != '\n')
    return false;
  trace = output.substr(0, start);
  return true;
}
