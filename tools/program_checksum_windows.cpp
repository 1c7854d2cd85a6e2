// The program's checksum on Windows: CNG's SHA-256 of the module's own file (program_file.h).
#include <windows.h>
// (After windows.h, whose types it uses.)
#include <bcrypt.h>

#include <vector>

#include "program_checksum.h"
#include "program_file.h"

namespace {

bool succeeded(NTSTATUS status) { return status >= 0; }

// The digest of file with an open SHA-256 provider; the hash object's memory is ours, as
// Windows before 8 requires.
bool digestWith(BCRYPT_ALG_HANDLE algorithm, std::FILE* file, Sha256Digest& digest) {
  DWORD objectSize = 0;
  ULONG written = 0;
  if (!succeeded(BCryptGetProperty(algorithm, BCRYPT_OBJECT_LENGTH,
                                   reinterpret_cast<PUCHAR>(&objectSize), sizeof objectSize,
                                   &written, 0)))
    return false;
  std::vector<UCHAR> object(objectSize);
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (!succeeded(BCryptCreateHash(algorithm, &hash, object.data(), objectSize, nullptr, 0, 0)))
    return false;
  const bool whole = readWholeFile(file, [hash](const unsigned char* bytes, std::size_t count) {
    return succeeded(BCryptHashData(hash, const_cast<PUCHAR>(bytes), static_cast<ULONG>(count), 0));
  });
  const bool finished = whole && succeeded(BCryptFinishHash(hash, digest.data(),
                                                            static_cast<ULONG>(digest.size()), 0));
  BCryptDestroyHash(hash);
  return finished;
}

}  // namespace

bool platformSha256(std::FILE* file, Sha256Digest& digest) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!succeeded(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
    return false;
  const bool whole = digestWith(algorithm, file, digest);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return whole;
}

std::string programSha256() {
  // Opened by its wide name: the ANSI code page may not spell the folder's name.
  const std::filesystem::path file = programFile();
  return file.empty() ? "" : sha256AndClose(_wfopen(file.c_str(), L"rb"));
}
