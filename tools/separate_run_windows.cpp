// Runs of this program on Windows: CreateProcessW of the module's own file, its output through a
// pipe.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "program_file.h"
#include "separate_run.h"

namespace {

// A Windows file name holds no double quote, so quoting the program and passing arguments that
// hold no space or quote needs no escaping.
std::wstring commandLine(const std::wstring& program, const std::vector<std::string>& arguments) {
  std::wstring line = L"\"" + program + L"\"";
  // Each byte is widened to one wide character by itself, which keeps ASCII arguments intact. The
  // program C:\my tools\t.exe with --verify gives "C:\my tools\t.exe" --verify.
  for (const std::string& argument : arguments)
    line += L" " + std::wstring(argument.begin(), argument.end());
  return line;
}

ChildOutcome startFailure(const char* what) {
  return {"", -1, std::string("could not be started (") + what + ")", 0};
}

ChildOutcome runChild(const std::wstring& program, const std::vector<std::string>& arguments) {
  // TRUE makes both pipe ends inheritable, as the child needs for its write end; the read end is
  // then taken out again so that it stays with this process alone.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) return startFailure("no pipe");
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // Without this flag the three handles below are ignored. They also need the TRUE passed to
  // CreateProcessW, which lets the child inherit handles.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  std::wstring line = commandLine(program, arguments);
  // CreateProcessW may write into the command line, hence the pointer into a modifiable string.
  // Naming the program separately means that Windows need not work out from the command line which
  // file to start.
  const BOOL started = CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  // Once the child holds its own write end, this copy must be closed, or ReadFile would never see
  // the pipe end and the loop below would hang.
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    return startFailure("CreateProcess failed");
  }
  ChildOutcome outcome{"", -1, "", static_cast<long>(process.dwProcessId)};
  char buffer[4096];
  DWORD count = 0;
  // ReadFile fails when the last writer has closed the pipe, which is the normal end here. Reading
  // comes before the wait so that a child with much output cannot block on a full pipe.
  while (ReadFile(readEnd, buffer, sizeof buffer, &count, nullptr) && count > 0)
    appendWithoutCarriageReturns(outcome.output, buffer, count);
  CloseHandle(readEnd);
  WaitForSingleObject(process.hProcess, INFINITE);
  // The preset 1 counts as a failed run if the exit code cannot be read.
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  // A process ended by an exception has its code here too: 0xC0000005 becomes -1073741819. The
  // ending stays empty, so measuredChildRun reports the number.
  outcome.exitStatus = static_cast<int>(exitCode);
  return outcome;
}

}  // namespace

// Both names are ignored: the module's own file is the only candidate, and there is no second
// attempt through argv[0].
ChildOutcome runThisProgram(const char*, const std::vector<std::string>& arguments, const char*) {
  const std::wstring program = programFile().wstring();
  if (program.empty()) return startFailure("its program file is unknown");
  return runChild(program, arguments);
}

long thisProcessId() { return static_cast<long>(GetCurrentProcessId()); }
