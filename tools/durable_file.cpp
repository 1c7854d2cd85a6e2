// The steps of a whole write (durable_file.h), over the system's calls.
#include "durable_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// A path that names an existing file of no regular kind: a device, a pipe, a folder (whose write
// then fails in place, saying so).
bool writtenInPlace(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  return !error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

std::string writeInPlace(const std::string& path, const std::string& contents) {
  errno = 0;
  std::ofstream file(path, std::ios::out | std::ios::trunc | std::ios::binary);
  file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  file.close();
  if (file) return "";
  return errno != 0 ? std::strerror(errno) : "the write failed";
}

// The file that a write replaces: path, or on POSIX systems the file that its symbolic link names.
// (A Windows user links files rarely, and only with a privilege.)
std::string fileToReplace(const std::string& path) {
#ifdef _WIN32
  return path;
#else
  std::error_code error;
  if (!std::filesystem::is_symlink(path, error)) return path;
  const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
  return error ? path : target.string();
#endif
}

// Creates the new file beside path under the first name not taken; names it in name.
std::string createNewFile(const std::string& path, const FileCalls& calls, std::string& name,
                          std::intptr_t& handle) {
  for (int attempt = 0; attempt < kNewFileNames; attempt++) {
    name = newFileBeside(path, calls.processId(), attempt);
    bool taken = false;
    const std::string why = calls.create(name, &handle, &taken);
    if (!taken) return why;
  }
  return "the names of its new file are all taken (" + newFileBeside(path, calls.processId(), 0) +
         " to -" + std::to_string(kNewFileNames - 1) + ".tmp)";
}

}  // namespace

std::string newFileBeside(const std::string& path, unsigned long processId, int attempt) {
#ifdef _WIN32
  const std::size_t separator = path.find_last_of("/\\:");
#else
  const std::size_t separator = path.find_last_of('/');
#endif
  const std::size_t name = separator == std::string::npos ? 0 : separator + 1;
  return path.substr(0, name) + "." + path.substr(name) + "." + std::to_string(processId) + "-" +
         std::to_string(attempt) + ".tmp";
}

std::string writeFileWhole(const std::string& path, const std::string& contents,
                           const FileCalls& calls) {
  if (writtenInPlace(path)) return writeInPlace(path, contents);
  const std::string target = fileToReplace(path);
  std::string newFile;
  std::intptr_t handle = -1;
  std::string why = createNewFile(target, calls, newFile, handle);
  if (!why.empty()) return why;
  why = calls.write(handle, contents.data(), contents.size());
  if (why.empty()) why = calls.flush(handle);
  const std::string closed = calls.close(handle);
  if (why.empty()) why = closed;
  if (why.empty()) why = calls.replace(newFile, target);
  if (!why.empty()) calls.remove(newFile);
  return why;
}

std::string checkFolderTakesNewFile(const std::string& path, const FileCalls& calls) {
  if (writtenInPlace(path)) return "";
  std::string newFile;
  std::intptr_t handle = -1;
  const std::string why = createNewFile(fileToReplace(path), calls, newFile, handle);
  if (!why.empty()) return why;
  calls.close(handle);
  calls.remove(newFile);
  return "";
}
