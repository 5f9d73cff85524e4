// Test support for the saved games and the File menu: a scratch folder,
// file bytes, a saved-game image built field by field from the file
// format's byte table (not through the record's type), and scripted
// answers to the dialogs the File menu opens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/Harness.h"

namespace savedgames {

// The saved-game format, as its byte table gives it.
namespace layout {
constexpr std::size_t FileSize = 139336;
constexpr std::size_t Modified = 0;
constexpr std::size_t OpeningRound = 1;
constexpr std::size_t Phase = 4;
constexpr std::size_t RollNumber = 8;
constexpr std::size_t IsComputer = 12;   // + player - 1
constexpr std::size_t LayArea = 16;      // + 16 (player - 1) + 4 side
constexpr std::size_t PartCount = 48;    // + 4 (player - 1)
constexpr std::size_t TokenCount = 56;   // + 4 (player - 1)
constexpr std::size_t HasStem = 64;      // + player - 1
constexpr std::size_t HasLeaf = 66;
constexpr std::size_t HasTrunk = 68;
constexpr std::size_t Parts[2] = {72, 28744};
constexpr std::size_t PartSize = 28;
constexpr std::size_t Tokens[2] = {57416, 98376};
// Within one part record.
constexpr std::size_t Kind = 0, OpenEnd = 4, MineralFound = 5, StartCol = 8, StartRow = 12,
                      EndCol = 16, EndRow = 20, Owner = 24;
// The padding bytes of the record and of a part.
constexpr std::size_t Padding[] = {2, 3, 14, 15, 70, 71};
constexpr std::size_t PartPadding[] = {6, 7};
}  // namespace layout

// A saved-game image, written and read by byte offsets.
struct Image {
    std::vector<std::uint8_t> Bytes = std::vector<std::uint8_t>(layout::FileSize, 0);

    void PutByte(std::size_t offset, std::uint8_t value) { Bytes.at(offset) = value; }
    void PutInt32(std::size_t offset, std::int32_t value);
    std::uint8_t Byte(std::size_t offset) const { return Bytes.at(offset); }
    std::int32_t Int32(std::size_t offset) const;
    static std::size_t PartAt(int player, int index) {
        return layout::Parts[player - 1] + layout::PartSize * std::size_t(index);
    }
    static std::size_t TokenAt(int player, int index) {
        return layout::Tokens[player - 1] + 4 * std::size_t(index);
    }
    // One part's fields at its entry.
    void PutPart(int player, int index, std::int32_t kind, bool openEnd, bool mineral, std::int32_t startCol,
                 std::int32_t startRow, std::int32_t endCol, std::int32_t endRow, std::int32_t owner);
};

// Compares every field of the image, by the byte table, with the record,
// padding included; "" when they agree, else the first field that differs.
// Byte 0 (Modified) is compared only when asked.
std::string CompareImageWithState(const Image& image, const varnix::GameState& state,
                                  bool compareModified);

// The bytes of a file; nullopt when it cannot be read (or is a folder).
std::optional<std::vector<std::uint8_t>> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
// The raw bytes of the record (the whole image, Modified included).
std::vector<std::uint8_t> RecordBytes(const varnix::GameState& state);

// A new empty folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // The names in this folder or another one, sorted.
    std::vector<std::string> Entries() const { return EntriesOf(path_); }
    static std::vector<std::string> EntriesOf(const std::string& folder);

private:
    std::string path_;
};

enum class Answer { Yes, No, Caption };

// Answers the program's modal windows: the options dialog (as the harness
// does), the Game Modified dialog, the file dialogs (from a queue of
// answers; an empty queue cancels) and the message boxes (recorded by the
// back end). It notes whether the computer was paused at each of them.
class DialogScript {
public:
    DialogScript();
    ~DialogScript();

    OptionsAnswer Options;
    Answer ModifiedAnswer = Answer::No;
    // Virtual time to let pass inside each Game Modified dialog and file
    // dialog before it is answered.
    std::int64_t AdvanceInDialogs = 0;
    std::deque<std::optional<String>> FileAnswers;
    // Runs inside every message box, after it was recorded.
    std::function<void(const headless::MessageBoxRecord&)> OnMessage;

    int OptionsShown = 0;
    int ModifiedShown = 0;
    struct FileDialogSeen {
        bool Save = false;
        String Title;
    };
    std::vector<FileDialogSeen> FileDialogs;
    // False once any dialog or box was seen while the computer was not paused.
    bool AlwaysPaused = true;

    // Sets the handlers again (after a harness start replaced them).
    void Install();
};

// The message boxes shown since the index.
std::vector<headless::MessageBoxRecord> MessagesSince(std::size_t index);

// Whether the image control shows exactly the picture's pixels.
bool ShowsPicture(TImage* image, const TBitmap* picture);

}  // namespace savedgames
