// A file replaced whole or not at all, as a record must be: a record written in place over an
// older one on a disk that fills up would leave the start of the new record where the old one was.
//
// The contents go to a new file of a unique name in the same folder (created exclusively, with the
// permissions of any new file of the user), which is written, flushed to the disk and then renamed
// over the old file, which a rename replaces at once. On any failure the new file is removed and
// the old one is left as it was. The steps are shared (durable_file.cpp); the system's calls that
// make them are each platform family's (durable_file_posix.cpp: open, write, fsync, close, rename;
// durable_file_windows.cpp: CreateFileW, WriteFile, FlushFileBuffers, CloseHandle, MoveFileExW with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH), behind a table that the tests fill with
// stand-ins failing one step each.
#ifndef PENDROX_TOOLS_DURABLE_FILE_H
#define PENDROX_TOOLS_DURABLE_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>

// The system's calls of a whole write. Each returns "" when it succeeded, else the system's words
// for why it failed (strerror's on POSIX, FormatMessage's on Windows).
struct FileCalls {
  // Creates path as a new file and opens it for writing into *handle; fails when a file of that
  // name exists, and then sets *taken.
  std::string (*create)(const std::string& path, std::intptr_t* handle, bool* taken);
  // Writes all size bytes of data.
  std::string (*write)(std::intptr_t handle, const char* data, std::size_t size);
  // Hands what was written to the disk (fsync, FlushFileBuffers).
  std::string (*flush)(std::intptr_t handle);
  std::string (*close)(std::intptr_t handle);
  // Renames from over to, which it replaces if it exists.
  std::string (*replace)(const std::string& from, const std::string& to);
  // Removes path; a failure leaves nothing more to do.
  void (*remove)(const std::string& path);
  // This process's identifier, part of the new file's name.
  unsigned long (*processId)();
};

// The calls of this system (durable_file_posix.cpp or durable_file_windows.cpp).
const FileCalls& systemFileCalls();

// How many names a write tries for its new file before it gives up: a name is taken only where a
// process of the same identifier was ended during its write.
constexpr int kNewFileNames = 100;

// The name of the new file beside path for the given attempt: ".NAME.PID-ATTEMPT.tmp" in path's
// folder.
std::string newFileBeside(const std::string& path, unsigned long processId, int attempt);

// Writes contents to path as above; returns "" or why it failed, in the system's words. A path
// that names an existing file of no regular kind (a device such as /dev/stdout, a pipe) holds no
// older file to keep: it is written in place. A symbolic link is followed, so that the file it
// names is replaced and the link kept.
std::string writeFileWhole(const std::string& path, const std::string& contents,
                           const FileCalls& calls = systemFileCalls());

// Whether the folder of path takes the new file of writeFileWhole: creates it and removes it at
// once; returns "" or why it cannot. Nothing for a path of no regular kind, written in place.
std::string checkFolderTakesNewFile(const std::string& path,
                                    const FileCalls& calls = systemFileCalls());

#endif  // PENDROX_TOOLS_DURABLE_FILE_H
