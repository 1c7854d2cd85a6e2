// The SHA-256 of the running program's own file, so that a record names the program that made it
// and can be matched with the checksums a release publishes for its programs.
#ifndef PENDROX_TOOLS_PROGRAM_CHECKSUM_H
#define PENDROX_TOOLS_PROGRAM_CHECKSUM_H

#include <string>

// The SHA-256 of the file at path, as 64 lower-case hexadecimal digits; empty when the file cannot
// be read or the platform has no digest.
std::string fileSha256(const std::string& path);

// The SHA-256 of this program's own file (/proc/self/exe on Linux, the module's file on Windows);
// empty when unknown.
std::string programSha256();

#endif  // PENDROX_TOOLS_PROGRAM_CHECKSUM_H
