/*
 * Turns a game record into a flat byte image and back, and turns each system error or write
 * outcome into a phrase that fits inside a sentence shown to the player. A save runs from
 * EncodeSavedGame through WriteSavedGame to WriteFileCarefully, and NotSavedReason words a
 * failure. A load runs from ReadSavedGameFile through CheckSavedGame to the copy in
 * DecodeSavedGame, so the caller's record is touched last. No state is kept between calls; results
 * travel in SavedGameResult.
 */
#include "files/SavedGame.h"

#include "files/CarefulWrite.h"
#include "files/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace varnix {

// A member that manages its own memory, such as a std::string, would make the memcpy calls in
// EncodeSavedGame and DecodeSavedGame undefined; it stops the build here instead.
static_assert(std::is_trivially_copyable_v<GameState>,
              "a saved game is copied to and from the record byte for byte");

namespace {

// Picks the wording in SystemReason where one errno means different things to a save and a load.
enum class Access { Reading, Writing };

// The system's error, in the words a player understands.
std::string SystemReason(int error, Access access) {
    const bool writing = access == Access::Writing;
    switch (error) {
    // A save can make a missing file, so ENOENT while writing points at the folder; while reading,
    // it is put down to the file itself.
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
    case EPIPE: return "the program reading it closed it";
    default: return std::strerror(error);
    }
}

SavedGameResult ReadFailure(int error) {
    return SavedGameResult::Failure(SavedGameProblem::System, SystemReason(error, Access::Reading));
}

// A little-endian int32 of the image at the offset.
std::int32_t Int32At(std::span<const std::uint8_t> bytes, std::size_t offset) {
    // Going through memcpy allows an offset of any alignment and takes the bytes in the machine's
    // own order, as EncodeSavedGame laid them down. The caller must have made sure that four bytes
    // exist at the offset.
    std::int32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

std::string PlayerName(int index) { return "player " + std::to_string(index + 1) + "'s"; }

// "<player>'s <what> is <value>, less than 0." or "..., more than <limit>."
SavedGameResult CountOutside(int index, const char* what, std::int32_t value, std::int32_t limit) {
    // Call this only with a value outside 0..limit: anything not negative is reported as too
    // large, even a value within the range.
    std::string range = value < 0 ? "less than 0" : "more than " + WithThousands(limit);
    return SavedGameResult::Failure(SavedGameProblem::Damaged, PlayerName(index) + " " + what + " is " +
                                                                   WithThousands(value) + ", " + range);
}

// Reads from the descriptor's position to the end of the file, or until
// `limit` bytes were read; returns 0 or the error that stopped it (with
// `bytes` empty).
int ReadUpTo(int fd, std::size_t limit, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    std::size_t done = 0;
    while (done < limit) {
        // The buffer grows only when full, so a short file costs little. With a limit of 139,337
        // it goes to 65,536, then 131,072, and then 139,337, where doubling would pass the limit.
        // Since done is below the limit, there is always room for at least one byte.
        if (bytes.size() == done) bytes.resize(std::min(limit, std::max<std::size_t>(2 * done, 65536)));
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // An interrupted read delivered nothing, so done still marks the right place to try
            // again.
            if (errno == EINTR) continue;
            int error = errno;
            bytes.clear();
            return error;
        }
        // The count asked for is never zero, so a zero here means the end of the file and not a
        // full buffer.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    // Drops the zero bytes that resize added beyond what was read; CheckSavedGame judges the file
    // by this size.
    bytes.resize(done);
    return 0;
}

// "10 seconds", "1 second", "0.2 seconds".
std::string Seconds(std::chrono::milliseconds wait) {
    const auto ms = wait.count();
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        // Adding 1000 before cutting off the first digit keeps leading zeros: 50 ms gives "1050",
        // then "050", and after trimming "05", so the text is "0.05 seconds". The remainder is not
        // zero here, so some digit survives the trimming.
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        fraction.erase(fraction.find_last_not_of('0') + 1);
        text += "." + fraction;
    }
    return text + (ms == 1000 ? " second" : " seconds");
}

// What a pipe or a device took before it stopped.
std::string StoppedReason(const WriteResult& written) {
    const std::string game = " of the " + WithThousands(SavedGameSize) + " bytes";
    std::string text = written.Pipe ? "it is a pipe, and the program reading it took " : "it is a device, and it took ";
    // Any error but ETIMEDOUT means the write itself failed, so the system's reason is given; the
    // time waited is told only for a timeout.
    if (written.Error != ETIMEDOUT)
        return text + WithThousands(std::int64_t(written.Taken)) + game + " and then stopped (" +
               SystemReason(written.Error, Access::Writing) + ")";
    if (written.Taken == 0) return text + "none" + game + " for " + Seconds(written.Waited);
    return text + WithThousands(std::int64_t(written.Taken)) + game + " and then no more for " +
           Seconds(written.Waited);
}

}  // namespace

std::string WithThousands(std::int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    // Working from the right keeps the positions still to come valid: "139336" gets its comma at
    // 3, and the next position, 0, ends the loop. The sign goes in last, since counting it as a
    // digit would turn -139 into "-,139".
    for (std::ptrdiff_t at = std::ptrdiff_t(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(std::size_t(at), 1, ',');
    if (value < 0) digits.insert(0, 1, '-');
    return digits;
}

std::string NotSavedReason(const WriteResult& written) {
    // Worked out for every outcome, but left unused by those that carry no error, such as Changed.
    const std::string why = SystemReason(written.Error, Access::Writing);
    switch (written.Outcome) {
    case WriteOutcome::Changed: return "the file changed while it was being saved";
    case WriteOutcome::PutBackFailed:
        return why + ", and the old game could not be put back (" + SystemReason(written.PutBackError, Access::Writing) +
               "), so the file may be damaged";
    case WriteOutcome::LeftLonger:
        return "the file could not be cut to " + WithThousands(SavedGameSize) + " bytes (" + why +
               "), so it holds the new game followed by the rest of the old file";
    case WriteOutcome::NotFlushed:
        return "the file holds the new game, but it could not be flushed to the disk (" + why + ")";
    case WriteOutcome::ForeignLink:
        return "it is a link that another user made in a shared folder, and it is not followed";
    case WriteOutcome::Stopped: return StoppedReason(written);
    case WriteOutcome::NotWritten:
    case WriteOutcome::Written: break;
    }
    // SystemReason has no words of its own for ENXIO, so this case must come before the general
    // return.
    if (written.Pipe && written.Error == ENXIO) return "it is a pipe that no program is reading from";
    if (written.ThroughLinkToNewFile) return "it links to a file that does not exist yet, and " + why;
    return why;
}

std::vector<std::uint8_t> EncodeSavedGame(const GameState& state) {
    std::vector<std::uint8_t> bytes(SavedGameSize);
    std::memcpy(bytes.data(), &state, SavedGameSize);
    // A loaded game therefore starts out as unmodified, and IsImageOf relies on this zero.
    bytes[offsetof(GameState, Modified)] = 0;
    return bytes;
}

bool IsImageOf(std::span<const std::uint8_t> image, const GameState& state) noexcept {
    // Must come first: the comparisons below read SavedGameSize bytes from the image.
    if (image.size() != SavedGameSize) return false;
    const auto* record = reinterpret_cast<const std::uint8_t*>(&state);
    constexpr std::size_t modified = offsetof(GameState, Modified);
    // Compares the bytes on either side of Modified and skips the record's own flag, so setting
    // Modified alone does not make a game differ from its image.
    return image[modified] == 0 && std::memcmp(image.data(), record, modified) == 0 &&
           std::memcmp(image.data() + modified + 1, record + modified + 1, SavedGameSize - modified - 1) == 0;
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
    // The exact length is not given because ReadSavedGameFile stops one byte past a full game and
    // cannot know it.
    if (bytes.size() > SavedGameSize)
        return notSaved("it is more than " + WithThousands(SavedGameSize) + " bytes long, and " + saved);
    for (int i = 0; i < 2; ++i) {
        // The size checks above make these offsets valid. The two players' counts lie side by
        // side, four bytes each.
        std::int32_t parts = Int32At(bytes, offsetof(GameState, PartCount) + 4 * i);
        // A count equal to the limit is a full list and passes. The values are signed, so negative
        // ones need their own test.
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
    // Asks about the open descriptor rather than the name, so the answer holds for the very file
    // that is read below.
    if (::fstat(fd.Get(), &info) != 0) return ReadFailure(errno);
    // Opening a folder for reading succeeds, so it has to be caught after the open.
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

SavedGameResult WriteSavedGame(const std::string& fileName, std::span<const std::uint8_t> image) {
    const WriteResult written = WriteFileCarefully(fileName, image);
    if (written.Ok()) return SavedGameResult::Success();
    // Every failed write is reported as System, even one without a system error such as Changed;
    // only the reason tells them apart.
    return SavedGameResult::Failure(SavedGameProblem::System, NotSavedReason(written));
}

SavedGameResult SaveSavedGame(const std::string& fileName, const GameState& state) {
    // The temporary image lives until the call returns, so the span over it stays valid throughout
    // the write.
    return WriteSavedGame(fileName, EncodeSavedGame(state));
}

}  // namespace varnix
