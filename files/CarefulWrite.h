// Writing a whole file so that a failure never loses what was there: the
// file is replaced by a new one renamed over it, or, where a replacement
// would change it in other ways, written in place with its old contents
// put back on a failure. Standard library and POSIX only.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace varnix {

// How a careful write ended.
enum class WriteOutcome {
    // The file holds the bytes, flushed to disk.
    Written,
    // Nothing was written, or what was written was undone: the file is as
    // it was (or, for a new file, there is none). `Error` says why.
    NotWritten,
    // The file that was checked is not the one that would have been
    // written (the name now leads elsewhere, or names another file):
    // nothing was written.
    Changed,
    // Written in place, the write failed (`Error`), and putting the old
    // contents back failed too (`PutBackError`): the file may be damaged.
    PutBackFailed,
    // Written in place over a longer file and flushed, but the file could
    // not be cut to the bytes' length (`Error`): it holds the bytes
    // followed by the rest of its old contents.
    LeftLonger,
    // Written in place and cut to length, but the flush after the cut
    // failed (`Error`): the file holds the bytes, perhaps not yet on disk.
    NotFlushed,
    // A symbolic link on the way is one the system does not follow: it
    // belongs neither to the user nor to the owner of its folder, which is
    // sticky and writable by others (as /tmp). Nothing was written or made.
    ForeignLink,
    // A pipe or a device took the first `Taken` bytes (perhaps none) and
    // then no more: it took nothing for `Waited` (`Error` ETIMEDOUT), or
    // the write failed (`Error`, after at least one byte).
    Stopped,
};

struct WriteResult {
    WriteOutcome Outcome = WriteOutcome::NotWritten;
    int Error = 0;         // the system's error (errno), 0 when Written, Changed or ForeignLink
    int PutBackError = 0;  // with PutBackFailed
    // The name was a symbolic link to a file that did not exist yet; the
    // file was to be made where the link points.
    bool ThroughLinkToNewFile = false;
    // The file is a pipe (with NotWritten and Stopped).
    bool Pipe = false;
    // With Stopped: the bytes the pipe or device took, and how long it
    // was waited for when it took no more.
    std::size_t Taken = 0;
    std::chrono::milliseconds Waited{0};

    bool Ok() const { return Outcome == WriteOutcome::Written; }
};

// How long a pipe's reader, or a device, may take no bytes before a
// write to it stops.
inline constexpr std::chrono::milliseconds ReaderWait{10000};

// Writes the bytes as the whole file. The name is followed one part at a
// time, relative to the working folder when it is not absolute: a symbolic
// link (the name itself, a link to a link, a link to a folder on the way;
// at most 40) is followed by the kernel's rule whatever the system's
// fs.protected_symlinks says: a link in a folder that is sticky and
// writable by others is followed only when it belongs to the user or to
// the folder's owner (otherwise ForeignLink, and nothing is written or
// made). A followed link stays a link; one that names a file that does
// not exist yet leads to a new file made where it points.
// - Replaced (the usual case, and a new file): a new file is written in
//   the same folder, given the old file's owner, group, permissions and
//   extended attributes (user.*, POSIX ACLs, and the others the user may
//   list and set; those it was made with and the old file lacks are taken
//   away), flushed and renamed into place. Just before the rename the
//   name is looked at again (without following a link) and must still be
//   the checked file (device, inode, type); a new file only takes a name
//   that is still free, never replacing what appeared there since the
//   check (RENAME_NOREPLACE, else link and unlink, else the name made
//   afresh with O_EXCL and written there). Otherwise the new file is
//   removed and the name keeps what is there (Changed). A failure removes
//   it and leaves the target as it was.
// - Written in place, when a replacement would not keep the file as it
//   was: the folder cannot take the new file, the target has more than one
//   link, the new file cannot be given the target's owner, group,
//   permissions or extended attributes, or the rename is refused. Only the
//   old file's first bytes (as many as the new bytes) and its length are
//   kept: the bytes are written over its start and flushed, and only then
//   is a longer file cut to their length and flushed again. A failure
//   before the cut puts the first bytes and the length back.
// - An existing target that is not a regular file (a device, a pipe) is
//   written as it is, with nothing to keep, without blocking: a pipe that
//   nobody reads is refused at once (ENXIO); a reader is waited for as
//   long as it keeps taking bytes, up to `readerWait` each time it takes
//   none (then Stopped, with the count it took). A reader that went away
//   is an error (EPIPE), not a signal that ends the program.
// In place and for a device, the target is opened without following a
// link and must be the very file that was checked (device, inode and
// type); otherwise nothing is written (Changed). A folder, or a file the
// user may not write, is refused whichever way it would go.
WriteResult WriteFileCarefully(const std::string& fileName, std::span<const std::uint8_t> bytes,
                               std::chrono::milliseconds readerWait = ReaderWait);

}  // namespace varnix
