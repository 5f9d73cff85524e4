#include "files/CarefulWrite.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "files/FileDescriptor.h"

namespace varnix {

namespace {

WriteResult Written() { return {WriteOutcome::Written, 0, 0, false}; }
WriteResult NotWritten(int error) { return {WriteOutcome::NotWritten, error, 0, false}; }
WriteResult Changed() { return {WriteOutcome::Changed, 0, 0, false}; }

// Writes every byte at the offset on, or from the descriptor's position
// with the offset -1 (a device or a pipe, which has no offsets); returns 0
// or the error that stopped it. `done`, when given, counts the bytes
// written, also when it stops.
int WriteAllAt(int fd, std::span<const std::uint8_t> bytes, off_t offset, std::size_t* done = nullptr) {
    std::size_t written = 0;
    int error = 0;
    while (written < bytes.size()) {
        const std::uint8_t* from = bytes.data() + written;
        const std::size_t size = bytes.size() - written;
        ssize_t n = offset < 0 ? ::write(fd, from, size) : ::pwrite(fd, from, size, offset + off_t(written));
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        if (n == 0) {
            error = EIO;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    if (done) *done = written;
    return error;
}

// Fills `bytes` from the start of the file; returns 0 or the error (a file
// that ends sooner reads as the error EIO: it changed since it was
// measured).
int ReadStart(int fd, std::span<std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// The folder and the name of a path, as the folder's entries see it.
void SplitPath(const std::string& path, std::string& folder, std::string& leaf) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        folder = ".";
        leaf = path;
    } else if (slash == 0) {
        folder = "/";
        leaf = path.substr(1);
    } else {
        folder = path.substr(0, slash);
        leaf = path.substr(slash + 1);
    }
}

// The file a name leads to, every symbolic link followed: the real path of
// an existing file, or the path of a file to be made, which is where the
// last link of a chain points when it names nothing yet. 0 or the error.
int ResolveTarget(const std::string& fileName, std::string& target, bool& throughLink) {
    std::string path = fileName;
    throughLink = false;
    for (int hops = 0; hops <= 40; ++hops) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
            return 0;
        }
        if (errno != ENOENT) return errno;
        // Something on the way is missing: the name itself (a new file),
        // its folder (the making fails and says so), or the file that the
        // name's link points to.
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            target = path;
            return 0;
        }
        std::vector<char> link(std::size_t(PATH_MAX) + 1);
        ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0) return errno;
        if (std::size_t(n) >= link.size()) return ENAMETOOLONG;
        std::string next(link.data(), std::size_t(n));
        if (next.empty() || next[0] != '/') {
            std::string folder, leaf;
            SplitPath(path, folder, leaf);
            next = folder + "/" + next;
        }
        path = next;
        throughLink = true;
    }
    return ELOOP;
}

// Opens the checked file by its name, without following a link, and
// looks at it (`opened`): it must be the very file that was checked.
// Fills `failure` when it is not to be written.
int OpenChecked(const std::string& target, int flags, const struct stat& checked, struct stat& opened,
                std::optional<WriteResult>& failure) {
    int fd = ::open(target.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Gone, or a link now: not the file that was checked.
        failure = errno == ENOENT || errno == ELOOP ? Changed() : NotWritten(errno);
        return -1;
    }
    if (::fstat(fd, &opened) != 0) {
        failure = NotWritten(errno);
    } else if (opened.st_dev != checked.st_dev || opened.st_ino != checked.st_ino ||
               (opened.st_mode & S_IFMT) != (checked.st_mode & S_IFMT)) {
        failure = Changed();
    }
    if (failure) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Writes the bytes into an existing file that is not a regular file (a
// device, a pipe): it cannot be replaced by renaming, and holds nothing to
// keep.
WriteResult WriteToDevice(const std::string& target, const struct stat& checked,
                          std::span<const std::uint8_t> bytes) {
    std::optional<WriteResult> failure;
    struct stat opened {};
    FileDescriptor fd(OpenChecked(target, O_WRONLY, checked, opened, failure));
    if (failure) return *failure;
    if (int error = WriteAllAt(fd.Get(), bytes, -1)) return NotWritten(error);
    // Devices that hold nothing to flush say so with EINVAL or EROFS.
    if (::fsync(fd.Get()) != 0 && errno != EINVAL && errno != EROFS) return NotWritten(errno);
    if (int error = fd.Close()) return NotWritten(error);
    return Written();
}

// After a failed write in place, puts back the old first bytes (those the
// write may have reached) and the old length, and flushes; 0 or the error
// that kept it from doing so.
int PutBack(int fd, std::span<const std::uint8_t> old, std::size_t changed, off_t oldLength) {
    int error = WriteAllAt(fd, old.first(std::min(changed, old.size())), 0);
    if (::ftruncate(fd, oldLength) != 0 && error == 0) error = errno;
    if (::fsync(fd) != 0 && error == 0) error = errno;
    return error;
}

WriteResult FailedInPlace(int error, int fd, std::span<const std::uint8_t> old, std::size_t changed,
                          off_t oldLength) {
    if (int putBack = PutBack(fd, old, changed, oldLength)) return {WriteOutcome::PutBackFailed, error, putBack, false};
    return NotWritten(error);
}

// Writes the bytes over an existing regular file, which keeps its inode,
// its links, its owner and its permissions. Keeps only what the write can
// reach, the first bytes and the length, to put back on a failure.
WriteResult OverwriteInPlace(const std::string& target, const struct stat& checked,
                             std::span<const std::uint8_t> bytes) {
    std::optional<WriteResult> failure;
    struct stat opened {};
    FileDescriptor fd(OpenChecked(target, O_RDWR, checked, opened, failure));
    if (failure) return *failure;
    const off_t oldLength = opened.st_size;
    std::vector<std::uint8_t> old(std::min<std::uint64_t>(std::uint64_t(oldLength), bytes.size()));
    if (int error = ReadStart(fd.Get(), old)) return NotWritten(error);

    std::size_t written = 0;
    if (int error = WriteAllAt(fd.Get(), bytes, 0, &written))
        return FailedInPlace(error, fd.Get(), old, written, oldLength);
    if (::fsync(fd.Get()) != 0) return FailedInPlace(errno, fd.Get(), old, bytes.size(), oldLength);
    if (oldLength > off_t(bytes.size())) {
        if (::ftruncate(fd.Get(), off_t(bytes.size())) != 0) return {WriteOutcome::LeftLonger, errno, 0, false};
        if (::fsync(fd.Get()) != 0) return {WriteOutcome::NotFlushed, errno, 0, false};
    }
    // Flushed: the new contents are on disk, whatever the close says.
    return Written();
}

// Replaces the target by a new file written beside it and renamed over it.
// `old` is the existing target, or null when there is none. Gives nullopt,
// with nothing left behind, when a replacement would not keep the existing
// target as it was: the folder cannot take the new file, the new file
// cannot be given the target's owner, group and permissions, or the rename
// is refused. The caller then writes in place.
std::optional<WriteResult> ReplaceByRename(const std::string& target, const struct stat* old,
                                           std::span<const std::uint8_t> bytes) {
    std::string folder, leaf;
    SplitPath(target, folder, leaf);
    if (leaf.empty()) return NotWritten(EISDIR);

    // A new, hidden file beside the target, under a name nobody else uses.
    static unsigned sequence = 0;
    std::string stem = folder + "/." + leaf.substr(0, 180) + ".tmp-" + std::to_string(::getpid()) + "-";
    std::string temporary;
    int raw = -1;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && raw < 0 && error == EEXIST; ++attempt) {
        temporary = stem + std::to_string(sequence++);
        raw = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (raw < 0) error = errno;
    }
    if (raw < 0) {
        if (old) return std::nullopt;
        return NotWritten(error);
    }
    FileDescriptor fd(raw);
    auto discard = [&] {
        fd.Close();
        ::unlink(temporary.c_str());
    };

    if (old) {
        struct stat made {};
        bool kept = ::fstat(fd.Get(), &made) == 0;
        if (kept && (made.st_uid != old->st_uid || made.st_gid != old->st_gid))
            kept = ::fchown(fd.Get(), old->st_uid, old->st_gid) == 0;
        // The permissions after the owner, whose change clears the set-ID
        // bits; a set-group-ID bit the user may not set is dropped quietly,
        // so the result is looked at again.
        const mode_t mode = old->st_mode & 07777;
        kept = kept && ::fchmod(fd.Get(), mode) == 0 && ::fstat(fd.Get(), &made) == 0 &&
               (made.st_mode & 07777) == mode;
        if (!kept) {
            discard();
            return std::nullopt;
        }
    }
    if (int failed = WriteAllAt(fd.Get(), bytes, 0)) {
        discard();
        return NotWritten(failed);
    }
    if (::fsync(fd.Get()) != 0) {
        int failed = errno;
        discard();
        return NotWritten(failed);
    }
    if (int failed = fd.Close()) {
        ::unlink(temporary.c_str());
        return NotWritten(failed);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        int failed = errno;
        ::unlink(temporary.c_str());
        if (old) return std::nullopt;
        return NotWritten(failed);
    }
    // The new name on disk too; the file itself is already safe.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) (void)::fsync(dir.Get());
    return Written();
}

}  // namespace

WriteResult WriteFileCarefully(const std::string& fileName, std::span<const std::uint8_t> bytes) {
    if (fileName.empty()) return NotWritten(ENOENT);

    std::string target;
    bool throughLink = false;
    if (int error = ResolveTarget(fileName, target, throughLink)) return NotWritten(error);

    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) {
        if (errno != ENOENT) return NotWritten(errno);
        // A new file: with no old one to keep, the replacement always answers.
        WriteResult made = *ReplaceByRename(target, nullptr, bytes);
        made.ThroughLinkToNewFile = throughLink;
        return made;
    }
    // Made a link, or another one, since it was followed.
    if (S_ISLNK(info.st_mode)) return Changed();
    if (S_ISDIR(info.st_mode)) return NotWritten(EISDIR);
    // A file the user may not write stays as it is, even where its folder
    // would let it be replaced.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return NotWritten(errno);
    if (!S_ISREG(info.st_mode)) return WriteToDevice(target, info, bytes);
    // Renaming a new file over one of several links would part it from
    // the others.
    if (info.st_nlink > 1) return OverwriteInPlace(target, info, bytes);
    if (std::optional<WriteResult> replaced = ReplaceByRename(target, &info, bytes)) return *replaced;
    return OverwriteInPlace(target, info, bytes);
}

}  // namespace varnix
