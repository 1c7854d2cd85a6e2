#!/usr/bin/env python3
"""Checks the code signature of a program's arm64 code: macho_signature.py PROGRAM

PROGRAM is a Mach-O program, universal or of arm64 alone. macOS starts arm64 code only with a
valid signature; the linker signs it ad hoc (no certificate), and a change of its bytes after
the link (a strip, a wrong join of a universal program) makes the signature false. The check
does what the system does with the code directory: every page of the arm64 code up to the
signature hashes to the value the directory holds for it. It prints one line about the
signature and ends with status 0, or says what is wrong and ends with status 1.

The formats, as Apple's headers (mach-o/fat.h, mach-o/loader.h) and its code-signing sources
(cs_blobs.h) define them: a universal header and its slices' table big-endian; the Mach-O
header and load commands little-endian (arm64); the signature's blobs big-endian.
"""
import hashlib
import struct
import sys

FAT_MAGIC = 0xCAFEBABE
FAT_MAGIC_64 = 0xCAFEBABF
MH_MAGIC_64 = 0xFEEDFACF
CPU_TYPE_ARM64 = 0x0100000C
LC_CODE_SIGNATURE = 0x1D
CSMAGIC_EMBEDDED_SIGNATURE = 0xFADE0CC0
CSMAGIC_CODEDIRECTORY = 0xFADE0C02
CSSLOT_CODEDIRECTORY = 0
CS_ADHOC = 0x2
HASHES = {1: ("SHA-1", hashlib.sha1, 20), 2: ("SHA-256", hashlib.sha256, 32)}


class Unsigned(Exception):
    pass


def arm64_slice(data):
    """The bytes of the arm64 code in DATA: the whole file, or the slice of a universal one."""
    (magic,) = struct.unpack_from(">I", data, 0)
    if magic in (FAT_MAGIC, FAT_MAGIC_64):
        (count,) = struct.unpack_from(">I", data, 4)
        entry, size_of_entry = (">iiIII", 20) if magic == FAT_MAGIC else (">iiQQII", 32)
        for index in range(count):
            cpu, _, offset, size = struct.unpack_from(entry, data, 8 + index * size_of_entry)[:4]
            if cpu == CPU_TYPE_ARM64:
                return data[offset : offset + size]
        raise Unsigned("the universal program has no arm64 code")
    return data


def signature_of(code):
    """(offset, size) of the signature that the arm64 code's LC_CODE_SIGNATURE names."""
    magic, cpu, _, _, commands, _ = struct.unpack_from("<IiiIII", code, 0)
    if magic != MH_MAGIC_64 or cpu != CPU_TYPE_ARM64:
        raise Unsigned("no 64-bit arm64 Mach-O header")
    at = 32
    for _ in range(commands):
        command, size = struct.unpack_from("<II", code, at)
        if command == LC_CODE_SIGNATURE:
            return struct.unpack_from("<II", code, at + 8)
        at += size
    raise Unsigned("no LC_CODE_SIGNATURE: the arm64 code is not signed")


def code_directory(signature):
    """The code directory blob of an embedded signature."""
    magic, _, count = struct.unpack_from(">III", signature, 0)
    if magic != CSMAGIC_EMBEDDED_SIGNATURE:
        raise Unsigned(f"the signature's magic is {magic:#x}, not an embedded signature")
    for index in range(count):
        slot, offset = struct.unpack_from(">II", signature, 12 + index * 8)
        if slot == CSSLOT_CODEDIRECTORY:
            (magic,) = struct.unpack_from(">I", signature, offset)
            if magic != CSMAGIC_CODEDIRECTORY:
                raise Unsigned(f"the code directory's magic is {magic:#x}")
            return signature[offset:]
    raise Unsigned("the signature holds no code directory")


def check(data):
    code = arm64_slice(data)
    offset, size = signature_of(code)
    if offset + size > len(code):
        raise Unsigned("the signature lies past the end of the arm64 code")
    directory = code_directory(code[offset : offset + size])
    (_, _, _, flags, hashes_at, identifier_at, _, slots, limit, hash_size, hash_type, _,
     page_shift) = struct.unpack_from(">IIIIIIIIIBBBB", directory, 0)
    if hash_type not in HASHES or HASHES[hash_type][2] != hash_size:
        raise Unsigned(f"hash type {hash_type} of {hash_size} bytes is not one this check knows")
    name, hash_function, _ = HASHES[hash_type]
    page = 1 << page_shift
    if limit != offset or slots != (limit + page - 1) // page:
        raise Unsigned(f"the code directory covers {limit} bytes in {slots} pages; the code "
                       f"before the signature is {offset} bytes")
    for index in range(slots):
        held = directory[hashes_at + index * hash_size : hashes_at + (index + 1) * hash_size]
        if hash_function(code[index * page : min((index + 1) * page, limit)]).digest() != held:
            raise Unsigned(f"page {index} of {slots} does not hash to the code directory's value:"
                           " the code changed after it was signed")
    identifier = directory[identifier_at : directory.index(b"\0", identifier_at)].decode()
    kind = "ad hoc" if flags & CS_ADHOC else f"flags {flags:#x}"
    return f"identifier {identifier}, {kind}, {slots} pages of {page} bytes, {name}: all match"


def main(arguments):
    if len(arguments) != 1:
        sys.exit("usage: macho_signature.py PROGRAM")
    with open(arguments[0], "rb") as program:
        data = program.read()
    try:
        print(check(data))
    except (Unsigned, struct.error, ValueError) as problem:
        print(f"{arguments[0]}: {problem}")
        sys.exit(1)


if __name__ == "__main__":
    main(sys.argv[1:])
