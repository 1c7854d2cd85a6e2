/*
 * Turns a file into the hexadecimal text of its SHA-256. fileSha256 opens it, and sha256AndClose
 * hashes it through platformSha256, closes it whatever the result and gives an empty string on
 * failure.
 */
#include "program_checksum.h"

#include <vector>

namespace {

// Large enough that a program file of a few megabytes takes few reads.
constexpr std::size_t kReadBufferSize = 64 * 1024;

std::string hexOf(const Sha256Digest& digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const unsigned char byte : digest) {
    // High half first: the byte 0x4f becomes "4f".
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xf];
  }
  return hex;
}

}  // namespace

bool readWholeFile(std::FILE* file,
                   const std::function<bool(const unsigned char* bytes, std::size_t count)>& add) {
  std::vector<unsigned char> buffer(kReadBufferSize);
  std::size_t count;
  while ((count = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
    if (!add(buffer.data(), count)) return false;
  }
  // fread returns 0 at the end and on an error alike; ferror tells them apart.
  return !std::ferror(file);
}

std::string sha256AndClose(std::FILE* file) {
  if (file == nullptr) return "";
  Sha256Digest digest{};
  const bool whole = platformSha256(file, digest);
  std::fclose(file);
  return whole ? hexOf(digest) : "";
}

std::string fileSha256(const std::string& path) {
  return sha256AndClose(std::fopen(path.c_str(), "rb"));
}
