// The calls of a whole write on POSIX systems: open with O_CREAT | O_EXCL (mode 0666, less the
// umask, as any new file), write, fsync, close and rename, then an fsync of the folder, which
// holds the rename.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "durable_file.h"

namespace {

std::string systemError() { return std::strerror(errno); }

std::string createFile(const std::string& path, std::intptr_t* handle, bool* taken) {
  int descriptor = -1;
  do {
    descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  *taken = descriptor < 0 && errno == EEXIST;
  *handle = descriptor;
  return descriptor < 0 ? systemError() : "";
}

std::string writeFile(std::intptr_t handle, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(static_cast<int>(handle), data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return systemError();
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return "";
}

std::string flushFile(std::intptr_t handle) {
  return fsync(static_cast<int>(handle)) == 0 ? "" : systemError();
}

std::string closeFile(std::intptr_t handle) {
  return ::close(static_cast<int>(handle)) == 0 ? "" : systemError();
}

// After the rename, the folder's own entry is flushed where the system can (not every file
// system flushes a folder): the record is then on the disk under its name. The rename has
// happened either way, so a failure here is no failure of the write.
std::string replaceFile(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return systemError();
  const std::size_t separator = to.find_last_of('/');
  const std::string folder = separator == std::string::npos ? "." : to.substr(0, separator + 1);
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor >= 0) {
    fsync(descriptor);
    ::close(descriptor);
  }
  return "";
}

void removeFile(const std::string& path) { unlink(path.c_str()); }

unsigned long thisProcess() { return static_cast<unsigned long>(getpid()); }

}  // namespace

const FileCalls& systemFileCalls() {
  static const FileCalls calls = {createFile,  writeFile,  flushFile,  closeFile,
                                  replaceFile, removeFile, thisProcess};
  return calls;
}
