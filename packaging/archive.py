#!/usr/bin/env python3
"""Packs one release folder reproducibly: archive.py FOLDER ARCHIVE (.tar.gz or .zip).

The archive holds FOLDER under its own name, entries in name order, every time stamp set to
SOURCE_DATE_EPOCH, owner and group 0 without names, mode 755 for folders and for files that
their owner may run and 644 for the others; the gzip header carries no name and no time. So the
bytes depend only on the files' names, contents and run bits.
"""
import gzip
import os
import stat
import sys
import tarfile
import time
import zipfile


def entries(folder):
    """(name in the archive, path, is a folder) of FOLDER and everything in it, in name order."""
    top = os.path.basename(os.path.normpath(folder))
    found = [(top, folder, True)]
    for parent, folders, files in os.walk(folder):
        relative = os.path.relpath(parent, folder)
        for name in folders + files:
            inside = name if relative == "." else relative + "/" + name
            path = os.path.join(parent, name)
            found.append((top + "/" + inside, path, os.path.isdir(path)))
    return sorted(found)


def mode_of(path, is_folder):
    return 0o755 if is_folder or os.stat(path).st_mode & stat.S_IXUSR else 0o644


def write_tar_gz(folder, archive, epoch):
    with open(archive, "wb") as raw, gzip.GzipFile(
        filename="", mode="wb", fileobj=raw, mtime=0, compresslevel=9
    ) as packed, tarfile.open(fileobj=packed, mode="w", format=tarfile.GNU_FORMAT) as tar:
        for name, path, is_folder in entries(folder):
            info = tarfile.TarInfo(name)
            info.mtime = epoch
            info.mode = mode_of(path, is_folder)
            info.uid = info.gid = 0
            info.uname = info.gname = ""
            if is_folder:
                info.type = tarfile.DIRTYPE
                tar.addfile(info)
            else:
                info.size = os.path.getsize(path)
                with open(path, "rb") as source:
                    tar.addfile(info, source)


def write_zip(folder, archive, epoch):
    # Zip keeps local time without a zone; the UTC fields of the epoch are used as they are.
    date_time = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(archive, "w") as zip_file:
        for name, path, is_folder in entries(folder):
            info = zipfile.ZipInfo(name + "/" if is_folder else name, date_time)
            info.create_system = 3  # Unix, so that the modes below are read
            kind = stat.S_IFDIR if is_folder else stat.S_IFREG
            info.external_attr = (kind | mode_of(path, is_folder)) << 16
            if is_folder:
                info.external_attr |= 0x10  # the MS-DOS folder flag
                zip_file.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as source:
                    zip_file.writestr(info, source.read(), compresslevel=9)


def main(arguments):
    if len(arguments) != 2 or not os.path.isdir(arguments[0]):
        sys.exit("usage: archive.py FOLDER ARCHIVE.tar.gz|ARCHIVE.zip")
    folder, archive = arguments
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "0"))
    if archive.endswith(".tar.gz"):
        write_tar_gz(folder, archive, epoch)
    elif archive.endswith(".zip"):
        write_zip(folder, archive, epoch)
    else:
        sys.exit("archive.py: the archive must end in .tar.gz or .zip: " + archive)


if __name__ == "__main__":
    main(sys.argv[1:])
