// Writing a whole file so that a failure never loses what was there: the
// file is replaced by a new one renamed over it, or, where a replacement
// would change it in other ways, written in place with its old contents
// put back on a failure. Standard library and POSIX only.
#pragma once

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
};

struct WriteResult {
    WriteOutcome Outcome = WriteOutcome::NotWritten;
    int Error = 0;         // the system's error (errno), 0 when Written or Changed
    int PutBackError = 0;  // with PutBackFailed
    // The name was a symbolic link to a file that did not exist yet; the
    // file was to be made where the link points.
    bool ThroughLinkToNewFile = false;

    bool Ok() const { return Outcome == WriteOutcome::Written; }
};

// Writes the bytes as the whole file. A symbolic link is followed to the
// file it names, also when that file does not exist yet (it is made
// there), and stays a link.
// - Replaced (the usual case, and a new file): a new file is written in
//   the same folder, given the old file's owner, group and permissions,
//   flushed and renamed over the target. A failure removes it and leaves
//   the target as it was.
// - Written in place, when a replacement would not keep the file as it
//   was: the folder cannot take the new file, the target has more than one
//   link, the new file cannot be given the target's owner, group or
//   permissions, or the rename is refused. Only the old file's first bytes
//   (as many as the new bytes) and its length are kept: the bytes are
//   written over its start and flushed, and only then is a longer file
//   cut to their length and flushed again. A failure before the cut puts
//   the first bytes and the length back.
// - An existing target that is not a regular file (a device, a pipe) is
//   written as it is, with nothing to keep.
// An existing target is opened without following a link, and must be the
// very file that was checked (device, inode and type); otherwise nothing
// is written (Changed). A folder, or a file the user may not write, is
// refused whichever way it would go.
WriteResult WriteFileCarefully(const std::string& fileName, std::span<const std::uint8_t> bytes);

}  // namespace varnix
