// The program's checksum on Linux: libmd's SHA-256 of its file (program_file.h).
#include "program_checksum.h"
#include "program_file.h"

#ifdef PENDROX_HAVE_LIBMD
#include <sha2.h>
#endif

#ifdef PENDROX_HAVE_LIBMD

bool platformSha256(std::FILE* file, Sha256Digest& digest) {
  SHA2_CTX context;
  SHA256Init(&context);
  const bool whole = readWholeFile(file, [&context](const unsigned char* bytes, std::size_t count) {
    SHA256Update(&context, bytes, count);
    // SHA256Update reports no failure, so only a failed read makes whole false.
    return true;
  });
  // This writes digest even after a failed read; callers must go by the returned flag.
  SHA256Final(digest.data(), &context);
  return whole;
}

#else

// Leaves the file unread; sha256AndClose still closes it.
bool platformSha256(std::FILE*, Sha256Digest&) { return false; }

#endif

std::string programSha256() { return fileSha256(programFile().string()); }
