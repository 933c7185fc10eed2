#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A folder whose files fail to read from a given byte on, as a disk does.

Mounts, over FUSE, a file system at MOUNT that passes every call through to
the folder BACKING, except reads of the files that the file CONTROL names:
each line of CONTROL is a path relative to MOUNT, a tab and a byte offset,
and optionally a tab and the word "whole". A read of such a file that
reaches the offset delivers the bytes before it (a short read), and a read
that starts at or past it fails with EIO, as a bad sector or a failing USB
stick does. With "whole", a read that covers the offset fails with EIO and
delivers nothing, as a share, a read that bypasses the cache, or Windows'
ReadFile on a bad sector does. CONTROL is read at each read, so a
test sets the fault after it wrote the file. Reads go straight to this file
system (direct_io), so the offset holds to the byte rather than to the page.

Runs in the foreground until unmounted. Needs root or fusermount.

usage: failing_fs.py BACKING MOUNT CONTROL
"""
import errno
import os
import sys

from fusepy import FUSE, FuseOSError, Operations


class FailingFs(Operations):
    def __init__(self, backing, control):
        self.backing = os.path.realpath(backing)
        self.control = control

    def _real(self, path):
        return os.path.join(self.backing, path.lstrip("/"))

    def _fails_at(self, path):
        """The failing byte of the file at path and whether a read covering it
        fails whole, or (None, False)."""
        try:
            with open(self.control, encoding="utf-8") as f:
                for line in f:
                    name, offset, *mode = line.rstrip("\n").split("\t")
                    if name.strip("/") == path.strip("/") and offset:
                        return int(offset), mode == ["whole"]
        except FileNotFoundError:
            pass
        return None, False

    def _call(self, function, *args):
        try:
            return function(*args)
        except OSError as e:
            raise FuseOSError(e.errno) from e

    # Metadata.
    def getattr(self, path, fh=None):
        st = self._call(os.lstat, self._real(path))
        return {key: getattr(st, key) for key in ("st_atime", "st_ctime", "st_gid", "st_mode", "st_mtime",
                                                   "st_nlink", "st_size", "st_uid", "st_blocks")}

    def access(self, path, mode):
        if not os.access(self._real(path), mode):
            raise FuseOSError(errno.EACCES)

    def chmod(self, path, mode):
        return self._call(os.chmod, self._real(path), mode)

    def chown(self, path, uid, gid):
        return self._call(os.chown, self._real(path), uid, gid)

    def utimens(self, path, times=None):
        return self._call(os.utime, self._real(path), times)

    def statfs(self, path):
        st = self._call(os.statvfs, self._real(path))
        return {key: getattr(st, key) for key in ("f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail",
                                                   "f_ffree", "f_files", "f_flag", "f_frsize", "f_namemax")}

    # Folders and names.
    def readdir(self, path, fh):
        return [".", ".."] + self._call(os.listdir, self._real(path))

    def mkdir(self, path, mode):
        return self._call(os.mkdir, self._real(path), mode)

    def rmdir(self, path):
        return self._call(os.rmdir, self._real(path))

    def unlink(self, path):
        return self._call(os.unlink, self._real(path))

    def rename(self, old, new):
        return self._call(os.rename, self._real(old), self._real(new))

    def link(self, target, name):
        return self._call(os.link, self._real(name), self._real(target))

    def symlink(self, name, target):
        return self._call(os.symlink, target, self._real(name))

    def readlink(self, path):
        return self._call(os.readlink, self._real(path))

    # Files.
    def open(self, path, flags):
        return self._call(os.open, self._real(path), flags)

    def create(self, path, mode, fi=None):
        return self._call(os.open, self._real(path), os.O_RDWR | os.O_CREAT | os.O_EXCL, mode)

    def read(self, path, size, offset, fh):
        fails_at, whole = self._fails_at(path)
        if fails_at is not None:
            if offset >= fails_at or (whole and fails_at < offset + size):
                raise FuseOSError(errno.EIO)
            size = min(size, fails_at - offset)
        return self._call(os.pread, fh, size, offset)

    def write(self, path, data, offset, fh):
        return self._call(os.pwrite, fh, data, offset)

    def truncate(self, path, length, fh=None):
        if fh is not None:
            return self._call(os.ftruncate, fh, length)
        return self._call(os.truncate, self._real(path), length)

    def flush(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        return self._call(os.fdatasync if datasync else os.fsync, fh)

    def fsyncdir(self, path, datasync, fh):
        return 0

    def release(self, path, fh):
        return self._call(os.close, fh)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    backing, mount, control = sys.argv[1:]
    FUSE(FailingFs(backing, control), mount, foreground=True, nothreads=True, direct_io=True,
         default_permissions=True, allow_other=True)


if __name__ == "__main__":
    main()
