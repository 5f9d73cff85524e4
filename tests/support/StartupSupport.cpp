#include "support/StartupSupport.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "app/Program.h"

namespace fs = std::filesystem;

fs::path AssetCopy::SourceDir() {
    if (const char* dir = std::getenv("VARNIX_ASSET_DIR"); dir && *dir) return fs::path(dir);
    return fs::current_path();
}

AssetCopy::AssetCopy(bool copyFiles) : previous_(fs::current_path()) {
    static std::atomic<int> counter{0};
    dir_ = fs::temp_directory_path() /
           ("varnix-assets-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    if (!copyFiles) return;
    const fs::path source = SourceDir();
    if (!fs::exists(source / "Sun23.bmp"))
        throw std::runtime_error("no pictures in " + source.string());
    for (const auto& entry : fs::directory_iterator(source)) {
        if (entry.is_regular_file()) fs::copy_file(entry.path(), dir_ / entry.path().filename());
    }
}

AssetCopy::~AssetCopy() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove_all(dir_, ignored);
}

void AssetCopy::Remove(const std::string& name) const { fs::remove(dir_ / name); }

void AssetCopy::Write(const std::string& name, const std::string& contents) const {
    std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
    out << contents;
}

void AssetCopy::Enter() const { fs::current_path(dir_); }

int StartWithModalHandler(headless::ModalHandler handler) {
    headless::SetModalHandler(std::move(handler));
    Application = new TApplication();
    return VarnixMain();
}

std::vector<PictureSlot> PicturesInLoadOrder(TForm1& f) {
    return {
        {&f.TokenBitmaps[0], "Sun23.bmp"},
        {&f.TokenBitmaps[1], "Water23.bmp"},
        {&f.TokenBitmaps[2], "CO223.bmp"},
        {&f.TokenBitmaps[3], "Mineral23.bmp"},
        {&f.MineralBitmap, "Mineral48.bmp"},
        {&f.DiceBitmaps[0], "dice_sun64.bmp"},
        {&f.DiceBitmaps[1], "dice_rain64.bmp"},
        {&f.DiceBitmaps[2], "dice_wind64.bmp"},
        {&f.DiceBitmaps[3], "dice_sunrain64.bmp"},
        {&f.DiceGlowBitmaps[0], "dice_sunglow64.bmp"},
        {&f.DiceGlowBitmaps[1], "dice_rainglow64.bmp"},
        {&f.DiceGlowBitmaps[2], "dice_windglow64.bmp"},
        {&f.DiceGlowBitmaps[3], "dice_sunrainglow64.bmp"},
        {&f.PartBitmaps[0], "leaf49.bmp"},
        {&f.PartBitmaps[1], "stem49.bmp"},
        {&f.PartBitmaps[2], "root49.bmp"},
        {&f.PartBitmaps[3], "trunk49.bmp"},
        {&f.PartBitmaps[4], "fruit49.bmp"},
        {&f.PartGlowBitmaps[0], "leafglow49.bmp"},
        {&f.PartGlowBitmaps[1], "stemglow49.bmp"},
        {&f.PartGlowBitmaps[2], "rootglow49.bmp"},
        {&f.PartGlowBitmaps[3], "trunkglow49.bmp"},
        {&f.PartGlowBitmaps[4], "fruitglow49.bmp"},
        {&f.PartGreenBitmaps[0], "leafgreen49.bmp"},
        {&f.PartGreenBitmaps[1], "stemgreen49.bmp"},
        {&f.PartGreenBitmaps[2], "rootgreen49.bmp"},
        {&f.PartGreenBitmaps[3], "trunkgreen49.bmp"},
        {&f.PartGreenBitmaps[4], "fruitgreen49.bmp"},
    };
}

bool SamePicture(const TBitmap* a, const TBitmap* b) {
    const bool aEmpty = !a || a->Empty();
    const bool bEmpty = !b || b->Empty();
    if (aEmpty || bEmpty) return aEmpty == bEmpty;
    if (a->Width() != b->Width() || a->Height() != b->Height()) return false;
    for (int y = 0; y < a->Height(); ++y)
        for (int x = 0; x < a->Width(); ++x)
            if (a->Canvas()->Pixel(x, y) != b->Canvas()->Pixel(x, y)) return false;
    return true;
}
