// The digest is the platform's maintained one: libmd's SHA-256 on Linux (statically linked into
// the release programs), the system's CNG (bcrypt.dll) on Windows. A build without either says
// "unknown" with an empty string rather than guess.
#include "program_checksum.h"

#include <array>
#include <cstdio>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
// (After windows.h, whose types it uses.)
#include <bcrypt.h>
#elif defined(PENDROX_HAVE_LIBMD)
#include <sha2.h>
#endif

namespace {

// (Used only where there is a digest: unused functions would fail the build with -Werror.)
#if defined(_WIN32) || defined(PENDROX_HAVE_LIBMD)

// Large enough that a program file of a few megabytes takes few reads.
constexpr size_t kReadBufferSize = 64 * 1024;
constexpr size_t kDigestSize = 32;
using Digest = std::array<unsigned char, kDigestSize>;

std::string hexOf(const Digest& digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const unsigned char byte : digest) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xf];
  }
  return hex;
}

// Hands every byte of file to add, in order, in pieces; false when a read fails (a folder, an
// I/O error) or add refuses a piece, so that a partial file never passes for the whole one.
template <typename Add>
bool readWhole(std::FILE* file, Add add) {
  std::vector<unsigned char> buffer(kReadBufferSize);
  size_t count;
  while ((count = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
    if (!add(buffer.data(), count)) return false;
  }
  return !std::ferror(file);
}

#endif

#if defined(_WIN32)

bool succeeded(NTSTATUS status) { return status >= 0; }

// The digest of file with an open SHA-256 provider; the hash object's memory is ours, as
// Windows before 8 requires.
std::string digestWith(BCRYPT_ALG_HANDLE algorithm, std::FILE* file) {
  DWORD objectSize = 0;
  ULONG written = 0;
  if (!succeeded(BCryptGetProperty(algorithm, BCRYPT_OBJECT_LENGTH,
                                   reinterpret_cast<PUCHAR>(&objectSize), sizeof objectSize,
                                   &written, 0)))
    return "";
  std::vector<UCHAR> object(objectSize);
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (!succeeded(BCryptCreateHash(algorithm, &hash, object.data(), objectSize, nullptr, 0, 0)))
    return "";
  Digest digest{};
  const bool whole = readWhole(file, [hash](unsigned char* bytes, size_t count) {
    return succeeded(BCryptHashData(hash, bytes, static_cast<ULONG>(count), 0));
  });
  const bool finished = whole && succeeded(BCryptFinishHash(hash, digest.data(), kDigestSize, 0));
  BCryptDestroyHash(hash);
  return finished ? hexOf(digest) : "";
}

std::string digestOf(std::FILE* file) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!succeeded(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
    return "";
  const std::string hex = digestWith(algorithm, file);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return hex;
}

#elif defined(PENDROX_HAVE_LIBMD)

std::string digestOf(std::FILE* file) {
  SHA2_CTX context;
  SHA256Init(&context);
  const bool whole = readWhole(file, [&context](const unsigned char* bytes, size_t count) {
    SHA256Update(&context, bytes, count);
    return true;
  });
  Digest digest{};
  SHA256Final(digest.data(), &context);
  return whole ? hexOf(digest) : "";
}

#else

std::string digestOf(std::FILE*) { return ""; }

#endif

// The digest of an open file, which it closes; empty when it is not open.
std::string digestAndClose(std::FILE* file) {
  if (file == nullptr) return "";
  const std::string hex = digestOf(file);
  std::fclose(file);
  return hex;
}

#if defined(_WIN32)

// The module's full path, however long: GetModuleFileNameW cuts it to the buffer without saying
// how much is needed.
std::wstring ownFileName() {
  std::vector<wchar_t> name(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return L"";
    if (length < name.size()) return std::wstring(name.data(), length);
    if (name.size() >= 32768) return L"";
    name.resize(name.size() * 2);
  }
}

#endif

}  // namespace

std::string fileSha256(const std::string& path) {
  return digestAndClose(std::fopen(path.c_str(), "rb"));
}

std::string programSha256() {
#if defined(_WIN32)
  // Opened by its wide name: the ANSI code page may not spell the folder's name.
  const std::wstring name = ownFileName();
  return name.empty() ? "" : digestAndClose(_wfopen(name.c_str(), L"rb"));
#elif defined(__linux__)
  return fileSha256("/proc/self/exe");
#else
  return "";
#endif
}
