/*
 * Gives tests of saving and loading their tools: byte images of a saved game, plain file access, a
 * temporary folder and scripted dialogs. An image is filled and read at the offsets in layout, and
 * CompareImageWithState holds it field by field against the game state in memory. DialogScript
 * answers the dialogs through the headless handlers and keeps counts and records of what was
 * shown, which a test can check afterwards.
 */
#include "support/SavedGames.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace savedgames {

// Stores the lowest byte first whatever the host's byte order: 258 becomes 2, 1, 0, 0. Going
// through unsigned keeps the shifts well defined for negative values, and at() throws when the
// offset runs past the image.
void Image::PutInt32(std::size_t offset, std::int32_t value) {
    auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) Bytes.at(offset + i) = static_cast<std::uint8_t>(u >> (8 * i));
}

// The inverse of PutInt32. The bytes are gathered unsigned, so four bytes of 255 come back as -1
// through the final cast.
std::int32_t Image::Int32(std::size_t offset) const {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= std::uint32_t(Bytes.at(offset + i)) << (8 * i);
    return static_cast<std::int32_t>(u);
}

// Writes one entry of a player's part table. The entry's padding bytes are not touched and keep
// what the image held. The owner is given separately from the player whose table is written, so
// the two may differ.
void Image::PutPart(int player, int index, std::int32_t kind, bool openEnd, bool mineral,
                    std::int32_t startCol, std::int32_t startRow, std::int32_t endCol,
                    std::int32_t endRow, std::int32_t owner) {
    std::size_t at = PartAt(player, index);
    PutInt32(at + layout::Kind, kind);
    PutByte(at + layout::OpenEnd, openEnd ? 1 : 0);
    PutByte(at + layout::MineralFound, mineral ? 1 : 0);
    PutInt32(at + layout::StartCol, startCol);
    PutInt32(at + layout::StartRow, startRow);
    PutInt32(at + layout::EndCol, endCol);
    PutInt32(at + layout::EndRow, endRow);
    PutInt32(at + layout::Owner, owner);
}

// Returns the first difference found as text, or an empty text when everything agrees. With
// compareModified false only the Modified byte is left out. Flags are compared by their raw bytes,
// so two different nonzero values count as a difference.
std::string CompareImageWithState(const Image& image, const varnix::GameState& s, bool compareModified) {
    auto differs = [](const std::string& field, long long inFile, long long inRecord) {
        return field + ": file " + std::to_string(inFile) + ", record " + std::to_string(inRecord);
    };
    // Comes first because the reads below use fixed offsets that need an image of full size.
    if (image.Bytes.size() != layout::FileSize)
        return "file size " + std::to_string(image.Bytes.size());
    if (compareModified && image.Byte(layout::Modified) != s.Modified.Raw)
        return differs("Modified", image.Byte(layout::Modified), s.Modified.Raw);
    if (image.Byte(layout::OpeningRound) != s.OpeningRound.Raw)
        return differs("OpeningRound", image.Byte(layout::OpeningRound), s.OpeningRound.Raw);
    // The order here must follow layout::Padding, since the two are compared index by index.
    const std::uint8_t recordPadding[] = {s.Pad0[0], s.Pad0[1], s.Pad1[0], s.Pad1[1], s.Pad2[0], s.Pad2[1]};
    for (int i = 0; i < 6; ++i)
        if (image.Byte(layout::Padding[i]) != recordPadding[i])
            return differs("padding byte " + std::to_string(layout::Padding[i]), image.Byte(layout::Padding[i]),
                           recordPadding[i]);
    if (image.Int32(layout::Phase) != s.Phase) return differs("Phase", image.Int32(layout::Phase), s.Phase);
    if (image.Int32(layout::RollNumber) != s.RollNumber)
        return differs("RollNumber", image.Int32(layout::RollNumber), s.RollNumber);
    for (int p = 0; p < 2; ++p) {
        std::string who = " of player " + std::to_string(p + 1);
        if (image.Byte(layout::IsComputer + p) != s.IsComputer[p].Raw)
            return differs("IsComputer" + who, image.Byte(layout::IsComputer + p), s.IsComputer[p].Raw);
        // Each player has four sides of 4 bytes, 16 in all: side 3 of the second player lies 16 +
        // 12 = 28 bytes after layout::LayArea.
        for (int side = 0; side < 4; ++side)
            if (image.Int32(layout::LayArea + 16 * p + 4 * side) != s.LayArea[p][side])
                return differs("LayArea side " + std::to_string(side) + who,
                               image.Int32(layout::LayArea + 16 * p + 4 * side), s.LayArea[p][side]);
        if (image.Int32(layout::PartCount + 4 * p) != s.PartCount[p])
            return differs("PartCount" + who, image.Int32(layout::PartCount + 4 * p), s.PartCount[p]);
        if (image.Int32(layout::TokenCount + 4 * p) != s.TokenCount[p])
            return differs("TokenCount" + who, image.Int32(layout::TokenCount + 4 * p), s.TokenCount[p]);
        if (image.Byte(layout::HasStem + p) != s.HasStem[p].Raw)
            return differs("HasStem" + who, image.Byte(layout::HasStem + p), s.HasStem[p].Raw);
        if (image.Byte(layout::HasLeaf + p) != s.HasLeaf[p].Raw)
            return differs("HasLeaf" + who, image.Byte(layout::HasLeaf + p), s.HasLeaf[p].Raw);
        if (image.Byte(layout::HasTrunk + p) != s.HasTrunk[p].Raw)
            return differs("HasTrunk" + who, image.Byte(layout::HasTrunk + p), s.HasTrunk[p].Raw);
        // Runs over the whole table and not just up to PartCount, so leftovers in unused entries
        // must agree too. The token loop below does the same.
        for (int i = 0; i < varnix::MaxParts; ++i) {
            const varnix::Part& part = s.Parts[p][i];
            // PartAt and TokenAt count players from 1, while p counts from 0.
            std::size_t at = Image::PartAt(p + 1, i);
            std::string entry = " of part " + std::to_string(i) + who;
            const std::pair<std::size_t, std::int32_t> ints[] = {
                {layout::Kind, part.Kind},         {layout::StartCol, part.StartCol},
                {layout::StartRow, part.StartRow}, {layout::EndCol, part.EndCol},
                {layout::EndRow, part.EndRow},     {layout::Owner, part.Owner}};
            for (auto [offset, value] : ints)
                if (image.Int32(at + offset) != value)
                    return differs("field at " + std::to_string(offset) + entry, image.Int32(at + offset), value);
            // Flags and padding take one byte each, so they are read apart from the four-byte
            // fields above.
            const std::pair<std::size_t, std::uint8_t> bytes[] = {{layout::OpenEnd, part.OpenEnd.Raw},
                                                                  {layout::MineralFound, part.MineralFound.Raw},
                                                                  {layout::PartPadding[0], part.Pad0[0]},
                                                                  {layout::PartPadding[1], part.Pad0[1]}};
            for (auto [offset, value] : bytes)
                if (image.Byte(at + offset) != value)
                    return differs("byte at " + std::to_string(offset) + entry, image.Byte(at + offset), value);
        }
        for (int i = 0; i < varnix::MaxTokens; ++i)
            if (image.Int32(Image::TokenAt(p + 1, i)) != s.Tokens[p][i])
                return differs("token " + std::to_string(i) + who, image.Int32(Image::TokenAt(p + 1, i)),
                               s.Tokens[p][i]);
    }
    return "";
}

// Gives no value for a folder or a file that cannot be opened, but an empty vector for an empty
// file.
std::optional<std::vector<std::uint8_t>> ReadBytes(const std::string& path) {
    struct stat info {};
    // Opening a folder for reading can succeed on POSIX systems, and it would then look like an
    // empty file.
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncation keeps the tail of a longer earlier file from surviving. A failed open leaves the
// stream in a failed state, so the check after the write reports that as well.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// Copies the record exactly as it lies in memory, padding included and in the host's byte order.
// Later changes to the state do not reach the copy.
std::vector<std::uint8_t> RecordBytes(const varnix::GameState& state) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&state);
    return std::vector<std::uint8_t>(p, p + sizeof(varnix::GameState));
}

TempDir::TempDir() {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/varnix-files-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

// FTW_DEPTH visits the contents before their folder, because remove deletes only empty folders.
// FTW_PHYS keeps the walk from following symbolic links, so a link is removed and its target
// stays. The walk holds at most 16 folders open at once.
TempDir::~TempDir() {
    ::nftw(
        path_.c_str(),
        [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

// A folder that cannot be opened gives an empty list, just as an empty one does.
std::vector<std::string> TempDir::EntriesOf(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    // readdir promises no order, so sorting makes the list comparable with a fixed expectation.
    std::sort(names.begin(), names.end());
    return names;
}

DialogScript::DialogScript() = default;
DialogScript::~DialogScript() = default;

// The handlers keep a pointer to this script, so it must outlive every dialog they may be called
// for.
void DialogScript::Install() {
    headless::SetModalHandler([this](TForm& form) {
        // AlwaysPaused only ever drops to false here: one dialog shown while the computer is not
        // paused settles it, whatever follows. Form1 is tested first since it is null while no
        // main window exists.
        if (Form1 && !Form1->ComputerPaused) AlwaysPaused = false;
        if (auto* options = dynamic_cast<TOptionsForm*>(&form)) {
            ++OptionsShown;
            Harness::AnswerOptionsDialog(*options, Options);
            return;
        }
        if (auto* modified = dynamic_cast<TModifiedForm*>(&form)) {
            ++ModifiedShown;
            // The clock moves while the dialog is still open, before the click that answers it, so
            // timers falling due in that span run under the dialog.
            if (AdvanceInDialogs > 0) headless::Advance(AdvanceInDialogs);
            switch (ModifiedAnswer) {
            case Answer::Yes: headless::UserClick(modified->OKButton); break;
            case Answer::No: headless::UserClick(modified->CancelButton); break;
            case Answer::Caption: headless::UserCloseByCaption(modified); break;
            }
        }
    });
    headless::SetFileDialogHandler([this](TOpenDialog& dialog) -> std::optional<String> {
        if (Form1 && !Form1->ComputerPaused) AlwaysPaused = false;
        // Recorded before the answer is chosen, so dialogs that get no answer are listed too.
        FileDialogs.push_back({dialog.IsSaveDialog(), dialog.Title});
        if (AdvanceInDialogs > 0) headless::Advance(AdvanceInDialogs);
        // Answers are used up in order, one per dialog; once they run out, the handler returns no
        // file name.
        if (FileAnswers.empty()) return std::nullopt;
        std::optional<String> answer = FileAnswers.front();
        FileAnswers.pop_front();
        return answer;
    });
    headless::SetMessageBoxHandler([this](const headless::MessageBoxRecord& box) {
        if (Form1 && !Form1->ComputerPaused) AlwaysPaused = false;
        if (OnMessage) OnMessage(box);
    });
}

// A test can note the number of boxes before an action and pass it here: with 5 recorded and index
// 3 it gets the fourth and fifth. An index at or past the end gives an empty list.
std::vector<headless::MessageBoxRecord> MessagesSince(std::size_t index) {
    const auto& all = headless::MessageBoxes();
    if (index >= all.size()) return {};
    return std::vector<headless::MessageBoxRecord>(all.begin() + std::ptrdiff_t(index), all.end());
}

bool ShowsPicture(TImage* image, const TBitmap* picture) {
    const TBitmap* shown = image->Picture->Bitmap;
    // Two null pictures count as equal, a single null one does not.
    if (!shown || !picture) return shown == picture;
    // Equal sizes are settled first, so the loops can use the same coordinates in both pictures.
    if (shown->Width() != picture->Width() || shown->Height() != picture->Height()) return false;
    for (int y = 0; y < picture->Height(); ++y)
        for (int x = 0; x < picture->Width(); ++x)
            if (shown->Canvas()->Pixel(x, y) != picture->Canvas()->Pixel(x, y)) return false;
    return true;
}

}  // namespace savedgames
