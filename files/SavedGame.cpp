#include "files/SavedGame.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <type_traits>

namespace varnix {

static_assert(std::is_trivially_copyable_v<GameState>,
              "a saved game is copied to and from the record byte for byte");

namespace {

enum class Access { Reading, Writing };

// The system's error, in the words a player understands.
std::string SystemReason(int error, Access access) {
    const bool writing = access == Access::Writing;
    switch (error) {
    case ENOENT: return writing ? "the folder does not exist" : "the file does not exist";
    case EACCES:
    case EPERM:
        return writing ? "you do not have permission to write there" : "you do not have permission to read it";
    case EISDIR: return "it is a folder, not a file";
    case ENOTDIR: return "a part of its path is not a folder";
    case ENAMETOOLONG: return "its name is too long";
    case ELOOP: return "it is a link that leads round in a circle";
    case ENOSPC: return "the disk is full";
    case EDQUOT: return "your share of the disk is used up";
    case EFBIG: return "the file would be larger than this system allows";
    case EROFS: return "the disk can only be read, not written";
    case EBUSY:
    case ETXTBSY: return "the file is in use";
    case EIO: return writing ? "the disk could not be written" : "the disk could not be read";
    default: return std::strerror(error);
    }
}

SavedGameResult ReadFailure(int error) {
    return SavedGameResult::Failure(SavedGameProblem::System, SystemReason(error, Access::Reading));
}
SavedGameResult WriteFailure(int error) {
    return SavedGameResult::Failure(SavedGameProblem::System, SystemReason(error, Access::Writing));
}

// A little-endian int32 of the image at the offset.
std::int32_t Int32At(std::span<const std::uint8_t> bytes, std::size_t offset) {
    std::int32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

std::string PlayerName(int index) { return "player " + std::to_string(index + 1) + "'s"; }

// "<player>'s <what> is <value>, less than 0." or "..., more than <limit>."
SavedGameResult CountOutside(int index, const char* what, std::int32_t value, std::int32_t limit) {
    std::string range = value < 0 ? "less than 0" : "more than " + WithThousands(limit);
    return SavedGameResult::Failure(SavedGameProblem::Damaged, PlayerName(index) + " " + what + " is " +
                                                                   WithThousands(value) + ", " + range);
}

// Closes the descriptor once, on any way out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    // Closes now; returns 0 or the error of the close.
    int Close() {
        int fd = fd_;
        fd_ = -1;
        if (fd >= 0 && ::close(fd) != 0) return errno;
        return 0;
    }

private:
    int fd_;
};

// Writes every byte from the descriptor's position; returns 0 or the error
// that stopped it. `done`, when given, counts the bytes written, also when
// it stops.
int WriteAll(int fd, std::span<const std::uint8_t> bytes, std::size_t* done = nullptr) {
    std::size_t written = 0;
    int error = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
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

// Reads from the descriptor's position to the end of the file, or until
// `limit` bytes were read; returns 0 or the error that stopped it (with
// `bytes` empty).
int ReadUpTo(int fd, std::size_t limit, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    std::size_t done = 0;
    while (done < limit) {
        if (bytes.size() == done) bytes.resize(std::min(limit, std::max<std::size_t>(2 * done, 65536)));
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            bytes.clear();
            return error;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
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

// Writes the bytes into an existing file that is not a regular file (a
// device, a pipe): it cannot be replaced by renaming, and holds nothing to
// keep.
SavedGameResult WriteToDevice(const std::string& target, std::span<const std::uint8_t> bytes) {
    FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) return WriteFailure(errno);
    if (int error = WriteAll(fd.Get(), bytes)) return WriteFailure(error);
    // Devices that hold nothing to flush say so with EINVAL or EROFS.
    if (::fsync(fd.Get()) != 0 && errno != EINVAL && errno != EROFS) return WriteFailure(errno);
    if (int error = fd.Close()) return WriteFailure(error);
    return SavedGameResult::Success();
}

// After a failed write in place, puts the old contents back: the first
// `changed` bytes (those the write may have reached) and the old length.
void PutBack(int fd, const std::vector<std::uint8_t>& old, std::size_t changed) {
    if (::lseek(fd, 0, SEEK_SET) == 0)
        (void)WriteAll(fd, std::span<const std::uint8_t>(old).first(std::min(changed, old.size())));
    (void)::ftruncate(fd, static_cast<off_t>(old.size()));
    (void)::fsync(fd);
}

// Writes the bytes over an existing regular file, which keeps its inode,
// its links, its owner and its permissions. The old contents are read
// first and written back when any step fails.
SavedGameResult OverwriteInPlace(const std::string& target, std::span<const std::uint8_t> bytes) {
    FileDescriptor fd(::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) return WriteFailure(errno);
    std::vector<std::uint8_t> old;
    if (int error = ReadUpTo(fd.Get(), SIZE_MAX, old)) return ReadFailure(error);
    if (::lseek(fd.Get(), 0, SEEK_SET) != 0) return WriteFailure(errno);

    std::size_t written = 0;
    if (int error = WriteAll(fd.Get(), bytes, &written)) {
        PutBack(fd.Get(), old, written);
        return WriteFailure(error);
    }
    if (::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd.Get()) != 0) {
        int error = errno;
        PutBack(fd.Get(), old, old.size());
        return WriteFailure(error);
    }
    // Flushed: the new contents are on disk, whatever the close says.
    return SavedGameResult::Success();
}

// Replaces the target by a new file written beside it and renamed over it.
// `old` is the existing target, or null when there is none. Gives nullopt,
// with nothing left behind, when a replacement would not keep the existing
// target as it was: the folder cannot take the new file, the new file
// cannot be given the target's owner, group and permissions, or the rename
// is refused. The caller then writes in place.
std::optional<SavedGameResult> ReplaceByRename(const std::string& target, const struct stat* old,
                                               std::span<const std::uint8_t> bytes) {
    std::string folder, leaf;
    SplitPath(target, folder, leaf);
    if (leaf.empty()) return WriteFailure(EISDIR);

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
        return WriteFailure(error);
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
    if (int failed = WriteAll(fd.Get(), bytes)) {
        discard();
        return WriteFailure(failed);
    }
    if (::fsync(fd.Get()) != 0) {
        int failed = errno;
        discard();
        return WriteFailure(failed);
    }
    if (int failed = fd.Close()) {
        ::unlink(temporary.c_str());
        return WriteFailure(failed);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        int failed = errno;
        ::unlink(temporary.c_str());
        if (old) return std::nullopt;
        return WriteFailure(failed);
    }
    // The new name on disk too; the file itself is already safe.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) (void)::fsync(dir.Get());
    return SavedGameResult::Success();
}

}  // namespace

std::string WithThousands(std::int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    for (std::ptrdiff_t at = std::ptrdiff_t(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(std::size_t(at), ",");
    return value < 0 ? "-" + digits : digits;
}

std::vector<std::uint8_t> EncodeSavedGame(const GameState& state) {
    std::vector<std::uint8_t> bytes(SavedGameSize);
    std::memcpy(bytes.data(), &state, SavedGameSize);
    bytes[offsetof(GameState, Modified)] = 0;
    return bytes;
}

SavedGameResult CheckSavedGame(std::span<const std::uint8_t> bytes) {
    const std::string saved = "a saved game is " + WithThousands(SavedGameSize) + " bytes";
    auto notSaved = [](std::string reason) {
        return SavedGameResult::Failure(SavedGameProblem::NotASavedGame, std::move(reason));
    };
    if (bytes.empty()) return notSaved("it is empty");
    if (bytes.size() < SavedGameSize)
        return notSaved("it is " + WithThousands(std::int64_t(bytes.size())) +
                        (bytes.size() == 1 ? " byte" : " bytes") + " long, and " + saved);
    if (bytes.size() > SavedGameSize)
        return notSaved("it is more than " + WithThousands(SavedGameSize) + " bytes long, and " + saved);
    for (int i = 0; i < 2; ++i) {
        std::int32_t parts = Int32At(bytes, offsetof(GameState, PartCount) + 4 * i);
        if (parts < 0 || parts > MaxParts) return CountOutside(i, "part count", parts, MaxParts);
    }
    for (int i = 0; i < 2; ++i) {
        std::int32_t tokens = Int32At(bytes, offsetof(GameState, TokenCount) + 4 * i);
        if (tokens < 0 || tokens > MaxTokens) return CountOutside(i, "token count", tokens, MaxTokens);
    }
    return SavedGameResult::Success();
}

SavedGameResult DecodeSavedGame(std::span<const std::uint8_t> bytes, GameState& state) {
    SavedGameResult check = CheckSavedGame(bytes);
    if (check.Ok) std::memcpy(static_cast<void*>(&state), bytes.data(), SavedGameSize);
    return check;
}

SavedGameResult ReadSavedGameFile(const std::string& fileName, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    if (fileName.empty()) return ReadFailure(ENOENT);
    // Not blocking: a pipe without a writer reads as empty instead of
    // waiting for one.
    FileDescriptor fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) return ReadFailure(errno);
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) return ReadFailure(errno);
    if (S_ISDIR(info.st_mode)) return ReadFailure(EISDIR);
    if (int error = ReadUpTo(fd.Get(), SavedGameSize + 1, bytes)) return ReadFailure(error);
    return SavedGameResult::Success();
}

SavedGameResult LoadSavedGame(const std::string& fileName, GameState& state) {
    std::vector<std::uint8_t> bytes;
    SavedGameResult read = ReadSavedGameFile(fileName, bytes);
    if (!read.Ok) return read;
    return DecodeSavedGame(bytes, state);
}

SavedGameResult WriteFileReplacing(const std::string& fileName, std::span<const std::uint8_t> bytes) {
    if (fileName.empty()) return WriteFailure(ENOENT);

    // Follow a symbolic link to the file it names, so that the link stays.
    std::string target = fileName;
    if (char* real = ::realpath(fileName.c_str(), nullptr)) {
        target = real;
        std::free(real);
    } else if (errno != ENOENT) {
        return WriteFailure(errno);
    }

    struct stat info {};
    // A new file: with no old one to keep, the replacement always answers.
    if (::stat(target.c_str(), &info) != 0) return *ReplaceByRename(target, nullptr, bytes);
    if (S_ISDIR(info.st_mode)) return WriteFailure(EISDIR);
    if (!S_ISREG(info.st_mode)) return WriteToDevice(target, bytes);
    // A file the user may not write stays as it is, even where its folder
    // would let it be replaced.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return WriteFailure(errno);
    // Renaming a new file over one of several links would part it from
    // the others.
    if (info.st_nlink > 1) return OverwriteInPlace(target, bytes);
    if (std::optional<SavedGameResult> replaced = ReplaceByRename(target, &info, bytes)) return *replaced;
    return OverwriteInPlace(target, bytes);
}

SavedGameResult SaveSavedGame(const std::string& fileName, const GameState& state) {
    std::vector<std::uint8_t> bytes = EncodeSavedGame(state);
    return WriteFileReplacing(fileName, bytes);
}

}  // namespace varnix
