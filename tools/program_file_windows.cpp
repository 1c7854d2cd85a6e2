#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "program_file.h"

// The module's full path, however long: GetModuleFileNameW cuts it to the buffer without saying
// how much is needed, so the buffer doubles until the path fits (32767 characters at most).
std::filesystem::path programFile() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, &name[0], static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) return name.substr(0, length);
    if (name.size() >= 32768) return {};
    name.resize(name.size() * 2);
  }
}
