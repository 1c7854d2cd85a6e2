// The program's checksum on Linux: libmd's SHA-256 of /proc/self/exe, which names the program's
// file (under qemu-user too, the emulated program's).
#include "program_checksum.h"

#ifdef PENDROX_HAVE_LIBMD
#include <sha2.h>
#endif

#ifdef PENDROX_HAVE_LIBMD

bool platformSha256(std::FILE* file, Sha256Digest& digest) {
  SHA2_CTX context;
  SHA256Init(&context);
  const bool whole = readWholeFile(file, [&context](const unsigned char* bytes, std::size_t count) {
    SHA256Update(&context, bytes, count);
    return true;
  });
  SHA256Final(digest.data(), &context);
  return whole;
}

#else

bool platformSha256(std::FILE*, Sha256Digest&) { return false; }

#endif

std::string programFile() { return "/proc/self/exe"; }

std::string programSha256() { return fileSha256(programFile()); }
