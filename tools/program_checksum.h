// The SHA-256 of the running program's own file, so that a record names the program that made it
// and can be matched with the checksums a release publishes for its programs.
//
// The reading of the file and the digest's text are shared (program_checksum.cpp); the digest
// itself and the opening of the program's own file (program_file.h) are each platform's
// (program_checksum_<platform>.cpp): the platform's maintained SHA-256 (libmd's on Linux,
// statically linked into the release programs; the system's CNG, bcrypt.dll, on Windows;
// CommonCrypto, in libSystem, on macOS). A build without one says "unknown" with an empty string
// rather than guess.
#ifndef PENDROX_TOOLS_PROGRAM_CHECKSUM_H
#define PENDROX_TOOLS_PROGRAM_CHECKSUM_H

#include <array>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

// The SHA-256 of the file at path, as 64 lower-case hexadecimal digits; empty when the file cannot
// be read or the platform has no digest.
std::string fileSha256(const std::string& path);

// The SHA-256 of this program's own file (programFile); empty when unknown.
std::string programSha256();

// Shared by the platform files.
//
using Sha256Digest = std::array<unsigned char, 32>;
// Hands every byte of an open file to add, in order, in pieces; false when a read fails (a folder,
// an I/O error) or add refuses a piece, so that a partial file never passes for the whole one.
bool readWholeFile(std::FILE* file,
                   const std::function<bool(const unsigned char* bytes, std::size_t count)>& add);
// fileSha256 of a file opened for reading, which it closes; empty when file is null.
std::string sha256AndClose(std::FILE* file);

// Each platform's (program_checksum_<platform>.cpp), besides programSha256.
//
// The SHA-256 of every byte of an open file by the platform's digest; false when a read fails or
// the build has no digest.
bool platformSha256(std::FILE* file, Sha256Digest& digest);

#endif  // PENDROX_TOOLS_PROGRAM_CHECKSUM_H
