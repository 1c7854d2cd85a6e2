// The SHA-256 of a file and of the running program's own file: the known digests of FIPS 180-2,
// files that cannot be read, and this test program checked against sha256sum.
#include "program_checksum.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "program_file.h"

namespace {

const char* const kNoDigest =
    "no digest: a Linux build needs libmd (libmd-dev) when it is configured";

std::string temporaryPath(const std::string& name) {
  return (std::filesystem::path(testing::TempDir()) / ("program_checksum_" + name)).string();
}

std::string writtenFile(const std::string& name, const std::string& contents) {
  const std::string path = temporaryPath(name);
  std::ofstream(path, std::ios::binary) << contents;
  return path;
}

struct KnownDigest {
  const char* name;
  std::string contents;
  const char* sha256;
};

// FIPS 180-2, appendix B (one block, two blocks, one million "a") and the empty message. The
// million bytes span many read buffers and end in a partial one.
const KnownDigest kKnownDigests[] = {
    {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"two_blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"million_a", std::string(1000000, 'a'),
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(ProgramChecksum, KnownDigestsOfFiles) {
  for (const KnownDigest& known : kKnownDigests) {
    const std::string path = writtenFile(known.name, known.contents);
    EXPECT_EQ(fileSha256(path), known.sha256) << known.name << "; " << kNoDigest;
    std::filesystem::remove(path);
  }
}

// Bytes that a text-mode read would change (CR LF, a Windows end-of-file mark, NUL) are
// hashed as they are (the digest is sha256sum's of the same 7 bytes).
TEST(ProgramChecksum, BinaryBytesAsTheyAre) {
  const std::string path = writtenFile("binary", std::string("a\r\nb\x1a\0c", 7));
  EXPECT_EQ(fileSha256(path), "4187a64dd2406f65218ae01899b60c5ba073a44474c9df21770b2476729e6f1d")
      << kNoDigest;
  std::filesystem::remove(path);
}

TEST(ProgramChecksum, FilesThatCannotBeReadHaveNoDigest) {
  EXPECT_EQ(fileSha256(temporaryPath("missing")), "");
  EXPECT_EQ(fileSha256(""), "");
  // A folder opens on Linux, but reading it fails.
  EXPECT_EQ(fileSha256(testing::TempDir()), "");
}

// The expected checksum of this program's file: sha256sum's on Linux; under Wine, the one that
// tests/windows/program_checksum_test.sh computed on the host and passes on.
std::string expectedProgramSha256() {
  if (const char* given = std::getenv("PENDROX_EXPECTED_PROGRAM_SHA256")) return given;
#ifdef __linux__
  // Under qemu too, /proc/self/exe names the emulated program's file.
  std::error_code error;
  const std::string self = std::filesystem::canonical(programFile(), error).string();
  if (error) return "";
  std::FILE* pipe = popen(("sha256sum '" + self + "'").c_str(), "r");
  if (pipe == nullptr) return "";
  char hex[65] = {};
  const size_t read = std::fread(hex, 1, 64, pipe);
  pclose(pipe);
  return read == 64 ? hex : "";
#else
  return "";
#endif
}

TEST(ProgramChecksum, ProgramIsItsOwnFile) {
  std::error_code error;
  if (!std::filesystem::exists(programFile(), error)) {
    EXPECT_EQ(programSha256(), "") << "without its file the program's checksum is unknown";
    GTEST_SKIP() << "the program's file cannot be named here (Linux: /proc is not mounted)";
  }
  const std::string expected = expectedProgramSha256();
  if (expected.empty()) GTEST_SKIP() << "no checksum of this program's file to compare with";
  EXPECT_EQ(programSha256(), expected) << kNoDigest;
}

}  // namespace
