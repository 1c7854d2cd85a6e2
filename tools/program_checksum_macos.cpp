// The program's checksum on macOS: CommonCrypto's SHA-256 (in libSystem) of its file
// (program_file.h).
#include <CommonCrypto/CommonDigest.h>

#include "program_checksum.h"
#include "program_file.h"

static_assert(CC_SHA256_DIGEST_LENGTH == sizeof(Sha256Digest), "a SHA-256 digest's bytes");

bool platformSha256(std::FILE* file, Sha256Digest& digest) {
  CC_SHA256_CTX context;
  CC_SHA256_Init(&context);
  // readWholeFile's pieces are of its buffer's size, far below CC_LONG's 32 bits.
  const bool whole = readWholeFile(file, [&context](const unsigned char* bytes, std::size_t count) {
    CC_SHA256_Update(&context, bytes, static_cast<CC_LONG>(count));
    return true;
  });
  CC_SHA256_Final(digest.data(), &context);
  return whole;
}

std::string programSha256() { return fileSha256(programFile().string()); }
