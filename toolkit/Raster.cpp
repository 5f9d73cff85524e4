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

}  // namespace

void FillRect(QImage& img, int l, int t, int r, int b, std::uint32_t color) {
    Surface s(img);
    if (!s.bits) return;
    t = std::max(t, 0);
    b = std::min(b, s.h);
    for (int y = t; y < b; ++y) s.Span(y, l, r - 1, color);
}

namespace {

// The stretches of the last small polygon drawn with a wide pen, relative
// to its first corner: the board draws the same cell shape hundreds of
// times in a row at other places, and the same shape at another integer
// place covers the same pixels moved along.
struct PolygonCache {
    struct Stretch {
        int y, x0, x1;
        bool pen;
    };
    bool valid = false;
    int width = 0;
    std::vector<TPoint> shape;  // corners relative to the first
    std::vector<Stretch> stretches;
};

bool SameShape(const PolygonCache& cache, const TPoint* pts, std::size_t n, int width) {
    if (!cache.valid || cache.width != width || cache.shape.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (cache.shape[i].x != pts[i].x - pts[0].x || cache.shape[i].y != pts[i].y - pts[0].y) return false;
    }
    return true;
}

}  // namespace

void Polygon(QImage& img, const TPoint* pts, std::size_t n, int penWidth, std::uint32_t pen,
             std::uint32_t brush) {
    Surface s(img);
    if (!s.bits || n < 2) return;
    if (penWidth > 1 && n >= 3 && n <= 64) {
        int minx = pts[0].x, maxx = pts[0].x, miny = pts[0].y, maxy = pts[0].y;
        for (std::size_t i = 1; i < n; ++i) {
            minx = std::min(minx, pts[i].x);
            maxx = std::max(maxx, pts[i].x);
            miny = std::min(miny, pts[i].y);
            maxy = std::max(maxy, pts[i].y);
        }
        if (maxx - minx <= 1024 && maxy - miny <= 1024) {
            thread_local PolygonCache cache;
            const int ox = pts[0].x;
            const int oy = pts[0].y;
            if (!SameShape(cache, pts, n, penWidth)) {
                cache.valid = true;
                cache.width = penWidth;
                cache.shape.resize(n);
                for (std::size_t i = 0; i < n; ++i) cache.shape[i] = TPoint{pts[i].x - ox, pts[i].y - oy};
                cache.stretches.clear();
                const TPoint* shape = cache.shape.data();
                const int big = 1 << 20;
                FillPolygonSpans(shape, n, -big, big, [&](int y, int a, int b) {
                    cache.stretches.push_back({y, a, b, false});
                });
                for (std::size_t i = 0; i < n; ++i) {
                    const TPoint& a = shape[i];
                    const TPoint& b = shape[i + 1 == n ? 0 : i + 1];
                    WideLineSpans(a.x, a.y, b.x, b.y, penWidth, -big, big, [&](int y, int x0, int x1) {
                        cache.stretches.push_back({y, x0, x1, true});
                    });
                }
            }
            for (const auto& st : cache.stretches) s.Span(st.y + oy, st.x0 + ox, st.x1 + ox, st.pen ? pen : brush);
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
    } else {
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
    const int w = std::max(penWidth, 1);
    const double cx = (l + r) / 2.0;
    const double cy = (t + b) / 2.0;
    const double a = (r - l) / 2.0;
    const double bb = (b - t) / 2.0;
    // The pen runs along the ellipse's edge, half inside and half outside.
    const double ao = a + (w - 1) / 2.0;
    const double bo = bb + (w - 1) / 2.0;
    const double ai = a - (w + 1) / 2.0;
    const double bi = bb - (w + 1) / 2.0;
    int first = std::max(0, Floor(cy - bo - 1));
    int last = std::min(s.h - 1, Ceil(cy + bo + 1));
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
                s.Span(py, o0, i0 - 1, pen);
                s.Span(py, i0, i1, brush);
                s.Span(py, i1 + 1, o1, pen);
                continue;
            }
        }
        s.Span(py, o0, o1, pen);
    }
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
    for (int y = y0; y < y1; ++y) {
        const int sy = int((std::int64_t(2 * (y - rect.Top) + 1) * sh) / (std::int64_t(2) * dh));
        const auto* from = reinterpret_cast<const std::uint32_t*>(sbits + sy * sstride);
        std::uint32_t* to = s.Row(y);
        for (int x = x0; x < x1; ++x) to[x] = from[columns[std::size_t(x - x0)]];
    }
}

}  // namespace vcl_detail::raster
