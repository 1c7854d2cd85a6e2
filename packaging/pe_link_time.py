#!/usr/bin/env python3
"""Sets the link time in the COFF header of Windows programs to 0: pe_link_time.py PROGRAM...

The pinned Zig's linker writes the time of the link there and takes no option against it
(Debian's mingw-w64 linker is told --no-insert-timestamp, which leaves 0:
cmake/mingw-w64-x86_64.cmake), so that two builds of one commit would differ in those four
bytes. Windows starts a program without reading the field. The header's checksum, which would
cover it, must be unset (0), as the linker leaves it; a file that is no PE program, or one with a
checksum, is an error and changes nothing.
"""
import struct
import sys

PE_SIGNATURE = b"PE\0\0"
OPTIONAL_HEADER_MAGICS = (0x10B, 0x20B)  # PE32, PE32+


def link_time_offset(data, name):
    """The offset of the COFF header's TimeDateStamp in DATA, after checking the headers."""
    if len(data) < 0x40 or data[:2] != b"MZ":
        sys.exit(f"pe_link_time.py: {name} is not a PE program (no MZ header)")
    (pe_offset,) = struct.unpack_from("<I", data, 0x3C)
    optional = pe_offset + 4 + 20
    if data[pe_offset : pe_offset + 4] != PE_SIGNATURE or len(data) < optional + 68:
        sys.exit(f"pe_link_time.py: {name} is not a PE program (no PE header)")
    (magic,) = struct.unpack_from("<H", data, optional)
    (checksum,) = struct.unpack_from("<I", data, optional + 64)
    if magic not in OPTIONAL_HEADER_MAGICS:
        sys.exit(f"pe_link_time.py: {name} has an optional header of unknown kind {magic:#x}")
    if checksum != 0:
        sys.exit(f"pe_link_time.py: {name} has a header checksum ({checksum:#x}), which a new "
                 "link time would break")
    return pe_offset + 8


def main(arguments):
    if not arguments:
        sys.exit("usage: pe_link_time.py PROGRAM...")
    for name in arguments:
        with open(name, "rb") as program:
            data = bytearray(program.read())
        offset = link_time_offset(data, name)
        struct.pack_into("<I", data, offset, 0)
        with open(name, "r+b") as program:
            program.write(data)


if __name__ == "__main__":
    main(sys.argv[1:])
