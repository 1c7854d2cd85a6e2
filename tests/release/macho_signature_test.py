#!/usr/bin/env python3
"""The check of a macOS program's code signature (tests/release/macho_signature.py), held to
small signed Mach-O programs built here as the linker signs the release's arm64 code: an ad-hoc
code directory of SHA-256 hashes, one for each page of 16384 bytes of the code before the
signature, the last page a part of one. The intact program passes, thin or universal; a byte
changed in any page of the arm64 code, or in a hash of the directory, fails the check, which names
the page; so do a directory that covers less than the code and code without a signature.
"""
import hashlib
import os
import struct
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "macho_signature.py")

PAGE_SHIFT = 14
PAGE = 1 << PAGE_SHIFT
PAGES = 6
CODE_SIZE = (PAGES - 1) * PAGE + 5000  # the code before the signature; its last page a part
IDENTIFIER = b"pendrox"
CPU_TYPE_X86_64 = 0x01000007
CPU_TYPE_ARM64 = 0x0100000C


def code_directory(code, limit):
    """An ad-hoc code directory of code[:limit], as the linker writes it (version 0x20400, flags
    linker-signed and ad hoc)."""
    header_size = 88
    hashes_at = header_size + len(IDENTIFIER) + 1
    slots = (limit + PAGE - 1) // PAGE
    hashes = b"".join(hashlib.sha256(code[i * PAGE : min((i + 1) * PAGE, limit)]).digest()
                      for i in range(slots))
    length = hashes_at + len(hashes)
    header = struct.pack(">IIIIIIIIIBBBB", 0xFADE0C02, length, 0x20400, 0x20002, hashes_at,
                         header_size, 0, slots, limit, 32, 2, 0, PAGE_SHIFT)
    header += struct.pack(">IIIIQQQQ", 0, 0, 0, 0, 0, 0, limit, 1)  # to execSegFlags
    return header + IDENTIFIER + b"\0" + hashes


def arm64_program(signed=True, limit=CODE_SIZE):
    """A Mach-O arm64 executable of CODE_SIZE bytes of code and its signature of code[:limit]."""
    blob_size = 12 + 8 + 88 + len(IDENTIFIER) + 1 + 32 * ((limit + PAGE - 1) // PAGE)
    commands = struct.pack("<IIII", 0x1D, 16, CODE_SIZE, blob_size) if signed else b""
    header = struct.pack("<IiiIIIII", 0xFEEDFACF, CPU_TYPE_ARM64, 0, 2, 1 if signed else 0,
                         len(commands), 0, 0)
    code = header + commands
    code += bytes((i * 7 + i // 251) % 256 for i in range(CODE_SIZE - len(code)))
    if not signed:
        return code
    directory = code_directory(code, limit)
    blob = struct.pack(">III", 0xFADE0CC0, blob_size, 1) + struct.pack(">II", 0, 20) + directory
    assert len(blob) == blob_size
    return code + blob


def universal(arm64):
    """A universal program of a stand-in x86_64 slice (unsigned, as Intel code may be) and arm64."""
    x86_64 = struct.pack("<IiiIIIII", 0xFEEDFACF, CPU_TYPE_X86_64, 3, 2, 0, 0, 0, 0).ljust(PAGE,
                                                                                          b"\1")
    header = struct.pack(">II", 0xCAFEBABE, 2)
    header += struct.pack(">iiIII", CPU_TYPE_X86_64, 3, PAGE, len(x86_64), PAGE_SHIFT)
    header += struct.pack(">iiIII", CPU_TYPE_ARM64, 0, 2 * PAGE, len(arm64), PAGE_SHIFT)
    return header.ljust(PAGE, b"\0") + x86_64 + arm64


def changed(data, at):
    return data[:at] + bytes([data[at] ^ 0x40]) + data[at + 1:]


def hash_of_page(program, page):
    """Where the directory of an arm64 program holds the hash of page."""
    directory = program.index(struct.pack(">I", 0xFADE0C02), CODE_SIZE)
    (hashes_at,) = struct.unpack_from(">I", program, directory + 16)
    return directory + hashes_at + page * 32


class Signature(unittest.TestCase):
    def check(self, data):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "pendrox")
            with open(path, "wb") as program:
                program.write(data)
            done = subprocess.run([sys.executable, CHECK, path], capture_output=True, text=True,
                                  check=False)
            return done.returncode, done.stdout.replace(path, "PROGRAM")

    def test_the_intact_program_passes(self):
        thin = arm64_program()
        for why, data in (("thin", thin), ("universal", universal(thin)),
                          ("a byte of the x86_64 code changed", changed(universal(thin), PAGE))):
            with self.subTest(why):
                self.assertEqual(self.check(data),
                                 (0, "identifier pendrox, ad hoc, 6 pages of 16384 bytes, "
                                     "SHA-256: all match\n"))

    def test_a_byte_changed_in_any_page_fails(self):
        thin = arm64_program()
        for page, at in ((0, 100), (1, PAGE), (3, 3 * PAGE + 777), (5, 5 * PAGE + 10),
                         (5, CODE_SIZE - 1)):
            for why, data in (("thin", changed(thin, at)),
                              ("universal", universal(changed(thin, at)))):
                with self.subTest(f"page {page}, byte {at}, {why}"):
                    self.assertEqual(self.check(data),
                                     (1, f"PROGRAM: page {page} of 6 does not hash to the code "
                                         "directory's value: the code changed after it was "
                                         "signed\n"))

    def test_a_changed_hash_fails(self):
        thin = arm64_program()
        for page in (0, 5):
            with self.subTest(f"the hash of page {page}"):
                status, said = self.check(changed(thin, hash_of_page(thin, page)))
                self.assertEqual(status, 1)
                self.assertIn(f"page {page} of 6 does not hash", said)

    def test_a_directory_of_less_than_the_code_fails(self):
        status, said = self.check(arm64_program(limit=CODE_SIZE - PAGE))
        self.assertEqual(status, 1)
        self.assertIn(f"the code directory covers {CODE_SIZE - PAGE} bytes in 5 pages; the code "
                      f"before the signature is {CODE_SIZE} bytes", said)

    def test_unsigned_code_fails(self):
        for why, data in (("thin", arm64_program(signed=False)),
                          ("universal", universal(arm64_program(signed=False)))):
            with self.subTest(why):
                self.assertEqual(self.check(data), (1, "PROGRAM: no LC_CODE_SIGNATURE: the arm64 "
                                                       "code is not signed\n"))


if __name__ == "__main__":
    unittest.main()
