// Canvases, bitmaps and the pictures of image controls.
#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "toolkit/Impl.h"

using namespace vcl_detail;

// ---------------------------------------------------------------------------
// TCanvas

TCanvas::TCanvas(std::unique_ptr<CanvasImpl> impl)
    : Pen(new TPen), Brush(new TBrush), pen_(Pen), brush_(Brush), impl_(std::move(impl)) {}

TCanvas::~TCanvas() = default;

namespace {

// Gives null for a missing or empty image, which turns the drawing calls into no-ops on a bitmap
// without size.
QImage* Target(const TCanvas* c) {
    QImage* img = c->Impl()->image;
    return (img && !img->isNull()) ? img : nullptr;
}

// Tells the bitmap behind the canvas that its pixels changed. A form's canvas is built without a
// bitmap, so nothing is reported for it.
void Drawn(const TCanvas* c) {
    if (c->Impl()->bitmap) c->Impl()->bitmap->Changed();
}

}  // namespace

void TCanvas::Polygon(std::span<const TPoint> points) {
    QImage* img = Target(this);
    if (!img) return;
    raster::Polygon(*img, points.data(), points.size(), Pen->Width, ToArgb(Pen->Color),
                    ToArgb(Brush->Color));
    Drawn(this);
}

void TCanvas::MoveTo(int x, int y) {
    impl_->pen_x = x;
    impl_->pen_y = y;
}

void TCanvas::LineTo(int x, int y) {
    if (QImage* img = Target(this)) {
        raster::Line(*img, impl_->pen_x, impl_->pen_y, x, y, Pen->Width, ToArgb(Pen->Color));
        Drawn(this);
    }
    // The pen moves even when there is no image to draw on, so a chain of LineTo calls keeps its
    // position either way.
    impl_->pen_x = x;
    impl_->pen_y = y;
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
    QImage* img = Target(this);
    if (!img) return;
    raster::Ellipse(*img, left, top, right, bottom, Pen->Width, ToArgb(Pen->Color),
                    ToArgb(Brush->Color));
    Drawn(this);
}

void TCanvas::StretchDraw(const TRect& rect, const TBitmap* picture) {
    QImage* img = Target(this);
    if (!img || !picture || picture->Empty()) return;
    raster::Stretch(*img, rect, picture->Impl()->image);
    Drawn(this);
}

void TCanvas::FillRect(const TRect& rect) {
    QImage* img = Target(this);
    if (!img) return;
    raster::FillRect(*img, rect.Left, rect.Top, rect.Right, rect.Bottom, ToArgb(Brush->Color));
    Drawn(this);
}

// Points outside the image read as black; in an image 10 wide, x may be 0 to 9. The constant row
// access keeps a shared image shared, and reading whole 32-bit values relies on the RGB32 format
// the images here are kept in.
TColor TCanvas::Pixel(int x, int y) const {
    const QImage* img = Target(this);
    if (!img || x < 0 || y < 0 || x >= img->width() || y >= img->height()) return clBlack;
    const auto* row = reinterpret_cast<const std::uint32_t*>(img->constScanLine(y));
    return FromArgb(row[x]);
}

int TCanvas::Width() const {
    // The bitmap's own numbers are used because its image is null while either side is 0: a bitmap
    // 50 wide and 0 high still reports 50.
    if (impl_->bitmap) return impl_->bitmap->width;
    return impl_->image ? impl_->image->width() : 0;
}

int TCanvas::Height() const {
    if (impl_->bitmap) return impl_->bitmap->height;
    return impl_->image ? impl_->image->height() : 0;
}

// ---------------------------------------------------------------------------
// TBitmap

namespace {

// Keeps the requested numbers even when no image can exist yet, so width and height may be set one
// after the other: 4 by 0 has no pixels, and setting the height to 3 then creates a white 4 by 3
// image. Negative sizes become 0. Going to 0 drops the picture for good.
void Resize(BitmapImpl& b, int w, int h) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (w == b.width && h == b.height) return;
    QImage next;
    if (w > 0 && h > 0) {
        next = QImage(w, h, QImage::Format_RGB32);
        next.fill(0xFFFFFFFFu);
        if (!b.image.isNull()) {
            // The old picture stays in the top-left corner.
            const int cw = std::min(w, b.image.width());
            const int ch = std::min(h, b.image.height());
            for (int y = 0; y < ch; ++y) {
                // Copied row by row because the row length depends on the width, at 4 bytes a
                // pixel. From 4 by 4 to 6 by 2, two rows of 16 bytes are copied and the two new
                // columns stay white.
                std::memcpy(next.scanLine(y), b.image.constScanLine(y), std::size_t(cw) * 4);
            }
        }
    }
    b.width = w;
    b.height = h;
    b.image = next;
}

String BareName(const String& fileName) {
    // Both kinds of slash separate folders, so "a\b/c.bmp" gives "c.bmp".
    const auto slash = fileName.find_last_of("/\\");
    return slash == String::npos ? fileName : fileName.substr(slash + 1);
}

}  // namespace

TBitmap::TBitmap() : impl_(std::make_unique<BitmapImpl>()) {}
TBitmap::~TBitmap() = default;

std::int32_t TBitmap::GetWidth() const { return impl_->width; }
void TBitmap::SetWidth(std::int32_t value) {
    if (value == impl_->width) return;
    Resize(*impl_, value, impl_->height);
    impl_->Changed();
}
std::int32_t TBitmap::GetHeight() const { return impl_->height; }
void TBitmap::SetHeight(std::int32_t value) {
    if (value == impl_->height) return;
    Resize(*impl_, impl_->width, value);
    impl_->Changed();
}

// Made on first use and owned by the bitmap. It points at the image member, so it goes on working
// after a resize, a load or an Assign has put another image there.
TCanvas* TBitmap::Canvas() const {
    if (!impl_->canvas) {
        auto c = std::make_unique<CanvasImpl>();
        c->image = &impl_->image;
        c->bitmap = impl_.get();
        impl_->canvas = std::make_unique<TCanvas>(std::move(c));
    }
    return impl_->canvas.get();
}

bool TBitmap::Empty() const { return impl_->width == 0 || impl_->height == 0; }

void TBitmap::Assign(const TBitmap* other) {
    // Returns without a change report, which SetBitmap has to make up for.
    if (other == this) return;
    // A null source empties the bitmap.
    if (!other) {
        impl_->width = 0;
        impl_->height = 0;
        impl_->image = QImage();
    } else {
        impl_->width = other->impl_->width;
        impl_->height = other->impl_->height;
        impl_->image = other->impl_->image;  // shared until one of them is drawn on
    }
    impl_->Changed();
}

// The file is read and decoded into locals first, so each exception leaves the present picture and
// size untouched.
void TBitmap::LoadFromFile(const String& fileName) {
    const String bare = BareName(fileName);
    std::error_code ec;
    // Tested separately because on some systems a directory can be opened as a stream. The error
    // code keeps the test itself from throwing.
    if (std::filesystem::is_directory(fileName, ec)) throw EFOpenError("Cannot open file " + bare);
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EFOpenError("Cannot open file " + bare);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw EFOpenError("Cannot open file " + bare);
    // Windows bitmaps only, whatever the name says.
    if (data.size() < 2 || data[0] != 'B' || data[1] != 'M') {
        throw EInvalidGraphic("Bitmap image is not valid");
    }
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(data.data()), int(data.size()), "BMP") ||
        image.isNull()) {
        throw EInvalidGraphic("Bitmap image is not valid");
    }
    // Resize and Pixel count on 4 bytes a pixel, so palette and 24-bit images are converted before
    // they are stored.
    if (image.format() != QImage::Format_RGB32) image = image.convertToFormat(QImage::Format_RGB32);
    impl_->width = image.width();
    impl_->height = image.height();
    impl_->image = image;
    impl_->Changed();
}

bool TBitmap::SaveToPngFile(const String& fileName) const {
    if (impl_->image.isNull()) return false;
    return impl_->image.save(QString::fromStdString(fileName), "PNG");
}

// ---------------------------------------------------------------------------
// TPicture

TPicture::TPicture(TImage* owner) : owner_(owner), bitmap_(std::make_unique<TBitmap>()) {
    // The callback holds the plain owner pointer, so the owner must live as long as this picture
    // does. It is how drawing, resizing or loading reaches the image control.
    bitmap_->Impl()->on_change = [owner] { owner->PictureChanged(); };
}

TPicture::~TPicture() {
    // Cut before the bitmap goes, so nothing during its destruction calls back into the owner.
    bitmap_->Impl()->on_change = nullptr;
}

TBitmap* TPicture::GetBitmap() const { return bitmap_.get(); }

void TPicture::SetBitmap(TBitmap* value) {
    // Assigning the picture's own bitmap to itself copies nothing, yet the control must still hear
    // of it.
    if (value == bitmap_.get()) {
        owner_->PictureChanged();
        return;
    }
    // The content is copied into the bitmap the picture already owns; the caller keeps its own
    // object.
    bitmap_->Assign(value);
}
