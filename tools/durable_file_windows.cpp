// The calls of a whole write on Windows: CreateFileW with CREATE_NEW (the folder's inherited
// permissions, as any new file), WriteFile, FlushFileBuffers, CloseHandle and MoveFileExW with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, which returns once the rename is on the disk.
// Paths are in the program's code page, as its arguments and the C runtime's fopen take them.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "durable_file.h"

namespace {

// The system's words for GetLastError()'s code, without the line end and full stop that
// FormatMessage puts after them.
std::string systemError() {
  const DWORD code = GetLastError();
  char text[512];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' ||
                        text[length - 1] == '.' || text[length - 1] == ' '))
    length--;
  if (length == 0) return "Windows error " + std::to_string(code);
  return std::string(text, length);
}

std::wstring widePath(const std::string& path) {
  const int size = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  if (size <= 0) return L"";
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], size);
  wide.resize(static_cast<std::size_t>(size - 1));
  return wide;
}

HANDLE fileHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::string createFile(const std::string& path, std::intptr_t* handle, bool* taken) {
  const HANDLE file = CreateFileW(widePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  *handle = reinterpret_cast<std::intptr_t>(file);
  if (file != INVALID_HANDLE_VALUE) return "";
  const DWORD code = GetLastError();
  *taken = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
  SetLastError(code);
  return systemError();
}

std::string writeFile(std::intptr_t handle, const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD piece = size > 1u << 30 ? 1u << 30 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(fileHandle(handle), data, piece, &written, nullptr)) return systemError();
    if (written == 0) return "nothing could be written";
    data += written;
    size -= written;
  }
  return "";
}

std::string flushFile(std::intptr_t handle) {
  return FlushFileBuffers(fileHandle(handle)) ? "" : systemError();
}

std::string closeFile(std::intptr_t handle) {
  return CloseHandle(fileHandle(handle)) ? "" : systemError();
}

std::string replaceFile(const std::string& from, const std::string& to) {
  return MoveFileExW(widePath(from).c_str(), widePath(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? ""
             : systemError();
}

void removeFile(const std::string& path) { DeleteFileW(widePath(path).c_str()); }

unsigned long thisProcess() { return GetCurrentProcessId(); }

}  // namespace

const FileCalls& systemFileCalls() {
  static const FileCalls calls = {createFile,  writeFile,  flushFile,  closeFile,
                                  replaceFile, removeFile, thisProcess};
  return calls;
}
