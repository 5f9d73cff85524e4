// make_assets: writes the game's own pictures and sound effects.
//
//   make_assets <output-dir>
//
// The game finds its pictures (Windows bitmaps) and its sound effects (RIFF
// wave files) by bare name in its working directory. This program draws every
// picture with QPainter and synthesises every sound from sines and noise, so
// the build produces the whole set from source. The output is deterministic:
// the noise generator has a fixed seed.

#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QPolygonF>
#include <QRadialGradient>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Builds a fixed set of bitmaps and wave files and stores them in one folder. For a picture, a
// make function fills a square image, sets up a painter and hands it to draw helpers that work in
// pixel or design coordinates; later strokes cover earlier ones, so drawing order matters. For a
// sound, a make function sizes a vector of doubles, add helpers mix voices into it, finish sets
// the peak and fades the ends, and writeWave turns the result into 16-bit samples. main runs
// through the whole set, counts failed writes and reports them in its exit code.
constexpr double Pi = 3.14159265358979323846;

// ---------------------------------------------------------------------------
// Pictures
// ---------------------------------------------------------------------------

// The face colour of the side panels; icons and die faces sit on it.
const QColor PanelFace(240, 240, 240);
// A soil colour from the middle of the soil band: the mineral picture is drawn
// opaque over the end of a root, so its background blends into the soil.
const QColor SoilFace(204, 142, 101);

// The part colours of the board drawing.
const QColor LeafColour(60, 224, 20);
const QColor StemColour(212, 40, 20);
const QColor RootColour(148, 148, 40);
const QColor TrunkColour(192, 30, 13);
const QColor FruitColour(232, 50, 200);
const QColor FruitRim(255, 60, 212);

QImage newPicture(int size, const QColor& background) {
    // RGB32 has no transparency and a new QImage holds undefined pixels, so the fill is required.
    // Translucent brushes used later blend with this background.
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(background);
    return image;
}

void beginPainting(QPainter& p) {
    // Hints belong to the painter and a new one starts without them, so this runs once for each
    // painter before any drawing.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

QPen roundPen(const QColor& colour, double width) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// --- weather and token motifs ----------------------------------------------

// A sun: a disc with a warm gradient and a ring of pointed rays.
void drawSun(QPainter& p, QPointF centre, double radius, int rays = 12) {
    p.save();
    // Rays start a little outside the disc, which leaves a gap. The longest reach 1.72 radii: 5.8
    // gives just under 10 pixels, which fits the 11.5 from the centre of a 23-pixel icon to its
    // edge.
    const double inner = radius * 1.12;
    const double outer = radius * 1.72;
    // Half the angle a ray covers at its base. With 12 rays it is 6.75 degrees, so a ray is 13.5
    // degrees wide in a 30-degree slot.
    const double halfAngle = Pi / rays * 0.45;
    QPainterPath rayPath;
    for (int i = 0; i < rays; ++i) {
        const double a = 2 * Pi * i / rays;
        // Long and short rays alternate, which needs an even count; an odd one would put two long
        // rays side by side where the ring closes.
        const double len = (i % 2 == 0) ? outer : radius * 1.5;
        QPolygonF tri;
        tri << QPointF(centre.x() + inner * std::cos(a - halfAngle), centre.y() + inner * std::sin(a - halfAngle))
            << QPointF(centre.x() + len * std::cos(a), centre.y() + len * std::sin(a))
            << QPointF(centre.x() + inner * std::cos(a + halfAngle), centre.y() + inner * std::sin(a + halfAngle));
        rayPath.addPolygon(tri);
        rayPath.closeSubpath();
    }
    // The floor keeps the outline visible on small suns: radius 5.8 would give 0.46 and gets 0.8,
    // while 12.5 gives 1.0.
    p.setPen(QPen(QColor(235, 130, 0), std::max(0.8, radius * 0.08)));
    p.setBrush(QColor(255, 190, 20));
    p.drawPath(rayPath);

    // The gradient starts up and to the left of the centre, so the disc looks lit from that side.
    QRadialGradient disc(centre - QPointF(radius * 0.3, radius * 0.3), radius * 1.3);
    disc.setColorAt(0.0, QColor(255, 255, 200));
    disc.setColorAt(0.45, QColor(255, 230, 60));
    disc.setColorAt(1.0, QColor(255, 170, 0));
    p.setBrush(disc);
    p.setPen(QPen(QColor(225, 120, 0), std::max(0.8, radius * 0.1)));
    p.drawEllipse(centre, radius, radius);
    p.restore();
}

// A puffy cloud filling roughly the given box.
QPainterPath cloudShape(const QRectF& box) {
    const double w = box.width();
    const double h = box.height();
    const double x = box.left();
    const double y = box.top();
    QPainterPath path;
    // The ellipses overlap. Winding fill counts the overlaps as inside, where the default odd-even
    // rule would leave holes in them.
    path.setFillRule(Qt::WindingFill);
    path.addEllipse(QPointF(x + w * 0.26, y + h * 0.66), w * 0.22, h * 0.30);
    path.addEllipse(QPointF(x + w * 0.47, y + h * 0.42), w * 0.25, h * 0.40);
    path.addEllipse(QPointF(x + w * 0.72, y + h * 0.55), w * 0.20, h * 0.32);
    path.addEllipse(QPointF(x + w * 0.82, y + h * 0.74), w * 0.16, h * 0.24);
    path.addRoundedRect(QRectF(x + w * 0.08, y + h * 0.60, w * 0.86, h * 0.38), h * 0.19, h * 0.19);
    // Merging the parts into one outline keeps the pen from tracing the arcs inside the cloud.
    return path.simplified();
}

void drawCloud(QPainter& p, const QRectF& box, const QColor& top, const QColor& bottom, const QColor& outline,
               double outlineWidth) {
    p.save();
    // The gradient uses the same coordinates as the box, so the shading follows the cloud wherever
    // it is placed.
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0.0, top);
    fill.setColorAt(1.0, bottom);
    p.setBrush(fill);
    p.setPen(roundPen(outline, outlineWidth));
    p.drawPath(cloudShape(box));
    p.restore();
}

// A water drop whose round bottom has the given centre and radius.
QPainterPath dropShape(QPointF centre, double r) {
    const double cx = centre.x();
    const double cy = centre.y();
    QPainterPath path;
    // The tip lies 2.3 radii above the centre and the bottom one radius below it, so a drop is 3.3
    // radii tall; r = 3.6 gives about 11.9 pixels.
    path.moveTo(cx, cy - 2.3 * r);
    path.cubicTo(cx + 0.35 * r, cy - 1.5 * r, cx + r, cy - 0.9 * r, cx + r, cy);
    // Angle 0 is the right-hand side and a negative sweep runs clockwise, so this passes through
    // the bottom to the left side. The curve before it ends at (cx + r, cy), so no joining line
    // appears.
    path.arcTo(QRectF(cx - r, cy - r, 2 * r, 2 * r), 0, -180);
    path.cubicTo(cx - r, cy - 0.9 * r, cx - 0.35 * r, cy - 1.5 * r, cx, cy - 2.3 * r);
    path.closeSubpath();
    return path;
}

void drawDrop(QPainter& p, QPointF centre, double r, double outlineWidth) {
    p.save();
    QRadialGradient fill(centre + QPointF(-0.35 * r, -0.5 * r), 2.2 * r);
    fill.setColorAt(0.0, QColor(170, 225, 255));
    fill.setColorAt(0.5, QColor(40, 140, 240));
    fill.setColorAt(1.0, QColor(10, 70, 190));
    p.setBrush(fill);
    p.setPen(roundPen(QColor(10, 50, 140), outlineWidth));
    p.drawPath(dropShape(centre, r));
    // A glint on the upper left.
    p.setPen(Qt::NoPen);
    // The alpha of 210 lets a little of the blue show through.
    p.setBrush(QColor(255, 255, 255, 210));
    p.drawEllipse(QPointF(centre.x() - 0.42 * r, centre.y() - 0.25 * r), 0.22 * r, 0.38 * r);
    p.restore();
}

// One gust of wind: a line that ends in a curl.
void drawGust(QPainter& p, QPointF start, double length, double curl, bool curlUp, const QColor& colour,
              double width) {
    QPainterPath path;
    path.moveTo(start);
    const QPointF end(start.x() + length, start.y());
    path.cubicTo(start.x() + length * 0.35, start.y() - curl * 0.25, start.x() + length * 0.65,
                 start.y() + curl * 0.25, end.x(), end.y());
    // The curl: three quarters of a circle turning back over the line.
    const double s = curlUp ? -1.0 : 1.0;
    // The circle touches the end of the line, from above for an upward curl and from below for a
    // downward one. The arc starts at that touching point, so it continues the line without a
    // joining stroke.
    const QRectF circle(end.x() - curl, end.y() + (curlUp ? -2 * curl : 0), 2 * curl, 2 * curl);
    // Upward starts at the bottom (-90) and sweeps +270; downward starts at the top (90) and
    // sweeps -270. Both leave to the right and finish at the left side of the circle.
    path.arcTo(circle, curlUp ? -90 : 90, s * -270);
    // Pen and brush stay changed after the call, as there is no save here; a caller that needs its
    // own must set them again.
    p.setPen(roundPen(colour, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// A faceted six-sided crystal standing on its base centre, pointing up.
void drawCrystal(QPainter& p, QPointF base, double width, double height, double angleDeg, const QColor& colour,
                 double outlineWidth) {
    p.save();
    // From here the base centre is the origin and up is negative y. Positive angles turn clockwise
    // on screen, so 30 leans right and -28 leans left.
    p.translate(base);
    p.rotate(angleDeg);
    const double w = width;
    // The shoulders, where the sides meet the pointed top: a height of 34 puts them 23.12 above
    // the base.
    const double hc = height * 0.68;
    const double h = height;
    const QPointF l0(-w / 2, 0), l1(-w / 2, -hc);
    // The two inner edges sit lower than the outer ones by 12 percent of the width, which makes
    // the middle face seem to stand forward.
    const QPointF m0(-w / 5, w * 0.12), m1(-w / 5, -hc + w * 0.12);
    const QPointF n0(w / 5, w * 0.12), n1(w / 5, -hc + w * 0.12);
    const QPointF r0(w / 2, 0), r1(w / 2, -hc);
    const QPointF tip(0, -h);

    auto face = [&](std::initializer_list<QPointF> pts, const QColor& c) {
        QPolygonF poly;
        for (const QPointF& pt : pts) poly << pt;
        p.setBrush(c);
        p.drawPolygon(poly);
    };
    p.setPen(QPen(colour.darker(260), outlineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The faces darken from left to right, in the body and again in the tip, as if lit from the
    // left. lighter and darker take percentages, so 125 means 1.25 times as bright.
    face({l0, l1, m1, m0}, colour.lighter(125));
    face({m0, m1, n1, n0}, colour);
    face({n0, n1, r1, r0}, colour.darker(150));
    face({l1, tip, m1}, colour.lighter(165));
    face({m1, tip, n1}, colour.lighter(135));
    face({n1, tip, r1}, colour.darker(115));
    p.restore();
}

// A cluster of violet crystals growing out of a grey stone, drawn in a
// 48 by 48 design scaled to the given size.
void drawMineral(QPainter& p, double size) {
    p.save();
    // Pen widths scale along with the shapes. At size 23 the factor is about 0.48, so a line of
    // 2.0 comes out near 1 pixel where 1.2 would be under 0.6.
    p.scale(size / 48.0, size / 48.0);
    const double line = size < 30 ? 2.0 : 1.2;  // keep outlines visible when small

    // The stone.
    QPolygonF stone;
    stone << QPointF(3, 41) << QPointF(6, 32) << QPointF(15, 27) << QPointF(28, 26) << QPointF(39, 29)
          << QPointF(45, 36) << QPointF(44, 44) << QPointF(33, 46) << QPointF(12, 46);
    QLinearGradient rock(QPointF(0, 26), QPointF(0, 46));
    rock.setColorAt(0.0, QColor(165, 160, 155));
    rock.setColorAt(1.0, QColor(85, 80, 78));
    p.setBrush(rock);
    p.setPen(roundPen(QColor(50, 45, 45), line));
    p.drawPolygon(stone);

    const QColor violet(150, 70, 220);
    const QColor blue(70, 120, 235);
    // The side crystals come after the stone and before the violet one, which therefore overlaps
    // them both. Their bases lie within the stone's outline, so they seem to grow from it.
    drawCrystal(p, QPointF(14, 36), 10, 22, -28, blue, line);
    drawCrystal(p, QPointF(35, 36), 10, 21, 30, blue, line);
    drawCrystal(p, QPointF(24, 37), 14, 34, 0, violet, line);

    // A sparkle on the big crystal.
    QPolygonF star;
    const QPointF c(20.5, 15);
    for (int i = 0; i < 8; ++i) {
        // Eight points 45 degrees apart, alternating between a long and a short radius, make a
        // four-pointed star whose first point is straight up.
        const double r = (i % 2 == 0) ? 4.5 : 1.1;
        const double a = Pi / 4 * i;
        star << QPointF(c.x() + r * std::sin(a), c.y() - r * std::cos(a));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawPolygon(star);
    p.restore();
}

// --- token icons -------------------------------------------------------------

QImage makeSunToken() {
    QImage image = newPicture(23, PanelFace);
    QPainter p(&image);
    beginPainting(p);
    drawSun(p, QPointF(11.5, 11.5), 5.8, 12);
    return image;
}

QImage makeWaterToken() {
    QImage image = newPicture(23, PanelFace);
    QPainter p(&image);
    beginPainting(p);
    drawDrop(p, QPointF(11.5, 14.5), 6.5, 1.2);
    return image;
}

QImage makeCO2Token() {
    QImage image = newPicture(23, PanelFace);
    QPainter p(&image);
    beginPainting(p);
    drawCloud(p, QRectF(1.5, 4.5, 20, 14), QColor(236, 238, 242), QColor(140, 145, 155), QColor(60, 62, 70), 1.4);
    return image;
}

QImage makeMineral(int size, const QColor& background) {
    QImage image = newPicture(size, background);
    QPainter p(&image);
    beginPainting(p);
    // The size sets the scale of the drawing as well as the image, so both mineral pictures share
    // one design.
    drawMineral(p, size);
    return image;
}

// --- die faces ---------------------------------------------------------------

enum class Face { Sun, Rain, Wind, SunRain };

void drawDieFace(QPainter& p, Face face) {
    // Positions are pixels of the 64 by 64 die picture. The caller clips to the die and restores
    // the painter afterwards, so the cases may leave pen and brush changed.
    switch (face) {
        case Face::Sun:
            drawSun(p, QPointF(34, 33), 12.5, 12);
            break;
        case Face::Rain:
            drawCloud(p, QRectF(12, 10, 42, 26), QColor(200, 205, 215), QColor(110, 115, 130), QColor(60, 62, 75),
                      1.6);
            // The tips start at y 38.7, just under the cloud box that ends at 36; the middle drop
            // hangs 6 pixels lower.
            drawDrop(p, QPointF(21, 47), 3.6, 1.1);
            drawDrop(p, QPointF(33, 53), 3.6, 1.1);
            drawDrop(p, QPointF(45, 47), 3.6, 1.1);
            break;
        case Face::Wind: {
            const QColor dark(45, 95, 150);
            const QColor light(120, 185, 230);
            // All the wide dark strokes go first, then the same three curves in a narrow light
            // pen. That leaves a border of (4.2 - 1.6) / 2 = 1.3 on each side, so the numbers of
            // the two passes must stay equal.
            drawGust(p, QPointF(12, 22), 30, 7, true, dark, 4.2);
            drawGust(p, QPointF(8, 35), 38, 6, false, dark, 4.2);
            drawGust(p, QPointF(16, 47), 22, 5, false, dark, 4.2);
            drawGust(p, QPointF(12, 22), 30, 7, true, light, 1.6);
            drawGust(p, QPointF(8, 35), 38, 6, false, light, 1.6);
            drawGust(p, QPointF(16, 47), 22, 5, false, light, 1.6);
            break;
        }
        case Face::SunRain:
            // The sun goes first so that the cloud covers its lower left part.
            drawSun(p, QPointF(40, 21), 9.5, 12);
            drawCloud(p, QRectF(9, 20, 36, 22), QColor(235, 238, 245), QColor(140, 145, 160), QColor(60, 62, 75),
                      1.6);
            drawDrop(p, QPointF(19, 51), 3.3, 1.0);
            drawDrop(p, QPointF(31, 55), 3.3, 1.0);
            drawDrop(p, QPointF(43, 51), 3.3, 1.0);
            break;
    }
}

// A rounded die showing one weather; the lit version glows yellow.
QImage makeDie(Face face, bool lit) {
    QImage image = newPicture(64, PanelFace);
    QPainter p(&image);
    beginPainting(p);

    // The margin of 3.5 pixels around the die is where the glow or the shadow shows.
    const QRectF die(3.5, 3.5, 57, 57);
    if (lit) {
        QRadialGradient glow(QPointF(32, 32), 46);
        glow.setColorAt(0.0, QColor(255, 255, 170));
        glow.setColorAt(0.6, QColor(255, 230, 40));
        glow.setColorAt(1.0, QColor(255, 160, 0));
        // Fills the whole picture; the body drawn later leaves the glow visible in the margin and
        // around the rounded corners.
        p.fillRect(QRectF(0, 0, 64, 64), glow);
    } else {
        // A soft shadow under the die.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 40));
        p.drawRoundedRect(die.translated(1.5, 1.5), 10, 10);
    }

    // Both versions share the shape and differ in colours and pen. The branch leaves the pen set
    // for the single drawRoundedRect below.
    QLinearGradient body(die.topLeft(), die.bottomRight());
    if (lit) {
        body.setColorAt(0.0, QColor(255, 255, 235));
        body.setColorAt(1.0, QColor(255, 240, 150));
        p.setPen(QPen(QColor(230, 120, 0), 3.0));
    } else {
        body.setColorAt(0.0, QColor(255, 255, 255));
        body.setColorAt(1.0, QColor(212, 214, 220));
        p.setPen(QPen(QColor(110, 112, 120), 1.8));
    }
    p.setBrush(body);
    p.drawRoundedRect(die, 10, 10);

    p.save();
    QPainterPath clip;
    // The inset of 1.5 is half the lit border's width of 3.0, so a weather motif cannot paint over
    // the border.
    clip.addRoundedRect(die.adjusted(1.5, 1.5, -1.5, -1.5), 9, 9);
    p.setClipPath(clip);
    drawDieFace(p, face);
    // Also lifts the clip.
    p.restore();
    return image;
}

// --- part images -------------------------------------------------------------

enum class Tile { Plain, Glow, Green };

void drawTile(QPainter& p, Tile tile) {
    // The tile covers the full 49 by 49 part picture. Each case below fills it and leaves behind
    // the pen for the frame drawn at the end.
    const QRectF all(0, 0, 49, 49);
    switch (tile) {
        case Tile::Plain: {
            QLinearGradient g(all.topLeft(), all.bottomRight());
            g.setColorAt(0.0, QColor(222, 222, 222));
            g.setColorAt(1.0, QColor(196, 196, 196));
            p.fillRect(all, g);
            p.setPen(QPen(QColor(150, 150, 150), 1.0));
            break;
        }
        case Tile::Glow: {
            // The corners lie about 34.6 from the centre, just inside the radius of 36, so they
            // come close to the last colour. The green tile uses the same geometry.
            QRadialGradient g(QPointF(24.5, 24.5), 36);
            g.setColorAt(0.0, QColor(255, 255, 200));
            g.setColorAt(0.55, QColor(255, 240, 60));
            g.setColorAt(1.0, QColor(255, 190, 0));
            p.fillRect(all, g);
            p.setPen(QPen(QColor(230, 140, 0), 2.0));
            break;
        }
        case Tile::Green: {
            QRadialGradient g(QPointF(24.5, 24.5), 36);
            g.setColorAt(0.0, QColor(170, 235, 150));
            g.setColorAt(0.6, QColor(80, 180, 70));
            g.setColorAt(1.0, QColor(30, 120, 40));
            p.fillRect(all, g);
            p.setPen(QPen(QColor(10, 80, 20), 2.0));
            break;
        }
    }
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset puts a 1.0 pen exactly on the outer row of pixels. A 2.0 pen runs from
    // -0.5 to 1.5 and loses its outer half pixel at the picture's edge.
    p.drawRect(all.adjusted(0.5, 0.5, -0.5, -0.5));
}

// Strokes a path twice: a dark edge, then the colour inside it.
void strokeOutlined(QPainter& p, const QPainterPath& path, const QColor& colour, double width, double edge) {
    p.setBrush(Qt::NoBrush);
    // The edge is added on both sides: width 9.0 with edge 1.5 gives a dark stroke of 12, of which
    // 1.5 stays visible on each side once the coloured stroke covers the rest.
    p.setPen(roundPen(colour.darker(230), width + 2 * edge));
    p.drawPath(path);
    p.setPen(roundPen(colour, width));
    p.drawPath(path);
}

void drawLeafPart(QPainter& p) {
    p.save();
    // The leaf is drawn lying along the x axis and then turned 40 degrees anticlockwise. Its tip
    // at (20, 0) lands near (39.8, 12.6), and the stalk end at (-21, 0) near (8.4, 39.0).
    p.translate(24.5, 25.5);
    p.rotate(-40);
    const QColor edge(25, 95, 10);
    // The stalk.
    p.setPen(roundPen(edge, 3.0));
    p.drawLine(QPointF(-21, 0), QPointF(-13, 0));
    // The blade.
    QPainterPath blade;
    // Two curves, over and under the midrib, meet at the stalk and at the tip.
    blade.moveTo(-14, 0);
    blade.cubicTo(-8, -15, 10, -14, 20, 0);
    blade.cubicTo(10, 14, -8, 15, -14, 0);
    QLinearGradient g(QPointF(0, -12), QPointF(0, 12));
    g.setColorAt(0.0, LeafColour.lighter(135));
    g.setColorAt(0.5, LeafColour);
    g.setColorAt(1.0, LeafColour.darker(125));
    p.setBrush(g);
    p.setPen(roundPen(edge, 1.6));
    p.drawPath(blade);
    // The midrib and veins.
    p.setPen(roundPen(QColor(35, 130, 15), 1.3));
    p.drawLine(QPointF(-13, 0), QPointF(17, 0));
    for (int i = 0; i < 4; ++i) {
        const double x = -7 + i * 6.0;
        // Veins are longest near the middle of the blade: the second reaches about 7.2 and the
        // last, close to the tip, about 4.6.
        const double reach = 7.5 - std::abs(i - 1.2) * 1.6;
        p.drawLine(QPointF(x, 0), QPointF(x + 4, -reach));
        p.drawLine(QPointF(x, 0), QPointF(x + 4, reach));
    }
    p.restore();
}

void drawStemPart(QPainter& p) {
    QPainterPath stalk;
    // The stalk leans and bends, starting near the bottom of the tile; the shine further down
    // follows the same bend, shifted to the left.
    stalk.moveTo(22, 45);
    stalk.cubicTo(20, 33, 29, 18, 26, 5);
    strokeOutlined(p, stalk, StemColour, 9.0, 1.5);
    // A little side shoot and a highlight along the stalk.
    QPainterPath shoot;
    shoot.moveTo(24.5, 26);
    shoot.quadTo(31, 22, 35, 14);
    // Drawn after the stalk, so its dark edge stays visible where the shoot crosses it.
    strokeOutlined(p, shoot, StemColour, 4.0, 1.2);
    QPainterPath shine;
    shine.moveTo(20.5, 40);
    shine.cubicTo(19.5, 31, 26.5, 19, 24.2, 9);
    p.setPen(roundPen(StemColour.lighter(150), 2.0));
    p.drawPath(shine);
}

void drawRootPart(QPainter& p) {
    struct Strand {
        // Start, control point and end, in the order the table below fills them.
        QPointF a, c, b;
        double width;
    };
    const Strand strands[] = {
        {{24, 3}, {22, 22}, {26, 45}, 7.0},   // the tap root
        {{23.5, 16}, {14, 20}, {7, 31}, 4.0},  // branches
        {{24, 22}, {34, 25}, {41, 36}, 4.0},
        {{24.5, 33}, {18, 37}, {14, 44}, 2.8},
        {{10, 26}, {5, 27}, {3, 24}, 2.2},
        {{36, 29}, {42, 27}, {45, 23}, 2.2},
        {{25.5, 38}, {31, 41}, {34, 46}, 2.2},
    };
    const QColor edge = RootColour.darker(220);
    // The dark edges of all strands are drawn before any colour. Outlining and colouring strand by
    // strand would leave dark rims across the joints; this way the strands merge into one root.
    for (const Strand& s : strands) {
        QPainterPath path(s.a);
        path.quadTo(s.c, s.b);
        // 1.2 of edge on each side, whatever the strand's width.
        p.setPen(roundPen(edge, s.width + 2.4));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    for (const Strand& s : strands) {
        QPainterPath path(s.a);
        path.quadTo(s.c, s.b);
        p.setPen(roundPen(RootColour, s.width));
        p.drawPath(path);
    }
    // A highlight on the tap root.
    QPainterPath shine(QPointF(22.8, 6));
    shine.quadTo(20.8, 22, 24, 38);
    p.setPen(roundPen(RootColour.lighter(140), 1.6));
    p.drawPath(shine);
}

void drawTrunkPart(QPainter& p) {
    QPainterPath trunk;
    trunk.moveTo(17, 4);
    trunk.lineTo(31, 4);
    trunk.cubicTo(31, 20, 32, 32, 40, 45);
    trunk.lineTo(8, 45);
    trunk.cubicTo(16, 32, 17, 20, 17, 4);
    trunk.closeSubpath();
    // Runs sideways across the foot, from x 8 to 40. The bright stop at 0.35 falls at 8 + 0.35 *
    // 32 = 19.2, left of the middle, which makes the trunk look round.
    QLinearGradient g(QPointF(8, 0), QPointF(40, 0));
    g.setColorAt(0.0, TrunkColour.darker(150));
    g.setColorAt(0.35, TrunkColour.lighter(125));
    g.setColorAt(1.0, TrunkColour.darker(170));
    p.setBrush(g);
    p.setPen(roundPen(TrunkColour.darker(260), 1.6));
    p.drawPath(trunk);
    // Bark grooves.
    p.setPen(roundPen(TrunkColour.darker(200), 1.3));
    p.setBrush(Qt::NoBrush);
    QPainterPath grooves;
    grooves.moveTo(21, 8);
    grooves.cubicTo(20, 18, 22, 26, 19, 38);
    // Each moveTo starts a separate line, so one drawPath strokes three unconnected grooves.
    grooves.moveTo(27, 6);
    grooves.cubicTo(28, 16, 26, 28, 29, 41);
    grooves.moveTo(24, 20);
    grooves.cubicTo(24.5, 26, 23.5, 32, 24, 37);
    p.drawPath(grooves);
    // The cut top with its rings.
    p.setBrush(QColor(235, 170, 120));
    p.setPen(roundPen(TrunkColour.darker(260), 1.4));
    // Spans x 17 to 31, the same as the trunk's flat upper edge, and is drawn last so that it
    // hides that edge.
    p.drawEllipse(QPointF(24, 4.5), 7, 2.6);
    p.setBrush(Qt::NoBrush);
    p.setPen(roundPen(QColor(170, 100, 60), 0.9));
    p.drawEllipse(QPointF(24, 4.5), 3.5, 1.2);
}

void drawFruitPart(QPainter& p) {
    const QPointF centre(24.5, 28);
    // The stalk and a small leaf.
    p.setPen(roundPen(QColor(110, 70, 30), 2.4));
    // The stalk ends at y 14, inside the fruit whose top is at 13, so the fruit drawn later covers
    // the join.
    p.drawLine(QPointF(24.5, 14), QPointF(27, 5));
    QPainterPath leaf;
    leaf.moveTo(26.5, 8);
    leaf.quadTo(33, 2, 39, 6);
    leaf.quadTo(33, 12, 26.5, 8);
    p.setBrush(LeafColour);
    p.setPen(roundPen(QColor(25, 95, 10), 1.1));
    p.drawPath(leaf);
    // The fruit.
    QRadialGradient g(centre + QPointF(-5, -5), 19);
    g.setColorAt(0.0, QColor(255, 170, 240));
    g.setColorAt(0.45, FruitColour);
    g.setColorAt(1.0, FruitColour.darker(150));
    p.setBrush(g);
    p.setPen(QPen(FruitRim, 3.0));
    p.drawEllipse(centre, 15, 15);
    p.setPen(QPen(FruitColour.darker(190), 1.0));
    p.setBrush(Qt::NoBrush);
    // The rim, 3 wide at radius 15, ends at 16.5. This thin ring covers 16.3 to 17.3, so it closes
    // the rim without a gap.
    p.drawEllipse(centre, 16.8, 16.8);
    // A shine.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(centre.x() - 6, centre.y() - 6), 3.2, 2.2);
}

QImage makePart(const std::function<void(QPainter&)>& drawPart, Tile tile) {
    QImage image = newPicture(49, PanelFace);
    QPainter p(&image);
    beginPainting(p);
    // The tile fills the whole picture, so it has to come before the part.
    drawTile(p, tile);
    drawPart(p);
    return image;
}

// ---------------------------------------------------------------------------
// Sounds
// ---------------------------------------------------------------------------

constexpr int SampleRate = 22050;

using Signal = std::vector<double>;

// Rounds to the nearest sample: 0.060 s becomes 1323.
int samplesFor(double seconds) { return static_cast<int>(std::lround(seconds * SampleRate)); }

// A small deterministic noise source (xorshift), the same on every build.
class Noise {
public:
    // Zero would stay zero through every shift and xor, giving a constant instead of noise, so it
    // is replaced by 1.
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1u) {}
    // Uniform in [-1, 1).
    double next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // Maps the 32-bit state onto the range by dividing by 2^31: a state of 2^31 gives 0. The
        // three steps can be undone, so a non-zero state never turns into zero.
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }
    // Uniform in [0, 1).
    double unit() { return (next() + 1.0) * 0.5; }

private:
    std::uint32_t state_;
};

// Envelope: linear attack, then exponential decay with the given time constant.
double decayEnvelope(double t, double attack, double decay) {
    // An attack of 0 skips this line for t from 0 on and avoids the division. With attack 0.002
    // and decay 0.030 the level is 1 at 0.002 s and about 0.37 at 0.032 s.
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

// Envelope: linear attack and release around a flat middle.
double swellEnvelope(double t, double length, double attack, double release) {
    if (t < 0 || t > length) return 0.0;
    double e = 1.0;
    if (t < attack) e = t / attack;
    // Where attack and release overlap, the lower of the two ramps wins, so the envelope has no
    // step.
    if (t > length - release) e = std::min(e, (length - t) / release);
    return e;
}

// Adds a tone whose frequency moves exponentially from f0 to f1, shaped by env(t).
void addSweep(Signal& s, double start, double length, double f0, double f1, double amp,
              const std::function<double(double)>& env, const std::vector<double>& harmonics = {1.0}) {
    const int first = samplesFor(start);
    const int count = samplesFor(length);
    double phase = 0.0;
    // A voice that runs past the end of the signal is cut there; the vector does not grow. The
    // start must not be negative, as nothing checks the lower end.
    for (int i = 0; i < count && first + i < static_cast<int>(s.size()); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        // Equal times give equal pitch ratios: from 380 to 1250 the halfway point is about 689,
        // not 815. Both frequencies must be above zero.
        const double f = f0 * std::pow(f1 / f0, t / length);
        // The phase is summed sample by sample because the frequency moves; multiplying the
        // current frequency by the elapsed time would give the wrong pitch.
        phase += 2 * Pi * f / SampleRate;
        double v = 0.0;
        // The first entry is the level of the tone itself, the next that of twice its frequency,
        // and so on. An entry of 0.0 leaves that multiple out.
        for (std::size_t h = 0; h < harmonics.size(); ++h) v += harmonics[h] * std::sin(phase * static_cast<double>(h + 1));
        // Adds to what is there, so voices mix. The sum may go beyond 1, which finish corrects
        // later.
        s[first + i] += amp * env(t) * v;
    }
}

void addTone(Signal& s, double start, double length, double f, double amp, const std::function<double(double)>& env,
             const std::vector<double>& harmonics = {1.0}) {
    // With equal ends the ratio is 1 and the pitch stays constant.
    addSweep(s, start, length, f, f, amp, env, harmonics);
}

// A bell-like tone: a few inharmonic partials that die away at different rates.
void addBell(Signal& s, double start, double length, double f, double amp) {
    const double ratios[] = {1.0, 2.0, 2.76, 4.07};
    const double levels[] = {1.0, 0.45, 0.25, 0.12};
    const double decays[] = {0.18, 0.10, 0.07, 0.04};
    for (int k = 0; k < 4; ++k) {
        // The decay times are meant for a bell of 0.3 s and stretch with its length: at 0.4 s the
        // first becomes 0.24. Higher partials fade sooner, so the tone turns duller as it dies.
        const double d = decays[k] * (length / 0.3);
        addTone(s, start, length, f * ratios[k], amp * levels[k],
                [d](double t) { return decayEnvelope(t, 0.002, d); });
    }
}

// A two-pole resonant band-pass filter (constant peak gain).
class BandPass {
public:
    void tune(double centre, double q) {
        // Sets the coefficients and leaves the stored history alone, so a filter can be retuned in
        // the middle of a sound. The centre must lie below half the sample rate and q must not be
        // 0; a larger q gives a narrower band.
        const double w = 2 * Pi * centre / SampleRate;
        const double alpha = std::sin(w) / (2 * q);
        const double a0 = 1 + alpha;
        b0_ = alpha / a0;
        b2_ = -alpha / a0;
        a1_ = -2 * std::cos(w) / a0;
        a2_ = (1 - alpha) / a0;
    }
    double step(double x) {
        // The input one step back has coefficient zero in this filter and is left out; x1_ is kept
        // just to become x2_. Until tune has run, all coefficients are 0 and the output is
        // silence.
        const double y = b0_ * x + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        // The older value is moved before the newer one is overwritten; the other order would lose
        // a step of history.
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    double b0_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// A one-pole low-pass filter.
class LowPass {
public:
    explicit LowPass(double cutoff) { tune(cutoff); }
    // The share of the distance to the input covered in one sample: a cutoff of 900 gives about
    // 0.23, and 5000 about 0.76. A lower cutoff therefore follows more slowly.
    void tune(double cutoff) { k_ = 1.0 - std::exp(-2 * Pi * cutoff / SampleRate); }
    double step(double x) {
        y_ += k_ * (x - y_);
        return y_;
    }

private:
    double k_ = 0, y_ = 0;
};

// Scales the signal so that its peak is `peak`, and fades both ends.
void finish(Signal& s, double peak, double fadeIn = 0.002, double fadeOut = 0.006) {
    double top = 0.0;
    // The largest distance from zero on either side. A silent signal has none and is not scaled,
    // which avoids dividing by zero.
    for (double v : s) top = std::max(top, std::abs(v));
    if (top > 0.0)
        for (double& v : s) v *= peak / top;
    // A fade is limited to the signal's length. If it comes to 0 samples its loop does not run, so
    // nothing is divided by 0.
    const int in = std::min<int>(samplesFor(fadeIn), static_cast<int>(s.size()));
    const int out = std::min<int>(samplesFor(fadeOut), static_cast<int>(s.size()));
    // The fades follow the scaling and take the first and last samples to zero, which prevents
    // clicks. A peak inside a faded stretch ends up below the requested level.
    for (int i = 0; i < in; ++i) s[i] *= static_cast<double>(i) / in;
    for (int i = 0; i < out; ++i) s[s.size() - 1 - i] *= static_cast<double>(i) / out;
}

// A short bright rain-drop tick: a very quick downward chirp.
void addPatter(Signal& s, Noise& rnd, double start, double length, int drops, double amp) {
    for (int i = 0; i < drops; ++i) {
        // Stopping 0.03 before the end leaves room for the 0.025 s chirp. Place, pitch and level
        // are drawn from the noise in this order, and changing it gives a different sound.
        const double at = start + rnd.unit() * (length - 0.03);
        const double f = 1800 + rnd.unit() * 2600;
        const double a = amp * (0.35 + 0.65 * rnd.unit());
        addSweep(s, at, 0.025, f, f * 0.55, a, [](double t) { return decayEnvelope(t, 0.0008, 0.005); });
    }
}

// A bed of band-limited noise under rain, shaped by a swell envelope.
void addRainHiss(Signal& s, Noise& rnd, double amp, double attack, double release) {
    BandPass band;
    band.tune(3200, 0.7);
    LowPass soft(5000);
    // Taken from the signal itself, so the swell covers all of it.
    const double length = static_cast<double>(s.size()) / SampleRate;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        s[i] += amp * swellEnvelope(t, length, attack, release) * soft.step(band.step(rnd.next()));
    }
}

Signal makeBloop() {
    Signal s(samplesFor(0.060));
    // A water drop: a sine that rises quickly in pitch and dies away.
    addSweep(s, 0.0, 0.060, 380, 1250, 1.0, [](double t) { return decayEnvelope(t, 0.003, 0.018); });
    // A faint second sine. Both of its ends are double those of the first, so it stays an octave
    // above throughout the rise.
    addSweep(s, 0.0, 0.060, 760, 2500, 0.12, [](double t) { return decayEnvelope(t, 0.003, 0.010); });
    finish(s, 0.70, 0.001, 0.008);
    return s;
}

Signal makeBuy() {
    Signal s(samplesFor(0.150));
    const std::vector<double> bright = {1.0, 0.30, 0.15, 0.06};
    addTone(s, 0.000, 0.065, 1318.5, 1.0, [](double t) { return decayEnvelope(t, 0.002, 0.030); }, bright);
    // Starts 0.010 s before the first note stops, so there is no gap, and ends exactly at 0.150.
    // It sounds about a fifth higher.
    addTone(s, 0.055, 0.095, 1975.5, 1.0, [](double t) { return decayEnvelope(t, 0.002, 0.035); }, bright);
    finish(s, 0.60);
    return s;
}

Signal makeBuyFruit() {
    Signal s(samplesFor(0.400));
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};
    const std::vector<double> warm = {1.0, 0.35, 0.12};
    for (int i = 0; i < 4; ++i) {
        const double start = i * 0.085;
        // The last note gets all the time that remains, 0.400 - 0.255 = 0.145 s. The others last
        // 0.14 and overlap the next one by 0.055.
        const double length = (i == 3) ? 0.400 - start : 0.14;
        addTone(s, start, length, notes[i], 1.0, [](double t) { return decayEnvelope(t, 0.004, 0.07); }, warm);
    }
    finish(s, 0.60, 0.002, 0.02);
    return s;
}

Signal makeUnbuy() {
    Signal s(samplesFor(0.150));
    // The pitch falls to less than a third. The envelope repeats the length of 0.150, so the two
    // values have to change together.
    addSweep(s, 0.0, 0.150, 1100, 330, 1.0, [](double t) { return swellEnvelope(t, 0.150, 0.004, 0.06); },
             {1.0, 0.25, 0.08});
    finish(s, 0.55);
    return s;
}

Signal makeCantBuy() {
    Signal s(samplesFor(0.200));
    // A low buzz: a rich square-ish tone at two slightly beating pitches.
    const std::vector<double> buzz = {1.0, 0.0, 0.33, 0.0, 0.2, 0.0, 0.14, 0.0, 0.11};
    auto env = [](double t) { return swellEnvelope(t, 0.200, 0.006, 0.05); };
    addTone(s, 0.0, 0.200, 110.0, 1.0, env, buzz);
    // The pitches differ by 6.5 Hz, so the loudness wavers 6.5 times a second, a little over once
    // within this sound.
    addTone(s, 0.0, 0.200, 116.5, 0.4, env, buzz);
    finish(s, 0.50, 0.003, 0.02);
    return s;
}

Signal makeLay1() {
    Signal s(samplesFor(0.080));
    Noise rnd(0x1a71u);
    BandPass band;
    band.tune(2500, 1.5);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        // A burst of noise around 2500 Hz that is almost gone after 0.03 s; the falling tone added
        // below lasts slightly longer and gives it a pitch.
        s[i] += 0.8 * decayEnvelope(t, 0.0005, 0.006) * band.step(rnd.next());
    }
    addSweep(s, 0.0, 0.080, 1500, 900, 0.5, [](double t) { return decayEnvelope(t, 0.001, 0.015); });
    finish(s, 0.55, 0.0005, 0.01);
    return s;
}

Signal makeLay2() {
    Signal s(samplesFor(0.150));
    Noise rnd(0x2b82u);
    LowPass dull(900);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        // The low-pass leaves a dull knock, and the sweep from 190 down to 75 adds the heavy body
        // beneath it.
        s[i] += 0.9 * decayEnvelope(t, 0.0008, 0.012) * dull.step(rnd.next());
    }
    addSweep(s, 0.0, 0.150, 190, 75, 1.0, [](double t) { return decayEnvelope(t, 0.002, 0.040); }, {1.0, 0.2});
    finish(s, 0.70, 0.001, 0.02);
    return s;
}

Signal makeFruitLay() {
    Signal s(samplesFor(0.400));
    addBell(s, 0.000, 0.400, 783.99, 1.0);
    // Start and length of each bell add up to 0.400, so all three ring to the end of the signal.
    addBell(s, 0.070, 0.330, 1046.5, 0.9);
    addBell(s, 0.140, 0.260, 1318.5, 0.8);
    finish(s, 0.60, 0.001, 0.04);
    return s;
}

Signal makeSun(double length) {
    Signal s(samplesFor(length));
    // C major with a high C, each voice a warm tone with a slow swell.
    const double chord[] = {261.63, 329.63, 392.00, 523.25, 659.25};
    const double levels[] = {1.0, 0.8, 0.8, 0.6, 0.35};
    const std::vector<double> warm = {1.0, 0.4, 0.18, 0.08};
    for (int i = 0; i < 5; ++i) {
        const double start = i * 0.03;
        // Voices enter 0.03 s apart and end together. The envelope uses this shortened length; the
        // full one would leave the release unfinished when the voice stops.
        const double l = length - start;
        addTone(s, start, l, chord[i], levels[i], [l](double t) { return swellEnvelope(t, l, 0.12, l * 0.55); },
                warm);
        // A slightly detuned twin for a shimmer.
        addTone(s, start, l, chord[i] * 1.004, levels[i] * 0.5,
                [l](double t) { return swellEnvelope(t, l, 0.15, l * 0.55); }, warm);
    }
    // Returned without a call to finish: several voices add up here, so the caller must set the
    // level before writing.
    return s;
}

Signal makeRain(double length, std::uint32_t seed) {
    Signal s(samplesFor(length));
    Noise rnd(seed);
    // The hiss takes one noise value per sample before the patter takes any, so swapping the two
    // calls would change both. As with makeSun, the level is left to the caller.
    addRainHiss(s, rnd, 0.6, 0.10, 0.35);
    // At 0.9 s the last chirp ends by about 0.8, so the drops stop before the hiss has faded out.
    addPatter(s, rnd, 0.02, length - 0.12, 80, 0.40);
    return s;
}

Signal makeWind() {
    const double length = 0.9;
    Signal s(samplesFor(length));
    Noise rnd(0x57a1u);
    BandPass band;
    BandPass band2;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        const double u = t / length;
        // The whoosh rises and falls in pitch as it passes.
        const double centre = 350 + 1100 * std::sin(Pi * std::pow(u, 0.8));
        // The filters are retuned for each sample and keep their history, so the pitch glides. The
        // centre climbs from 350 to 1450 at about 42 percent of the length, then sinks again.
        band.tune(centre, 2.5);
        band2.tune(centre * 1.5, 3.0);
        // One value feeds both filters, so the second adds a higher band of the same noise.
        const double x = rnd.next();
        const double v = band.step(x) + 0.5 * band2.step(x);
        // u stays from 0 to just under 1, so the sine is not negative and the fractional power is
        // defined.
        const double env = std::pow(std::sin(Pi * u), 1.5);
        s[i] = env * v;
    }
    finish(s, 0.55, 0.01, 0.03);
    return s;
}

Signal makeSunRain() {
    const double length = 0.9;
    Signal chord = makeSun(length);
    Signal rain = makeRain(length, 0x5e11u);
    double chordPeak = 0, rainPeak = 0;
    for (double v : chord) chordPeak = std::max(chordPeak, std::abs(v));
    for (double v : rain) rainPeak = std::max(rainPeak, std::abs(v));
    Signal s(chord.size());
    // Dividing by the peaks first fixes the mix at 1 to 0.7, however loud the two parts came out.
    // Both are made with the same length, so one index fits both.
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = chord[i] / chordPeak + 0.7 * rain[i] / rainPeak;
    finish(s, 0.60, 0.004, 0.04);
    return s;
}

Signal makeClick() {
    Signal s(samplesFor(0.040));
    Noise rnd(0xc11cu);
    BandPass band;
    band.tune(4000, 2.0);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        // Noise and a 3000 Hz sine share one very short envelope, which makes a tick with a hint
        // of pitch.
        s[i] = decayEnvelope(t, 0.0003, 0.003) * (0.6 * band.step(rnd.next()) + 0.5 * std::sin(2 * Pi * 3000 * t));
    }
    finish(s, 0.45, 0.0003, 0.01);
    return s;
}

void putLE16(std::string& out, std::uint16_t v) {
    // Low byte first, as RIFF requires, whatever the byte order of the host.
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
}

void putLE32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Writes the signal as a RIFF wave file: PCM, 16-bit, mono, SampleRate.
bool writeWave(const std::string& path, const Signal& s) {
    // Two bytes per sample, so the size is even and needs no pad byte. 1323 samples give 2646
    // bytes of data.
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(s.size() * 2);
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    // The RIFF size leaves out the 8 bytes of the mark and the size itself: 36 + 2646 = 2682 for a
    // file of 2690 bytes.
    putLE32(out, 36 + dataBytes);
    out += "WAVE";
    out += "fmt ";
    putLE32(out, 16);              // size of the format chunk
    putLE16(out, 1);               // PCM
    putLE16(out, 1);               // mono
    putLE32(out, SampleRate);      // samples per second
    putLE32(out, SampleRate * 2);  // bytes per second
    putLE16(out, 2);               // bytes per sample frame
    putLE16(out, 16);              // bits per sample
    out += "data";
    putLE32(out, dataBytes);
    for (double v : s) {
        // Values beyond full scale would not fit 16 bits and are held at the limit. Scaling by
        // 32767 maps -1 to -32767, so both sides are symmetric.
        const double clamped = std::clamp(v, -1.0, 1.0);
        putLE16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(clamped * 32767.0))));
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    // Closing writes out what is still buffered, so a late write error shows in the state tested
    // next.
    file.close();
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_assets <output-dir>\n");
        return 2;
    }
    const QString dirName = QString::fromLocal8Bit(argv[1]);
    QDir dir(dirName);
    // mkpath also creates missing parent folders and is tried when the folder does not exist yet.
    if (!dir.exists() && !QDir().mkpath(dirName)) {
        std::fprintf(stderr, "make_assets: cannot create the folder %s\n", argv[1]);
        return 1;
    }

    int failures = 0;
    // A failed write is reported and counted but does not stop the run, so one pass names all the
    // files that could not be written. saveSound works the same way.
    auto savePicture = [&](const QImage& image, const char* name) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        if (!image.save(path, "BMP")) {
            std::fprintf(stderr, "make_assets: cannot write %s\n", qPrintable(path));
            ++failures;
        }
    };
    auto saveSound = [&](const Signal& s, const char* name) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        if (!writeWave(path.toStdString(), s)) {
            std::fprintf(stderr, "make_assets: cannot write %s\n", qPrintable(path));
            ++failures;
        }
    };

    // Token icons and the mineral of the board.
    savePicture(makeSunToken(), "Sun23.bmp");
    savePicture(makeWaterToken(), "Water23.bmp");
    savePicture(makeCO2Token(), "CO223.bmp");
    savePicture(makeMineral(23, PanelFace), "Mineral23.bmp");
    savePicture(makeMineral(48, SoilFace), "Mineral48.bmp");

    // Die faces, plain and lit, in weather order.
    struct DieFile {
        Face face;
        const char* plain;
        const char* lit;
    };
    const DieFile dice[] = {
        {Face::Sun, "dice_sun64.bmp", "dice_sunglow64.bmp"},
        {Face::Rain, "dice_rain64.bmp", "dice_rainglow64.bmp"},
        {Face::Wind, "dice_wind64.bmp", "dice_windglow64.bmp"},
        {Face::SunRain, "dice_sunrain64.bmp", "dice_sunrainglow64.bmp"},
    };
    for (const DieFile& d : dice) {
        savePicture(makeDie(d.face, false), d.plain);
        savePicture(makeDie(d.face, true), d.lit);
    }

    // Part images in their three states, in part-kind order.
    struct PartFile {
        const char* stem;
        // A plain function pointer, which converts to the std::function that makePart takes.
        void (*draw)(QPainter&);
    };
    const PartFile parts[] = {
        {"leaf", drawLeafPart}, {"stem", drawStemPart},   {"root", drawRootPart},
        {"trunk", drawTrunkPart}, {"fruit", drawFruitPart},
    };
    for (const PartFile& part : parts) {
        const std::string base(part.stem);
        // The joined name is a temporary that lives until the call returns, which is long enough
        // for its c_str pointer.
        savePicture(makePart(part.draw, Tile::Plain), (base + "49.bmp").c_str());
        savePicture(makePart(part.draw, Tile::Glow), (base + "glow49.bmp").c_str());
        savePicture(makePart(part.draw, Tile::Green), (base + "green49.bmp").c_str());
    }

    // Sound effects.
    saveSound(makeBloop(), "bloop.wav");
    saveSound(makeBuy(), "buy.wav");
    saveSound(makeBuyFruit(), "buyfruit.wav");
    saveSound(makeUnbuy(), "unbuy.wav");
    saveSound(makeCantBuy(), "cantbuy.wav");
    saveSound(makeLay1(), "lay1.wav");
    saveSound(makeLay2(), "lay2.wav");
    saveSound(makeFruitLay(), "fruitlay.wav");
    {
        Signal sun = makeSun(0.8);
        // makeSun leaves its level open, so it is set here; the rain below is treated the same
        // way.
        finish(sun, 0.55, 0.004, 0.05);
        saveSound(sun, "sun.wav");
    }
    {
        // The seed differs from the one in makeSunRain, so the two rains do not share a pattern.
        Signal rain = makeRain(0.9, 0x7a19u);
        finish(rain, 0.55, 0.004, 0.04);
        saveSound(rain, "rain.wav");
    }
    saveSound(makeWind(), "wind.wav");
    saveSound(makeSunRain(), "sunrain.wav");
    saveSound(makeClick(), "click.wav");

    // 1 tells the build that at least one file is missing or incomplete; wrong usage returned 2
    // earlier.
    return failures == 0 ? 0 : 1;
}
