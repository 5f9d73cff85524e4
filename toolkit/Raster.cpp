// The drawing primitives of TCanvas, written straight into the pixels of
// an RGB32 picture: solid fills, wide pens with round ends and joins, no
// smoothing. The same code serves both back ends, so a test sees the
// pixels the screen shows.
//
// Geometry: for a fill, pixel (x, y) is covered when its centre
// (x + 0.5, y + 0.5) lies inside the shape. For a pen of odd width the
// pen's path runs through pixel centres, for an even width along pixel
// edges, so that a straight line of width w is w pixels thick. A pen of
// width 1 or less is a one-pixel line without its last point.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "toolkit/Impl.h"

namespace vcl_detail::raster {

namespace {

constexpr double Eps = 1e-9;

// floor and ceil without a library call (the values stay well inside int).
inline int Floor(double v) {
    v = std::clamp(v, -1e9, 1e9);
    const int i = int(v);
    return i - (v < i);
}
inline int Ceil(double v) {
    v = std::clamp(v, -1e9, 1e9);
    const int i = int(v);
    return i + (v > i);
}

struct Surface {
    explicit Surface(QImage& img)
        : bits(img.isNull() ? nullptr : img.bits()),
          stride(img.isNull() ? 0 : img.bytesPerLine()),
          w(img.width()),
          h(img.height()) {}
    uchar* bits;
    qsizetype stride;
    int w;
    int h;
    std::uint32_t* Row(int y) const { return reinterpret_cast<std::uint32_t*>(bits + y * stride); }
    // Pixels x0..x1 of row y, both included, clipped.
    void Span(int y, int x0, int x1, std::uint32_t c) const {
        if (y < 0 || y >= h) return;
        if (x0 < 0) x0 = 0;
        if (x1 >= w) x1 = w - 1;
        if (x0 > x1) return;
        std::uint32_t* row = Row(y);
        std::fill(row + x0, row + x1 + 1, c);
    }
    void Plot(int x, int y, std::uint32_t c) const {
        if (x >= 0 && y >= 0 && x < w && y < h) Row(y)[x] = c;
    }
};

void ThinLine(const Surface& s, int x0, int y0, int x1, int y1, std::uint32_t c) {
    const int dx = std::abs(x1 - x0);
    const int sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0);
    const int sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (!(x0 == x1 && y0 == y1)) {
        s.Plot(x0, y0, c);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// The pixels within radius r of the segment (a round-ended stroke). Each
// row of it is one stretch: the union of the two end discs and of the
// band along the segment, all intervals that move linearly from row to row.
template <class Sink>
void CapsuleSpans(double x0, double y0, double x1, double y1, double r, double c, int ylo, int yhi,
                  Sink&& sink) {
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double len2 = dx * dx + dy * dy;
    const double rl = r * std::sqrt(len2);
    const double r2 = r * r;
    int first = Floor(std::min(y0, y1) - r - c);
    int last = Ceil(std::max(y0, y1) + r - c);
    if (first < ylo) first = ylo;
    if (last > yhi) last = yhi;
    constexpr double Inf = std::numeric_limits<double>::infinity();
    // Along the segment: 0 <= (p - p0).d <= |d|^2, for p on the row.
    const double alongSlope = dx != 0 ? -dy / dx : 0;
    const double alongWidth = dx != 0 ? len2 / dx : 0;
    // Across it: |(p - p0) x d| <= r |d|.
    const double acrossSlope = dy != 0 ? dx / dy : 0;
    const double acrossHalf = dy != 0 ? std::abs(rl / dy) : 0;
    for (int py = first; py <= last; ++py) {
        const double sy = py + c;
        double lo = Inf;
        double hi = -Inf;
        const double d0 = sy - y0;
        if (d0 * d0 <= r2 + Eps) {
            const double half = std::sqrt(std::max(0.0, r2 - d0 * d0));
            lo = x0 - half;
            hi = x0 + half;
        }
        const double d1 = sy - y1;
        if (d1 * d1 <= r2 + Eps) {
            const double half = std::sqrt(std::max(0.0, r2 - d1 * d1));
            lo = std::min(lo, x1 - half);
            hi = std::max(hi, x1 + half);
        }
        if (len2 > 0) {
            double bandLo, bandHi;
            bool ok = true;
            if (dx != 0) {
                const double t0 = x0 + d0 * alongSlope;
                const double t1 = t0 + alongWidth;
                bandLo = std::min(t0, t1);
                bandHi = std::max(t0, t1);
            } else {
                const double k = d0 * dy;
                ok = k >= 0 && k <= len2;
                bandLo = -Inf;
                bandHi = Inf;
            }
            if (dy != 0) {
                const double mid = x0 + d0 * acrossSlope;
                bandLo = std::max(bandLo, mid - acrossHalf);
                bandHi = std::min(bandHi, mid + acrossHalf);
            } else if (std::abs(d0 * dx) > rl + Eps) {
                ok = false;
            }
            if (ok && bandLo <= bandHi) {
                lo = std::min(lo, bandLo);
                hi = std::max(hi, bandHi);
            }
        }
        if (lo <= hi) sink(py, Ceil(lo - c - Eps), Floor(hi - c + Eps));
    }
}

// A line with a pen of the width: odd widths centred on pixel centres,
// even ones on pixel edges.
template <class Sink>
void WideLineSpans(int x0, int y0, int x1, int y1, int width, int ylo, int yhi, Sink&& sink) {
    const double r = width / 2.0;
    const double c = (width % 2 == 0) ? 0.5 : 0.0;
    CapsuleSpans(x0, y0, x1, y1, r, c, ylo, yhi, sink);
}

void WideLine(const Surface& s, int x0, int y0, int x1, int y1, int width, std::uint32_t color) {
    WideLineSpans(x0, y0, x1, y1, width, 0, s.h - 1,
                  [&](int y, int a, int b) { s.Span(y, a, b, color); });
}

// Alternate filling: a pixel is inside when its centre is, counting the
// edge crossings to its left.
template <class Sink>
void FillPolygonSpans(const TPoint* pts, std::size_t n, int ylo, int yhi, Sink&& sink) {
    struct Edge {
        double ytop, ybottom, x, slope;
    };
    // Board cells have six corners: small polygons need no heap.
    constexpr std::size_t Small = 32;
    Edge smallEdges[Small];
    double smallXs[Small];
    std::vector<Edge> bigEdges;
    std::vector<double> bigXs;
    Edge* edges = smallEdges;
    double* xs = smallXs;
    if (n > Small) {
        bigEdges.resize(n);
        bigXs.resize(n);
        edges = bigEdges.data();
        xs = bigXs.data();
    }
    std::size_t count = 0;
    int miny = pts[0].y, maxy = pts[0].y;
    for (std::size_t i = 0; i < n; ++i) {
        const TPoint& a = pts[i];
        const TPoint& b = pts[i + 1 == n ? 0 : i + 1];
        miny = std::min(miny, a.y);
        maxy = std::max(maxy, a.y);
        if (a.y == b.y) continue;
        const TPoint& top = a.y < b.y ? a : b;
        const TPoint& bottom = a.y < b.y ? b : a;
        const double slope = double(bottom.x - top.x) / double(bottom.y - top.y);
        edges[count++] = Edge{double(top.y), double(bottom.y), top.x - top.y * slope, slope};
    }
    const int y0 = std::max(miny, ylo);
    const int y1 = std::min(maxy, yhi + 1);
    for (int py = y0; py < y1; ++py) {
        const double yc = py + 0.5;
        std::size_t m = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const Edge& e = edges[i];
            if (e.ytop < yc && yc < e.ybottom) xs[m++] = e.x + yc * e.slope;
        }
        if (m == 2) {
            double a = xs[0], b = xs[1];
            if (a > b) std::swap(a, b);
            sink(py, Ceil(a - 0.5), Ceil(b - 0.5) - 1);
            continue;
        }
        std::sort(xs, xs + m);
        for (std::size_t k = 0; k + 1 < m; k += 2) {
            sink(py, Ceil(xs[k] - 0.5), Ceil(xs[k + 1] - 0.5) - 1);
        }
    }
}

// The pixels of an ellipse inscribed in (l, t, r, b) with the pen of the
// width along its edge, half inside and half outside: per row the pen's
// stretch, or the pen, the brush and the pen again.
template <class Sink>
void EllipseSpans(int l, int t, int r, int b, int penWidth, int ylo, int yhi, Sink&& sink) {
    const int w = std::max(penWidth, 1);
    const double cx = (l + r) / 2.0;
    const double cy = (t + b) / 2.0;
    const double a = (r - l) / 2.0;
    const double bb = (b - t) / 2.0;
    const double ao = a + (w - 1) / 2.0;
    const double bo = bb + (w - 1) / 2.0;
    const double ai = a - (w + 1.0) / 2;
    const double bi = bb - (w + 1.0) / 2;
    int first = std::max(ylo, Floor(cy - bo - 1));
    int last = std::min(yhi, Ceil(cy + bo + 1));
    for (int py = first; py <= last; ++py) {
        const double dy = py + 0.5 - cy;
        if (std::abs(dy) > bo) continue;
        const double ho = ao * std::sqrt(std::max(0.0, 1.0 - (dy / bo) * (dy / bo)));
        const int o0 = Ceil(cx - ho - 0.5 - Eps);
        const int o1 = Floor(cx + ho - 0.5 + Eps);
        if (ai > 0 && bi > 0 && std::abs(dy) < bi) {
            const double hi = ai * std::sqrt(std::max(0.0, 1.0 - (dy / bi) * (dy / bi)));
            const int i0 = Ceil(cx - hi - 0.5 - Eps);
            const int i1 = Floor(cx + hi - 0.5 + Eps);
            if (i0 <= i1) {
                sink(py, o0, i0 - 1, true);
                sink(py, i0, i1, false);
                sink(py, i1 + 1, o1, true);
                continue;
            }
        }
        sink(py, o0, o1, true);
    }
}

// ---------------------------------------------------------------------------
// Shapes drawn again and again
//
// The board draws the same few shapes hundreds of times a redraw at other
// places: one cell outline, lines between neighbouring cell centres in six
// directions, one fruit circle. A shape at another integer place covers
// the same pixels moved along, so small shapes are rasterised once
// relative to an origin of their own (the first corner of a polygon, the
// start of a line, the top-left corner of an ellipse) and kept as runs:
// each pixel of the shape once, in the colour it ends with (pen or brush),
// per row from left to right. Drawing one is filling its runs.

// Coordinates, sizes and pen widths up to which a shape is drawn relative
// to its origin; anything larger (only damaged positions bring such
// coordinates and sizes) is drawn where it lies, clipped as it goes.
constexpr int ShapeExtent = 1024;
constexpr int ShapePlace = 1 << 24;

bool Placeable(std::int64_t x, std::int64_t y) {
    return x >= -ShapePlace && x <= ShapePlace && y >= -ShapePlace && y <= ShapePlace;
}

// Whether a shape that spans w by h pixels before its pen, drawn with a
// pen of the width, is small enough to be kept.
bool Keepable(std::int64_t w, std::int64_t h, int penWidth) {
    return w <= ShapeExtent && h <= ShapeExtent && penWidth <= ShapeExtent;
}

struct Run {
    int y, x0, x1;
    bool pen;
};

struct Shape {
    std::vector<int> key;  // the kind of shape and its geometry relative to the origin
    std::uint64_t hash = 0;
    int seen = 0;
    bool built = false;
    int top = 0, bottom = 0, left = 0, right = 0;  // the runs' bounds, inclusive
    std::vector<Run> runs;
};

class ShapeCache {
public:
    // The entry of the key, or a new one (replacing the oldest) that has
    // not been seen yet.
    Shape& Find(const std::vector<int>& key) {
        std::uint64_t hash = 14695981039346656037ull;
        for (int v : key) hash = (hash ^ std::uint32_t(v)) * 1099511628211ull;
        for (Shape& s : shapes_) {
            if (s.hash == hash && s.key == key) return s;
        }
        Shape& s = shapes_[next_];
        next_ = (next_ + 1) % Size;
        s.key = key;
        s.hash = hash;
        s.seen = 0;
        s.built = false;
        s.runs.clear();
        return s;
    }

private:
    static constexpr int Size = 32;
    Shape shapes_[Size];
    int next_ = 0;
};

ShapeCache& Shapes() {
    thread_local ShapeCache cache;
    return cache;
}

// Rasterises a shape from the stretches that its generator emits in
// drawing order (a later stretch over an earlier one), into runs.
template <class Generate>
void Build(Shape& shape, Generate&& generate) {
    thread_local std::vector<Run> raw;
    raw.clear();
    generate([&](int y, int x0, int x1, bool pen) {
        if (x0 <= x1) raw.push_back({y, x0, x1, pen});
    });
    shape.runs.clear();
    shape.built = true;
    if (raw.empty()) return;
    int top = raw[0].y, bottom = raw[0].y, left = raw[0].x0, right = raw[0].x1;
    for (const Run& r : raw) {
        top = std::min(top, r.y);
        bottom = std::max(bottom, r.y);
        left = std::min(left, r.x0);
        right = std::max(right, r.x1);
    }
    shape.top = top;
    shape.bottom = bottom;
    shape.left = left;
    shape.right = right;
    const int w = right - left + 1;
    // 0 nothing, 1 brush, 2 pen: what each pixel ends with.
    thread_local std::vector<std::uint8_t> mask;
    mask.assign(std::size_t(w) * std::size_t(bottom - top + 1), 0);
    for (const Run& r : raw) {
        std::uint8_t* row = mask.data() + std::size_t(r.y - top) * std::size_t(w);
        std::fill(row + (r.x0 - left), row + (r.x1 - left) + 1, std::uint8_t(r.pen ? 2 : 1));
    }
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* row = mask.data() + std::size_t(y - top) * std::size_t(w);
        for (int x = 0; x < w;) {
            const std::uint8_t v = row[x];
            int e = x;
            while (e + 1 < w && row[e + 1] == v) ++e;
            if (v != 0) shape.runs.push_back({y, x + left, e + left, v == 2});
            x = e + 1;
        }
    }
}

// n pixels of one colour from p on, four at a time where there are four:
// the last four may overlap the ones before, never the pixels after.
inline void FillPixels(std::uint32_t* p, int n, std::uint32_t c) {
    if (n < 4) {
        for (int i = 0; i < n; ++i) p[i] = c;
        return;
    }
    const std::uint32_t four[4] = {c, c, c, c};
    std::memcpy(p + n - 4, four, sizeof four);
    for (int i = 0; i < n - 4; i += 4) std::memcpy(p + i, four, sizeof four);
}

void DrawRuns(const Surface& s, const Shape& shape, int ox, int oy, std::uint32_t pen, std::uint32_t brush) {
    if (shape.runs.empty()) return;
    const bool inside = shape.left + ox >= 0 && shape.right + ox < s.w && shape.top + oy >= 0 &&
                        shape.bottom + oy < s.h;
    if (!inside) {
        for (const Run& r : shape.runs) s.Span(r.y + oy, r.x0 + ox, r.x1 + ox, r.pen ? pen : brush);
        return;
    }
    // The runs come row by row, from the top down. The rows lie far apart
    // in memory: each is fetched a few runs before it is written.
    constexpr std::size_t Ahead = 16;
    const qsizetype pixelsPerRow = s.stride / 4;
    std::uint32_t* const origin = s.Row(oy) + ox;
    const Run* runs = shape.runs.data();
    const std::size_t n = shape.runs.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Run run = runs[i];  // a copy: the pixels written cannot alias it
        if (i + Ahead < n) {
            const Run& later = runs[i + Ahead];
            __builtin_prefetch(origin + later.y * pixelsPerRow + later.x0, 1);
        }
        FillPixels(origin + run.y * pixelsPerRow + run.x0, run.x1 - run.x0 + 1, run.pen ? pen : brush);
    }
}

// Draws a shape with its origin at (ox, oy): from its runs once it has
// been seen before, else straight from its generator (relative to the
// origin, the same pixels) unless `buildAtOnce`.
template <class Generate>
void DrawShape(const Surface& s, const std::vector<int>& key, int ox, int oy, std::uint32_t pen,
               std::uint32_t brush, bool buildAtOnce, Generate&& generate) {
    Shape& shape = Shapes().Find(key);
    ++shape.seen;
    if (!shape.built && (buildAtOnce || shape.seen > 1)) Build(shape, generate);
    if (shape.built) {
        DrawRuns(s, shape, ox, oy, pen, brush);
        return;
    }
    generate([&](int y, int x0, int x1, bool isPen) { s.Span(y + oy, x0 + ox, x1 + ox, isPen ? pen : brush); });
}

// The wide line from (x0, y0) to (x1, y1) relative to its start, as a shape.
bool WideLineShape(const Surface& s, int x0, int y0, int x1, int y1, int width, std::uint32_t color) {
    const std::int64_t dx = std::int64_t(x1) - x0;
    const std::int64_t dy = std::int64_t(y1) - y0;
    if (!Placeable(x0, y0) || !Keepable(std::llabs(dx), std::llabs(dy), width)) return false;
    const int ddx = int(dx), ddy = int(dy);
    thread_local std::vector<int> key(4);
    key.assign({1, ddx, ddy, width});
    DrawShape(s, key, x0, y0, color, color, false, [&](auto&& sink) {
        WideLineSpans(0, 0, ddx, ddy, width, -(1 << 20), 1 << 20,
                      [&](int y, int a, int b) { sink(y, a, b, true); });
    });
    return true;
}

}  // namespace

void FillRect(QImage& img, int l, int t, int r, int b, std::uint32_t color) {
    Surface s(img);
    if (!s.bits) return;
    t = std::max(t, 0);
    b = std::min(b, s.h);
    for (int y = t; y < b; ++y) s.Span(y, l, r - 1, color);
}

void Polygon(QImage& img, const TPoint* pts, std::size_t n, int penWidth, std::uint32_t pen,
             std::uint32_t brush) {
    Surface s(img);
    if (!s.bits || n < 2) return;
    if (penWidth > 1 && n >= 3 && n <= 64 && Placeable(pts[0].x, pts[0].y)) {
        int minx = pts[0].x, maxx = pts[0].x, miny = pts[0].y, maxy = pts[0].y;
        for (std::size_t i = 1; i < n; ++i) {
            minx = std::min(minx, pts[i].x);
            maxx = std::max(maxx, pts[i].x);
            miny = std::min(miny, pts[i].y);
            maxy = std::max(maxy, pts[i].y);
        }
        if (Keepable(std::int64_t(maxx) - minx, std::int64_t(maxy) - miny, penWidth)) {
            // The fill, then the outline's edges, relative to the first corner.
            const int ox = pts[0].x;
            const int oy = pts[0].y;
            thread_local std::vector<int> key;
            thread_local std::vector<TPoint> shape;
            key.assign({2, penWidth});
            shape.resize(n);
            for (std::size_t i = 0; i < n; ++i) {
                shape[i] = TPoint{pts[i].x - ox, pts[i].y - oy};
                key.push_back(shape[i].x);
                key.push_back(shape[i].y);
            }
            DrawShape(s, key, ox, oy, pen, brush, true, [&](auto&& sink) {
                const int big = 1 << 20;
                FillPolygonSpans(shape.data(), n, -big, big, [&](int y, int a, int b) { sink(y, a, b, false); });
                for (std::size_t i = 0; i < n; ++i) {
                    const TPoint& a = shape[i];
                    const TPoint& b = shape[i + 1 == n ? 0 : i + 1];
                    WideLineSpans(a.x, a.y, b.x, b.y, penWidth, -big, big,
                                  [&](int y, int x0, int x1) { sink(y, x0, x1, true); });
                }
            });
            return;
        }
    }
    if (n >= 3) FillPolygonSpans(pts, n, 0, s.h - 1, [&](int y, int a, int b) { s.Span(y, a, b, brush); });
    for (std::size_t i = 0; i < n; ++i) {
        const TPoint& a = pts[i];
        const TPoint& b = pts[(i + 1) % n];
        if (n == 2 && i == 1) break;
        if (penWidth <= 1) {
            ThinLine(s, a.x, a.y, b.x, b.y, pen);
            if (n == 2) s.Plot(b.x, b.y, pen);
        } else {
            WideLine(s, a.x, a.y, b.x, b.y, penWidth, pen);
        }
    }
}

void Line(QImage& img, int x0, int y0, int x1, int y1, int penWidth, std::uint32_t pen) {
    Surface s(img);
    if (!s.bits) return;
    if (penWidth <= 1) {
        ThinLine(s, x0, y0, x1, y1, pen);
    } else if (!WideLineShape(s, x0, y0, x1, y1, penWidth, pen)) {
        WideLine(s, x0, y0, x1, y1, penWidth, pen);
    }
}

void Ellipse(QImage& img, int l, int t, int r, int b, int penWidth, std::uint32_t pen,
             std::uint32_t brush) {
    Surface s(img);
    if (!s.bits) return;
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    if (r == l || b == t) return;
    const std::int64_t w = std::int64_t(r) - l;
    const std::int64_t h = std::int64_t(b) - t;
    if (Placeable(l, t) && Keepable(w, h, penWidth)) {
        thread_local std::vector<int> key(4);
        key.assign({3, int(w), int(h), penWidth});
        DrawShape(s, key, l, t, pen, brush, false, [&](auto&& sink) {
            EllipseSpans(0, 0, int(w), int(h), penWidth, -(1 << 20), 1 << 20, sink);
        });
        return;
    }
    EllipseSpans(l, t, r, b, penWidth, 0, s.h - 1,
                 [&](int y, int x0, int x1, bool isPen) { s.Span(y, x0, x1, isPen ? pen : brush); });
}

void Stretch(QImage& dst, const TRect& rect, const QImage& src) {
    if (src.isNull()) return;
    const int dw = rect.Right - rect.Left;
    const int dh = rect.Bottom - rect.Top;
    if (dw <= 0 || dh <= 0) return;
    // A shallow copy keeps the source intact should it be the target.
    const QImage source = src;
    Surface s(dst);
    if (!s.bits) return;
    const int sw = source.width();
    const int sh = source.height();
    const int x0 = std::max(rect.Left, 0);
    const int x1 = std::min(rect.Right, s.w);
    const int y0 = std::max(rect.Top, 0);
    const int y1 = std::min(rect.Bottom, s.h);
    if (x0 >= x1 || y0 >= y1) return;
    const uchar* sbits = source.constBits();
    const qsizetype sstride = source.bytesPerLine();
    if (dw == sw && dh == sh) {
        for (int y = y0; y < y1; ++y) {
            const auto* from = reinterpret_cast<const std::uint32_t*>(sbits + (y - rect.Top) * sstride);
            std::memcpy(s.Row(y) + x0, from + (x0 - rect.Left), std::size_t(x1 - x0) * 4);
        }
        return;
    }
    // Nearest neighbour, sampled at the centre of each target pixel.
    thread_local std::vector<int> columns;
    columns.resize(std::size_t(x1 - x0));
    for (int x = x0; x < x1; ++x) {
        columns[std::size_t(x - x0)] =
            int((std::int64_t(2 * (x - rect.Left) + 1) * sw) / (std::int64_t(2) * dw));
    }
    const int* column = columns.data();
    const int n = x1 - x0;
    auto sourceRow = [&](int y) {
        const int sy = int((std::int64_t(2 * (y - rect.Top) + 1) * sh) / (std::int64_t(2) * dh));
        return reinterpret_cast<const std::uint32_t*>(sbits + sy * sstride);
    };
    const std::uint32_t* from = sourceRow(y0);
    for (int y = y0; y < y1; ++y) {
        const std::uint32_t* next = y + 1 < y1 ? sourceRow(y + 1) : from;
        std::uint32_t* to = s.Row(y) + x0;
        // The next row's source pixels are fetched while this row is copied.
        const int first = column[0];
        const int span = column[n - 1] - first + 1;
        for (int k = 0; k < span; k += 16) __builtin_prefetch(next + first + k);
        for (int i = 0; i < n; ++i) to[i] = from[column[i]];
        from = next;
    }
}

}  // namespace vcl_detail::raster
