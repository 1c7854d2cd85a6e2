// The whole write of a file (tools/durable_file.h): over stand-in calls, every step's failure
// leaves the old file as it was and no new file behind; over the system's calls (POSIX here, the
// Windows ones under Wine), an old file replaced in a real folder.
#include "durable_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

// The stand-ins' disk: its files by name, the open files by handle, and the calls made.
struct StandInDisk {
  std::map<std::string, std::string> files;
  std::map<std::intptr_t, std::string> open;
  std::vector<std::string> calls;
  std::string failing;  // the call that fails ("create", "write", ...); empty: none
  int takenNames = 0;   // how many creates find their name taken
};
StandInDisk disk;

std::string create(const std::string& path, std::intptr_t* handle, bool* taken) {
  disk.calls.push_back("create " + path);
  if (disk.takenNames > 0) {
    disk.takenNames--;
    *taken = true;
    return "File exists";
  }
  if (disk.failing == "create") return "Permission denied";
  if (disk.files.count(path) != 0) {
    *taken = true;
    return "File exists";
  }
  disk.files[path] = "";
  *handle = static_cast<std::intptr_t>(disk.open.size()) + 3;
  disk.open[*handle] = path;
  return "";
}

// A failing write has put the first byte on the disk, as a disk that fills up does.
std::string write(std::intptr_t handle, const char* data, std::size_t size) {
  disk.calls.push_back("write");
  std::string& file = disk.files.at(disk.open.at(handle));
  if (disk.failing == "write") {
    file.append(data, size > 0 ? 1 : 0);
    return "No space left on device";
  }
  file.append(data, size);
  return "";
}

std::string flush(std::intptr_t) {
  disk.calls.push_back("flush");
  return disk.failing == "flush" ? "Input/output error" : "";
}

std::string close(std::intptr_t handle) {
  disk.calls.push_back("close");
  disk.open.erase(handle);
  return disk.failing == "close" ? "Input/output error" : "";
}

std::string replace(const std::string& from, const std::string& to) {
  disk.calls.push_back("replace " + from + " " + to);
  if (disk.failing == "replace") return "Permission denied";
  disk.files[to] = disk.files.at(from);
  disk.files.erase(from);
  return "";
}

void remove(const std::string& path) {
  disk.calls.push_back("remove " + path);
  disk.files.erase(path);
}

unsigned long processId() { return 42; }

const FileCalls kStandIns = {create, write, flush, close, replace, remove, processId};

// A folder that no real disk holds, so that the write takes its path as a new file's.
const std::string kFolder = "no-folder-of-the-stand-ins/";
const std::string kRecord = kFolder + "record.json";
const std::string kNew = kFolder + ".record.json.42-0.tmp";

TEST(DurableFile, EachStepsFailureLeavesTheOldFileAndNoNewOne) {
  struct Case {
    const char* failing;
    const char* why;  // the failure's words, returned as the system gave them
    std::vector<std::string> calls;
  };
  const std::string created = "create " + kNew;
  const std::string removed = "remove " + kNew;
  const std::string replaced = "replace " + kNew + " " + kRecord;
  const Case cases[] = {
      {"", "", {created, "write", "flush", "close", replaced}},
      {"create", "Permission denied", {created}},
      {"write", "No space left on device", {created, "write", "close", removed}},
      {"flush", "Input/output error", {created, "write", "flush", "close", removed}},
      {"close", "Input/output error", {created, "write", "flush", "close", removed}},
      {"replace", "Permission denied", {created, "write", "flush", "close", replaced, removed}},
  };
  for (const Case& c : cases) {
    disk = StandInDisk{};
    disk.files[kRecord] = "the old record";
    disk.failing = c.failing;
    EXPECT_EQ(writeFileWhole(kRecord, "the new record", kStandIns), c.why) << c.failing;
    EXPECT_EQ(disk.calls, c.calls) << c.failing;
    const std::map<std::string, std::string> left = {
        {kRecord, *c.failing == '\0' ? "the new record" : "the old record"}};
    EXPECT_EQ(disk.files, left) << c.failing;
    EXPECT_TRUE(disk.open.empty()) << c.failing << ": a file is left open";
  }
}

// A name that is taken (left by a process of the same identifier that was ended while it wrote)
// is passed over for the next; when every name is taken, the write says so and changes nothing.
TEST(DurableFile, ANewFileTakesTheFirstNameNotTaken) {
  struct Case {
    int taken;
    const char* why;
    const char* left;  // the record after the write
  };
  const Case cases[] = {
      {0, "", "the new record"},
      {2, "", "the new record"},
      {kNewFileNames - 1, "", "the new record"},
      {kNewFileNames,
       "the names of its new file are all taken (no-folder-of-the-stand-ins/.record.json.42-0.tmp "
       "to -99.tmp)",
       "the old record"},
  };
  for (const Case& c : cases) {
    disk = StandInDisk{};
    disk.files[kRecord] = "the old record";
    disk.takenNames = c.taken;
    EXPECT_EQ(writeFileWhole(kRecord, "the new record", kStandIns), c.why) << c.taken;
    EXPECT_EQ(disk.files, (std::map<std::string, std::string>{{kRecord, c.left}})) << c.taken;
    const int creates = c.taken < kNewFileNames ? c.taken + 1 : kNewFileNames;
    ASSERT_GE(disk.calls.size(), static_cast<std::size_t>(creates)) << c.taken;
    EXPECT_EQ(disk.calls[static_cast<std::size_t>(creates - 1)],
              "create " + newFileBeside(kRecord, 42, creates - 1))
        << c.taken;
  }
}

TEST(DurableFile, TheNewFileLiesBesideTheOldOne) {
  struct Case {
    const char* path;
    const char* beside;
  };
  const Case cases[] = {
      {"record.json", ".record.json.7-0.tmp"},
      {"records/record.json", "records/.record.json.7-0.tmp"},
      {"/a/b/r", "/a/b/.r.7-0.tmp"},
  };
  for (const Case& c : cases) EXPECT_EQ(newFileBeside(c.path, 7, 0), c.beside);
#ifdef _WIN32
  EXPECT_EQ(newFileBeside("C:\\records\\record.json", 7, 3), "C:\\records\\.record.json.7-3.tmp");
  EXPECT_EQ(newFileBeside("C:record.json", 7, 0), "C:.record.json.7-0.tmp");
#endif
}

// The folder is tried before the runs with a new file that is removed at once.
TEST(DurableFile, TheFolderIsTriedWithANewFileRemovedAtOnce) {
  disk = StandInDisk{};
  disk.files[kRecord] = "the old record";
  EXPECT_EQ(checkFolderTakesNewFile(kRecord, kStandIns), "");
  EXPECT_EQ(disk.calls, (std::vector<std::string>{"create " + kNew, "close", "remove " + kNew}));
  EXPECT_EQ(disk.files, (std::map<std::string, std::string>{{kRecord, "the old record"}}));
  disk = StandInDisk{};
  disk.failing = "create";
  EXPECT_EQ(checkFolderTakesNewFile(kRecord, kStandIns), "Permission denied");
  EXPECT_TRUE(disk.files.empty());
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

// The system's calls: an old file replaced whole, a new one written, a missing folder refused,
// and nothing else left in the folder.
TEST(DurableFile, TheSystemsCallsReplaceAFileInARealFolder) {
  const TempFolder folder;
  const std::string record = folder.write("record.json", "the old record, longer than the new");
  EXPECT_EQ(writeFileWhole(record, "the new record"), "");
  EXPECT_EQ(readFile(record), "the new record");
  EXPECT_EQ(writeFileWhole(folder.file("second.json"), std::string(100000, 'x')), "");
  EXPECT_EQ(readFile(folder.file("second.json")), std::string(100000, 'x'));
  std::vector<std::string> names = namesIn(folder.path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"record.json", "second.json"}));
  EXPECT_EQ(checkFolderTakesNewFile(record), "");
  EXPECT_NE(writeFileWhole(folder.file("no-such-folder/record.json"), "x"), "");
  EXPECT_NE(checkFolderTakesNewFile(folder.file("no-such-folder/record.json")), "");
  EXPECT_EQ(namesIn(folder.path()).size(), 2u);
}

#ifndef _WIN32
// A symbolic link is kept: the file it names is replaced, beside which the new file was made.
TEST(DurableFile, ALinkIsFollowedAndKept) {
  const TempFolder folder;
  const std::string record = folder.write("records/record.json", "the old record");
  std::filesystem::create_symlink("records/record.json", folder.file("link.json"));
  EXPECT_EQ(writeFileWhole(folder.file("link.json"), "the new record"), "");
  EXPECT_TRUE(std::filesystem::is_symlink(folder.file("link.json")));
  EXPECT_EQ(readFile(record), "the new record");
  EXPECT_EQ(namesIn(folder.file("records")), (std::vector<std::string>{"record.json"}));
}
#endif

}  // namespace
