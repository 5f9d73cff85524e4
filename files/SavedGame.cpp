#include "files/SavedGame.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace varnix {

static_assert(std::is_trivially_copyable_v<GameState>,
              "a saved game is copied to and from the record byte for byte");

namespace {

std::string SystemReason(int error) { return std::strerror(error); }

// A little-endian int32 of the image at the offset.
std::int32_t Int32At(std::span<const std::uint8_t> bytes, std::size_t offset) {
    std::int32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

std::string PlayerName(int index) { return "player " + std::to_string(index + 1) + "'s"; }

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

// Writes every byte; returns 0 or the error that stopped it.
int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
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

// Writes the bytes into an existing file that is not a regular file (a
// device, a pipe), which cannot be replaced by renaming.
SavedGameResult WriteInPlace(const std::string& target, std::span<const std::uint8_t> bytes) {
    FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) return SavedGameResult::Failure(SystemReason(errno));
    if (int error = WriteAll(fd.Get(), bytes)) return SavedGameResult::Failure(SystemReason(error));
    // Devices that hold nothing to flush say so with EINVAL or EROFS.
    if (::fsync(fd.Get()) != 0 && errno != EINVAL && errno != EROFS)
        return SavedGameResult::Failure(SystemReason(errno));
    if (int error = fd.Close()) return SavedGameResult::Failure(SystemReason(error));
    return SavedGameResult::Success();
}

}  // namespace

std::vector<std::uint8_t> EncodeSavedGame(const GameState& state) {
    std::vector<std::uint8_t> bytes(SavedGameSize);
    std::memcpy(bytes.data(), &state, SavedGameSize);
    bytes[offsetof(GameState, Modified)] = 0;
    return bytes;
}

SavedGameResult CheckSavedGame(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return SavedGameResult::Failure("the file is empty");
    if (bytes.size() < SavedGameSize)
        return SavedGameResult::Failure("the file is only " + std::to_string(bytes.size()) +
                                        " bytes long, and a saved game is " +
                                        std::to_string(SavedGameSize) + " bytes");
    if (bytes.size() > SavedGameSize)
        return SavedGameResult::Failure("the file is longer than a saved game, which is " +
                                        std::to_string(SavedGameSize) + " bytes");
    for (int i = 0; i < 2; ++i) {
        std::int32_t parts = Int32At(bytes, offsetof(GameState, PartCount) + 4 * i);
        if (parts < 0 || parts > MaxParts)
            return SavedGameResult::Failure(PlayerName(i) + " part count is " +
                                            std::to_string(parts) + ", outside 0 to " +
                                            std::to_string(MaxParts));
    }
    for (int i = 0; i < 2; ++i) {
        std::int32_t tokens = Int32At(bytes, offsetof(GameState, TokenCount) + 4 * i);
        if (tokens < 0 || tokens > MaxTokens)
            return SavedGameResult::Failure(PlayerName(i) + " token count is " +
                                            std::to_string(tokens) + ", outside 0 to " +
                                            std::to_string(MaxTokens));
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
    if (fileName.empty()) return SavedGameResult::Failure(SystemReason(ENOENT));
    // Not blocking: a pipe without a writer reads as empty instead of
    // waiting for one.
    FileDescriptor fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) return SavedGameResult::Failure(SystemReason(errno));
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) return SavedGameResult::Failure(SystemReason(errno));
    if (S_ISDIR(info.st_mode)) return SavedGameResult::Failure(SystemReason(EISDIR));

    const std::size_t limit = SavedGameSize + 1;
    bytes.resize(limit);
    std::size_t done = 0;
    while (done < limit) {
        ssize_t n = ::read(fd.Get(), bytes.data() + done, limit - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            bytes.clear();
            return SavedGameResult::Failure(SystemReason(error));
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return SavedGameResult::Success();
}

SavedGameResult LoadSavedGame(const std::string& fileName, GameState& state) {
    std::vector<std::uint8_t> bytes;
    SavedGameResult read = ReadSavedGameFile(fileName, bytes);
    if (!read.Ok) return read;
    return DecodeSavedGame(bytes, state);
}

SavedGameResult WriteFileReplacing(const std::string& fileName, std::span<const std::uint8_t> bytes) {
    if (fileName.empty()) return SavedGameResult::Failure(SystemReason(ENOENT));

    // Follow a symbolic link to the file it names, so that the link stays.
    std::string target = fileName;
    if (char* real = ::realpath(fileName.c_str(), nullptr)) {
        target = real;
        std::free(real);
    } else if (errno != ENOENT) {
        return SavedGameResult::Failure(SystemReason(errno));
    }

    struct stat info {};
    bool exists = ::stat(target.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) return SavedGameResult::Failure(SystemReason(EISDIR));
    if (exists && !S_ISREG(info.st_mode)) return WriteInPlace(target, bytes);

    std::string folder, leaf;
    SplitPath(target, folder, leaf);
    if (leaf.empty()) return SavedGameResult::Failure(SystemReason(EISDIR));

    // A new, hidden file beside the target, under a name nobody else uses.
    static unsigned sequence = 0;
    std::string stem = folder + "/." + leaf.substr(0, 180) + ".tmp-" + std::to_string(::getpid()) + "-";
    std::string temporary;
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        temporary = stem + std::to_string(sequence++);
        raw = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (raw < 0 && errno != EEXIST) return SavedGameResult::Failure(SystemReason(errno));
    }
    if (raw < 0) return SavedGameResult::Failure(SystemReason(EEXIST));
    FileDescriptor fd(raw);

    auto fail = [&](int error) {
        fd.Close();
        ::unlink(temporary.c_str());
        return SavedGameResult::Failure(SystemReason(error));
    };
    // The replacement keeps the permissions of the file it replaces.
    if (exists) (void)::fchmod(fd.Get(), info.st_mode & 07777);
    if (int error = WriteAll(fd.Get(), bytes)) return fail(error);
    if (::fsync(fd.Get()) != 0) return fail(errno);
    if (int error = fd.Close()) {
        ::unlink(temporary.c_str());
        return SavedGameResult::Failure(SystemReason(error));
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        return SavedGameResult::Failure(SystemReason(error));
    }
    // The new name on disk too; the file itself is already safe.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) (void)::fsync(dir.Get());
    return SavedGameResult::Success();
}

SavedGameResult SaveSavedGame(const std::string& fileName, const GameState& state) {
    std::vector<std::uint8_t> bytes = EncodeSavedGame(state);
    return WriteFileReplacing(fileName, bytes);
}

}  // namespace varnix
