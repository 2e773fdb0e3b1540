"""A tool's output file, written beside its place and renamed into it.

    out = OutputFile("--csv", path, DAY_COUNT_CSV, inputs, force)
    out.prepare()        # every refusal, before the tool prints or writes
    ... write out.aside ...
    out.commit()         # or out.discard()

An output is never one of the tool's inputs (by device and inode, so also
through another path or a link), never a file of another kind unless forced,
never anything but a plain file. A file that is replaced keeps its owner,
group, mode and extended attributes (its ACL with them); a new one gets the
mode the umask gives. Anything refused raises Refused with one line and
leaves the place as it was.

On Windows there is no owner, group or extended attribute to give (Python
has no os.fchown or os.*xattr there) and the mode is only the read-only
flag: a read-only file is refused, as Windows replaces none. The new file's
ACL is the one it inherits from the folder, as the old file's was unless it
was given one of its own: os.replace (MoveFileEx) keeps no ACL of the file
it replaces, and writing into that file to keep its ACL would let a reader
see it half written.
"""
import errno
import os
import stat
import tempfile


class Refused(Exception):
    pass


class Kind:
    """What a tool writes, told by the first bytes of a file."""

    def __init__(self, name, matches):
        self.name = name
        self.matches = matches


PNG = Kind("a PNG", lambda head: head.startswith(b"\x89PNG\r\n\x1a\n"))


def csv_with_header(header):
    line = header.encode()
    return Kind("a %s CSV" % header, lambda head: head.split(b"\n", 1)[0].rstrip(b"\r") == line)


def file_id(info, path):
    """What tells the file at path apart, however it is named. Where the file
    system gives no file number (st_ino 0, as some do on Windows), its real
    path stands in."""
    if info.st_ino:
        return info.st_dev, info.st_ino
    return None, os.path.normcase(os.path.realpath(path))


def attribute_names(path):
    try:
        return os.listxattr(path)
    except OSError as e:
        if e.errno in (errno.ENOTSUP, errno.EOPNOTSUPP):  # a file system without them
            return []
        raise


def give_attributes(fd, info, path):
    """Gives the file open as fd the owner, group, extended attributes (an
    ACL among them) and mode of path, whose stat is info, as far as the
    platform has them. Raises OSError."""
    if hasattr(os, "fchown") and (info.st_uid, info.st_gid) != (os.geteuid(), os.getegid()):
        os.fchown(fd, info.st_uid, info.st_gid)
    # The mode is set after the attributes, as setting an access ACL also
    # sets the group bits.
    if hasattr(os, "listxattr"):
        for name in attribute_names(path):
            os.setxattr(fd, name, os.getxattr(path, name))
    if os.name == "nt":
        # There the mode is the read-only flag alone, and the copy, made
        # writable, stays so: a read-only one could be neither written nor
        # removed.
        if not info.st_mode & stat.S_IWRITE:
            raise OSError(errno.EACCES, "it is read-only, and Windows replaces no read-only file")
        return
    os.fchmod(fd, stat.S_IMODE(info.st_mode))
    if stat.S_IMODE(os.fstat(fd).st_mode) != stat.S_IMODE(info.st_mode):
        raise OSError(errno.EPERM, "the mode did not hold")


def reason(error):
    """An error's words, without the errno and the path that str() adds."""
    return getattr(error, "strerror", None) or str(error)


class OutputFile:
    def __init__(self, option, path, kind, inputs=(), force=False):
        """inputs: {(st_dev, st_ino): name} of every file the tool reads."""
        self.option, self.path, self.kind, self.inputs, self.force = option, path, kind, inputs, force
        self.aside = None
        self.place = None

    def refuse(self, why):
        raise Refused("%s %s: %s" % (self.option, self.path, why))

    def prepare(self, others=()):
        """Checks the place and makes the file aside. others: outputs
        already prepared, which this one may not be either."""
        # Through a link the file it names is the one replaced.
        self.place = os.path.realpath(self.path)
        try:
            info = os.stat(self.place)
        except FileNotFoundError:
            info = None
        except OSError as e:
            self.refuse(reason(e))
        if info is not None:
            if file_id(info, self.place) in self.inputs:
                self.refuse("is %s, an input; nothing was written" % self.inputs[file_id(info, self.place)])
            if stat.S_ISDIR(info.st_mode):
                self.refuse("is a folder")
            if not stat.S_ISREG(info.st_mode):
                self.refuse("is no plain file; only a plain file is written")
            self.check_kind()
        for other in others:
            if other.place == self.place:
                self.refuse("is also the file of %s" % other.option)
        try:
            fd, self.aside = tempfile.mkstemp(dir=os.path.dirname(self.place),
                                              prefix="." + os.path.basename(self.place) + ".")
        except OSError as e:
            self.refuse("cannot write in %s: %s" % (os.path.dirname(self.path) or ".", reason(e)))
        try:
            if info is None:
                self.give_new_mode(fd)
            else:
                self.keep_attributes(fd, info)
        except BaseException:  # a Ctrl-C too
            self.discard()
            raise
        finally:
            os.close(fd)

    def check_kind(self):
        if self.force:
            return
        try:
            with open(self.place, "rb") as f:
                head = f.read(64)
        except OSError as e:
            self.refuse("cannot read it to see what it holds: %s" % reason(e))
        # An empty file holds nothing to lose.
        if head and not self.kind.matches(head):
            self.refuse("is not %s; --force writes over it" % self.kind.name)

    def give_new_mode(self, fd):
        """The mode a new file gets from the umask; mkstemp's is 0600. On
        Windows the file is writable as it is."""
        if os.name == "nt":
            return
        umask = os.umask(0)
        os.umask(umask)
        try:
            os.fchmod(fd, 0o666 & ~umask)
        except OSError as e:
            self.refuse("cannot give the new file its mode (%s)" % reason(e))

    def keep_attributes(self, fd, info):
        try:
            give_attributes(fd, info, self.place)
        except OSError as e:
            self.refuse("cannot give the new file the owner, group, mode and attributes of the old (%s); "
                        "it is left as it was" % reason(e))

    def commit(self):
        try:
            os.replace(self.aside, self.place)
        except OSError as e:
            self.discard()
            self.refuse("cannot put it in place: %s" % reason(e))
        self.aside = None

    def discard(self):
        if self.aside is not None:
            try:
                os.unlink(self.aside)
            except OSError:
                pass
            self.aside = None
