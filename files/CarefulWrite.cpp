#include "files/CarefulWrite.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "files/FileDescriptor.h"

namespace varnix {

namespace {

WriteResult Outcome(WriteOutcome outcome, int error = 0) {
    WriteResult result;
    result.Outcome = outcome;
    result.Error = error;
    return result;
}
WriteResult Written() { return Outcome(WriteOutcome::Written); }
WriteResult NotWritten(int error) { return Outcome(WriteOutcome::NotWritten, error); }
WriteResult Changed() { return Outcome(WriteOutcome::Changed); }

// Whether two looks at a name saw the same file.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT);
}

// Writes every byte at the offset on; returns 0 or the error that stopped
// it. `done`, when given, counts the bytes written, also when it stops.
int WriteAllAt(int fd, std::span<const std::uint8_t> bytes, off_t offset, std::size_t* done = nullptr) {
    std::size_t written = 0;
    int error = 0;
    while (written < bytes.size()) {
        ssize_t n = ::pwrite(fd, bytes.data() + written, bytes.size() - written, offset + off_t(written));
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

// Writes every byte to a descriptor that does not block (a pipe, a
// device), waiting for room as long as the other end keeps taking bytes:
// each write that takes some starts the wait anew, and a wait in which it
// took none ends it (ETIMEDOUT). Returns 0 or the error; `done` counts the
// bytes taken, also when it stops.
int WriteWhileTaken(int fd, std::span<const std::uint8_t> bytes, std::chrono::milliseconds wait,
                    std::size_t& done) {
    using Clock = std::chrono::steady_clock;
    done = 0;
    Clock::time_point deadline = Clock::now() + wait;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            deadline = Clock::now() + wait;
            continue;
        }
        if (n == 0) return EIO;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
        const Clock::duration left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return ETIMEDOUT;
        struct pollfd room = {fd, POLLOUT, 0};
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        if (::poll(&room, 1, int(std::min<decltype(ms)>(ms, 1 << 30))) < 0 && errno != EINTR) return errno;
    }
    return 0;
}

// Holds SIGPIPE back from this thread while it lives, so that a write to
// a pipe whose reader went away fails with EPIPE instead of ending the
// program. A SIGPIPE that such a write raised is taken away before the
// old signal mask comes back (one that was already waiting is left).
class SigpipeHeld {
public:
    SigpipeHeld() {
        ::sigemptyset(&pipe_);
        ::sigaddset(&pipe_, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
        sigset_t pending;
        ::sigemptyset(&pending);
        waiting_ = ::sigpending(&pending) == 0 && ::sigismember(&pending, SIGPIPE) == 1;
    }
    ~SigpipeHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SigpipeHeld(const SigpipeHeld&) = delete;
    SigpipeHeld& operator=(const SigpipeHeld&) = delete;
    // After a write failed with EPIPE: takes away the signal it raised.
    void TakeRaised() {
        if (waiting_) return;
        const struct timespec now = {0, 0};
        while (::sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
        }
    }

private:
    sigset_t pipe_;
    sigset_t old_;
    bool waiting_ = false;
};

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

// Whether the kernel follows a symbolic link (Linux's may_follow_link, as
// with fs.protected_symlinks set): one of the user's own, or one in a
// folder that is not both sticky and writable by others, or one that
// belongs to the folder's owner.
bool MayFollow(const struct stat& link, const struct stat& folder) {
    if (link.st_uid == ::geteuid()) return true;
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
    return link.st_uid == folder.st_uid;
}

// Puts the parts of a path in front of those still to walk (`rest`, the
// next one last).
void PushParts(const std::string& path, std::vector<std::string>& rest) {
    std::vector<std::string> parts;
    for (std::size_t at = 0; at < path.size();) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        if (end > at) parts.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    rest.insert(rest.end(), parts.rbegin(), parts.rend());
}

// The file a name leads to, walked one part at a time as the kernel walks
// it, every symbolic link followed by the kernel's rule (MayFollow): the
// path of an existing file with no link in it, or the path of a file to
// be made, which is where the last link of a chain points when it names
// nothing yet (`throughLink`). Gives the failure when there is none.
std::optional<WriteResult> ResolveTarget(const std::string& fileName, std::string& target, bool& throughLink) {
    throughLink = false;
    std::vector<std::string> rest;
    PushParts(fileName, rest);
    // A name that ends in a slash names a folder.
    bool wantsFolder = fileName.back() == '/';
    // The folders walked so far, none of them a link.
    std::string walked = fileName[0] == '/' ? "/" : "";
    int links = 0;
    while (!rest.empty()) {
        const std::string part = std::move(rest.back());
        rest.pop_back();
        const bool last = rest.empty();
        const std::string path = walked.empty() ? part : walked == "/" ? "/" + part : walked + "/" + part;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT && last) {
                if (wantsFolder) return NotWritten(EISDIR);
                target = path;  // a new file
                return std::nullopt;
            }
            const int error = errno;
            WriteResult failed = NotWritten(error);
            // A missing folder on the way to where a link points.
            failed.ThroughLinkToNewFile = error == ENOENT && throughLink;
            return failed;
        }
        if (S_ISLNK(info.st_mode)) {
            if (++links > 40) return NotWritten(ELOOP);
            struct stat holder {};
            if (::lstat(walked.empty() ? "." : walked.c_str(), &holder) != 0) return NotWritten(errno);
            if (!MayFollow(info, holder)) return Outcome(WriteOutcome::ForeignLink);
            std::vector<char> link(std::size_t(PATH_MAX) + 1);
            ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
            if (n < 0) return NotWritten(errno);
            if (std::size_t(n) >= link.size()) return NotWritten(ENAMETOOLONG);
            if (n == 0) return NotWritten(ENOENT);
            if (link[0] == '/') walked = "/";
            if (last) {
                throughLink = true;
                wantsFolder = wantsFolder || link[std::size_t(n) - 1] == '/';
            }
            PushParts(std::string(link.data(), std::size_t(n)), rest);
            continue;
        }
        if (last && !wantsFolder) {
            target = path;
            return std::nullopt;
        }
        if (!S_ISDIR(info.st_mode)) return NotWritten(ENOTDIR);
        walked = path;
        if (last) return NotWritten(EISDIR);
    }
    // Nothing but slashes, or a link to "/".
    return NotWritten(EISDIR);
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
    } else if (!SameFile(opened, checked)) {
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
// keep. A pipe with no reader is refused at once (ENXIO).
WriteResult WriteToDevice(const std::string& target, const struct stat& checked,
                          std::span<const std::uint8_t> bytes, std::chrono::milliseconds wait) {
    auto told = [pipe = S_ISFIFO(checked.st_mode)](WriteResult result) {
        result.Pipe = pipe;
        return result;
    };
    std::optional<WriteResult> failure;
    struct stat opened {};
    FileDescriptor fd(OpenChecked(target, O_WRONLY, checked, opened, failure));
    if (failure) return told(*failure);
    std::size_t taken = 0;
    int error = 0;
    {
        SigpipeHeld held;
        error = WriteWhileTaken(fd.Get(), bytes, wait, taken);
        if (error == EPIPE) held.TakeRaised();
    }
    if (error != 0 && (taken > 0 || error == ETIMEDOUT)) {
        WriteResult stopped = Outcome(WriteOutcome::Stopped, error);
        stopped.Taken = taken;
        if (error == ETIMEDOUT) stopped.Waited = wait;
        return told(stopped);
    }
    if (error != 0) return told(NotWritten(error));
    // Devices that hold nothing to flush say so with EINVAL or EROFS.
    if (::fsync(fd.Get()) != 0 && errno != EINVAL && errno != EROFS) return told(NotWritten(errno));
    if (int closed = fd.Close()) return told(NotWritten(closed));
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
    if (int putBack = PutBack(fd, old, changed, oldLength)) {
        WriteResult failed = Outcome(WriteOutcome::PutBackFailed, error);
        failed.PutBackError = putBack;
        return failed;
    }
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
        if (::ftruncate(fd.Get(), off_t(bytes.size())) != 0) return Outcome(WriteOutcome::LeftLonger, errno);
        if (::fsync(fd.Get()) != 0) return Outcome(WriteOutcome::NotFlushed, errno);
    }
    // Flushed: the new contents are on disk, whatever the close says.
    return Written();
}

// The largest list of attribute names, and the largest value, that a
// replacement copies (the most Linux holds); a larger one is written in
// place.
constexpr std::size_t AttributeLimit = 65536;

// Reads what `get` gives, as the xattr calls do (asked with no room for
// the size first); false when it cannot be read or is larger than the
// limit. `gone`, when given, is set when there is no such attribute.
template <typename Get>
bool ReadAttribute(Get get, std::vector<char>& value, bool* gone = nullptr) {
    if (gone) *gone = false;
    ssize_t size = get(nullptr, 0);
    if (size < 0 && errno == ENODATA && gone) *gone = true;
    if (size < 0) return false;
    if (std::size_t(size) > AttributeLimit) {
        errno = E2BIG;
        return false;
    }
    value.resize(std::size_t(size));
    size = get(value.data(), value.size());  // ERANGE: it grew meanwhile
    if (size < 0) return false;
    value.resize(std::size_t(size));
    return true;
}

// Whether a list of attribute names (each ending in a NUL) holds the name.
bool ListHolds(const std::vector<char>& names, const char* name) {
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        if (std::strcmp(names.data() + at, name) == 0) return true;
    }
    return false;
}

// Gives the new file every extended attribute that the old one (`from`,
// the checked name, not followed) holds and the user may list, unless it
// holds it already with the same value: user.*, the POSIX ACLs, security.*
// and, for root, trusted.*. An attribute the new file was made with and
// the old one lacks (an ACL taken from the folder's default ACL) is taken
// away, so that the new file gives no access the old one did not. False
// when one cannot be listed, read, set or taken away.
bool CopyAttributes(const std::string& from, int to) {
    std::vector<char> names;
    const char* path = from.c_str();
    if (!ReadAttribute([&](char* list, std::size_t size) { return ::llistxattr(path, list, size); }, names))
        return errno == ENOTSUP;  // a file system that holds none
    std::vector<char> value;
    std::vector<char> held;
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        const char* name = names.data() + at;
        bool gone = false;
        if (!ReadAttribute([&](char* v, std::size_t size) { return ::lgetxattr(path, name, v, size); }, value,
                           &gone)) {
            if (gone) continue;  // taken away since the list was read
            return false;
        }
        if (ReadAttribute([&](char* v, std::size_t size) { return ::fgetxattr(to, name, v, size); }, held) &&
            held == value)
            continue;
        if (::fsetxattr(to, name, value.data(), value.size(), 0) != 0) return false;
    }
    std::vector<char> made;
    if (!ReadAttribute([&](char* list, std::size_t size) { return ::flistxattr(to, list, size); }, made))
        return false;
    for (std::size_t at = 0; at < made.size(); at += std::strlen(made.data() + at) + 1) {
        const char* name = made.data() + at;
        if (!ListHolds(names, name) && ::fremovexattr(to, name) != 0) return false;
    }
    return true;
}

// Gives the new file the old one's owner, group, permissions and extended
// attributes, in that order: the owner's change clears the set-ID bits,
// and an access ACL sets the group's permissions. False when one of them
// cannot be kept (a set-group-ID bit the user may not set is dropped
// quietly, so the permissions are looked at again at the end).
bool KeepAsItWas(int fd, const std::string& target, const struct stat& old) {
    struct stat made {};
    if (::fstat(fd, &made) != 0) return false;
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    const mode_t mode = old.st_mode & 07777;
    return ::fchmod(fd, mode) == 0 && CopyAttributes(target, fd) && ::fstat(fd, &made) == 0 &&
           (made.st_mode & 07777) == mode;
}

// Moves the new file (`from`, which holds the bytes, flushed) to a name
// that nothing holds, never over a file that is there: 0, EEXIST when one
// is, or the error.
int MoveToFreeName(const std::string& from, const std::string& to, std::span<const std::uint8_t> bytes) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    // The file system does not take the flag: a second name, which is
    // never made over another, then the first one taken away.
    if (::link(from.c_str(), to.c_str()) == 0) {
        (void)::unlink(from.c_str());
        return 0;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS) return errno;
    // Nor hard links: the name is made afresh, only while it is free, and
    // written and flushed there; a failure takes it away again.
    FileDescriptor fd(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.Get() < 0) return errno;
    int error = WriteAllAt(fd.Get(), bytes, 0);
    if (error == 0 && ::fsync(fd.Get()) != 0) error = errno;
    if (error == 0) error = fd.Close();
    if (error != 0) {
        fd.Close();
        ::unlink(to.c_str());
        return error;
    }
    (void)::unlink(from.c_str());
    return 0;
}

// Replaces the target by a new file written beside it and renamed over it.
// `old` is the existing target, or null when there is none. Gives nullopt,
// with nothing left behind, when a replacement would not keep the existing
// target as it was: the folder cannot take the new file, the new file
// cannot be given the target's owner, group, permissions and extended
// attributes, or the rename is refused. The caller then writes in place.
std::optional<WriteResult> ReplaceByRename(const std::string& target, const struct stat* old,
                                           std::span<const std::uint8_t> bytes) {
    std::string folder, leaf;
    SplitPath(target, folder, leaf);
    if (leaf.empty()) return NotWritten(EISDIR);

    // A new, hidden file beside the target, under a name nobody else uses.
    static std::atomic<unsigned> sequence{0};
    std::string stem = folder + "/." + leaf.substr(0, 180) + ".tmp-" + std::to_string(::getpid()) + "-";
    std::string temporary;
    int raw = -1;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && raw < 0 && error == EEXIST; ++attempt) {
        temporary = stem + std::to_string(sequence.fetch_add(1));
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

    if (int failed = WriteAllAt(fd.Get(), bytes, 0)) {
        discard();
        return NotWritten(failed);
    }
    // What the file is given after its bytes, which would clear the set-ID
    // bits of a user's file.
    if (old && !KeepAsItWas(fd.Get(), target, *old)) {
        discard();
        return std::nullopt;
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
    if (old) {
        // The name must still be the file that was checked.
        struct stat now {};
        if (::lstat(target.c_str(), &now) != 0 || !SameFile(now, *old)) {
            ::unlink(temporary.c_str());
            return Changed();
        }
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), 0) != 0) {
            ::unlink(temporary.c_str());
            return std::nullopt;
        }
    } else if (int failed = MoveToFreeName(temporary, target, bytes)) {
        ::unlink(temporary.c_str());
        return failed == EEXIST ? Changed() : NotWritten(failed);
    }
    // The new name on disk too; the file itself is already safe.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) (void)::fsync(dir.Get());
    return Written();
}

}  // namespace

WriteResult WriteFileCarefully(const std::string& fileName, std::span<const std::uint8_t> bytes,
                               std::chrono::milliseconds readerWait) {
    if (fileName.empty()) return NotWritten(ENOENT);

    std::string target;
    bool throughLink = false;
    if (std::optional<WriteResult> failed = ResolveTarget(fileName, target, throughLink)) return *failed;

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
    if (!S_ISREG(info.st_mode)) return WriteToDevice(target, info, bytes, readerWait);
    // Renaming a new file over one of several links would part it from
    // the others.
    if (info.st_nlink > 1) return OverwriteInPlace(target, info, bytes);
    if (std::optional<WriteResult> replaced = ReplaceByRename(target, &info, bytes)) return *replaced;
    return OverwriteInPlace(target, info, bytes);
}

}  // namespace varnix
