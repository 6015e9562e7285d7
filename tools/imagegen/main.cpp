// Draws the program's own simple pictures under the names the screens use.
// Usage: QT_QPA_PLATFORM=offscreen zvr-imagegen <output folder>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {
// Shared palette: kBrown colours titles, rings and most buttons, kCream the light page tone, kWood
// the shelf steps, kRed delete buttons, marks, ribbons and the guide's bar. kDark is not referred
// to by any drawing here.
const QColor kBrown(72, 44, 11);
const QColor kCream(246, 238, 222);
const QColor kWood(181, 135, 84);
const QColor kRed(196, 52, 44);
const QColor kDark(50, 50, 50);

// Returns a bold-by-default font sized in pixels. The family list is a fallback order: Qt takes
// the first family it has, so the CJK family is tried before the plain one and Chinese labels get
// their glyphs.
QFont font(int px, bool bold = true) {
    QFont f;
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans")});
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// Pictures drawn with a scale of 2 have twice the pixels of the frame they are shown in (saved
// as "<name>@2x.png"); drawing code works in points either way.
qreal g_scale = 1;

// Every drawing starts from this canvas. The size is given in points and multiplied by g_scale
// with rounding, so 320 x 49 at scale 2 becomes 640 x 98 pixels. The device pixel ratio makes a
// QPainter on the image keep working in points. The fill is needed because a new QImage's pixels
// are not initialised, and transparent edges let the pictures sit on any background.
QImage canvas(int w, int h) {
    QImage img(qRound(w * g_scale), qRound(h * g_scale), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(g_scale);
    img.fill(Qt::transparent);
    return img;
}

// Sets the painter's font and pen and leaves them set, so callers that draw lines or shapes after
// a label must set their own pen again (readingStrip does so at the start of each cell). The text
// is centred in r both ways and wraps at word breaks when it is wider than r.
void text(QPainter &p, const QRectF &r, const QString &s, int px, const QColor &c,
          bool bold = true) {
    p.setFont(font(px, bold));
    p.setPen(c);
    p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, s);
}

// Vertical gradient from top to bottom over the whole canvas. With line set, a 1-point rule along
// the bottom row uses the bottom colour darkened by 130 (brightness divided by 1.3). page,
// shelfStep, welcomePage and several backgrounds in main start from this.
QImage gradientBar(int w, int h, const QColor &top, const QColor &bottom, bool line = true) {
    QImage img = canvas(w, h);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(img.rect(), g);
    if (line)
        p.fillRect(QRect(0, h - 1, w, 1), bottom.darker(130));
    return img;
}

// Rounded, filled button. Its gradient runs from the colour lightened by 125 at the top to the
// plain colour at the bottom, and its outline is darkened by 140. An empty label leaves a bare
// button for screens that lay their own title on it. Label size is h / 2 - 2 but never below 9: h
// = 30 gives 13, h = 23 gives 9.
QImage button(int w, int h, const QColor &c, const QString &label = QString(), int radius = 5,
              const QColor &textColor = Qt::white) {
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, c.lighter(125));
    g.setColorAt(1, c);
    QPainterPath path;
    // The half-point inset puts the 1-point outline on pixel centres, so it stays crisp and stays
    // inside the canvas.
    path.addRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), radius, radius);
    p.fillPath(path, g);
    p.setPen(QPen(c.darker(140), 1));
    p.drawPath(path);
    if (!label.isEmpty())
        text(p, QRectF(0, 0, w, h), label, qMax(9, h / 2 - 2), textColor);
    return img;
}

// A light button pointing left. The path starts at the middle of the left edge, runs to (10, 0.5),
// along the top and round the two right corners with quadratic curves about 3.5 points deep, back
// along the bottom to (10, h - 0.5), and closes on the point. Its colours are fixed, so every back
// button looks the same.
QImage backButton(int w, int h) {
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(0.5, h / 2.0);
    path.lineTo(10, 0.5);
    path.lineTo(w - 4, 0.5);
    path.quadTo(w - 0.5, 0.5, w - 0.5, 4);
    path.lineTo(w - 0.5, h - 4);
    path.quadTo(w - 0.5, h - 0.5, w - 4, h - 0.5);
    path.lineTo(10, h - 0.5);
    path.closeSubpath();
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(250, 244, 232));
    g.setColorAt(1, QColor(214, 196, 166));
    p.fillPath(path, g);
    p.setPen(QPen(QColor(150, 120, 80), 1));
    p.drawPath(path);
    return img;
}

// The disc is a square of side min(w, h) - 4 centred in the canvas. For 28 x 26 that is a side of
// 22 at (3, 2), with a glyph of 22 * 5 / 10 = 11 pixels (at least 8). With circle off, the glyph
// is drawn in c on a transparent ground instead of white on the disc. An empty glyph leaves just
// the disc.
QImage icon(int w, int h, const QColor &c, const QString &glyph, bool circle = true) {
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(w, h) - 4;
    const QRectF r((w - side) / 2.0, (h - side) / 2.0, side, side);
    if (circle) {
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        p.drawEllipse(r);
    }
    text(p, QRectF(0, 0, w, h), glyph, qMax(8, side * 5 / 10), circle ? Qt::white : c);
    return img;
}

// A tab bar item with no background of its own; the bar and the selection picture are separate
// images. The glyph fills the top 60% at h / 3 pixels (16 for h = 49, 14 for h = 44), and the
// label fills the lower 40% at 11 pixels, not bold. Selected only changes the colour from pale
// cream to gold.
QImage tab(int w, int h, const QString &glyph, const QString &label, bool selected) {
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = selected ? QColor(255, 214, 120) : QColor(238, 228, 210);
    text(p, QRectF(0, 2, w, h * 0.6), glyph, h / 3, c);
    text(p, QRectF(0, h * 0.58, w, h * 0.4), label, 11, c, false);
    return img;
}

// Solid fills the whole canvas. Dotted draws 2-point dashes every 4 points across the width, for
// example 80 dashes for w = 320, each the full height.
QImage line(int w, int h, const QColor &c, bool dotted = false) {
    QImage img = canvas(w, h);
    QPainter p(&img);
    if (dotted) {
        for (int x = 0; x < w; x += 4)
            p.fillRect(QRect(x, 0, 2, h), c);
    } else {
        p.fillRect(img.rect(), c);
    }
    return img;
}

// Directions 0 to 2 give a filled triangle inset by m = 2 points. Any other value, 3 among them,
// draws an open chevron stroke pointing right instead and returns early, so the fill at the end
// never runs for it.
QImage arrow(int w, int h, const QColor &c, int dir /*0 up,1 down,2 left,3 right*/) {
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF poly;
    const qreal m = 2;
    switch (dir) {
    case 0:
        poly << QPointF(w / 2.0, m) << QPointF(w - m, h - m) << QPointF(m, h - m);
        break;
    case 1:
        poly << QPointF(m, m) << QPointF(w - m, m) << QPointF(w / 2.0, h - m);
        break;
    case 2:
        poly << QPointF(w - m, m) << QPointF(w - m, h - m) << QPointF(m, h / 2.0);
        break;
    default:
        p.setPen(QPen(c, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF()
                       << QPointF(m, m) << QPointF(w - m, h / 2.0) << QPointF(m, h - m));
        return img;
    }
    p.setBrush(c);
    p.setPen(Qt::NoPen);
    p.drawPolygon(poly);
    return img;
}

// The pull arrow: a shaft and a head pointing up.
QImage pullArrow(int w, int h) {
    // Three grey strokes with round caps: the shaft from y = 6 to h - 4, and two head strokes from
    // the tip at y = 5 out 8 points either side, down to y = 14.
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 120, 120), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(w / 2.0, 6), QPointF(w / 2.0, h - 4));
    p.drawLine(QPointF(w / 2.0, 5), QPointF(w / 2.0 - 8, 14));
    p.drawLine(QPointF(w / 2.0, 5), QPointF(w / 2.0 + 8, 14));
    return img;
}

// A full-screen background: a gradient with no bottom rule, an optional 28-pixel title in a band
// 60 high starting at 30% of the height, and an optional subtitle 70 points lower in a lighter
// brown. With both strings empty it is just the gradient.
QImage page(int w, int h, const QColor &top, const QColor &bottom, const QString &title = QString(),
            const QString &sub = QString()) {
    QImage img = gradientBar(w, h, top, bottom, false);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (!title.isEmpty())
        text(p, QRectF(20, h * 0.3, w - 40, 60), title, 28, kBrown);
    if (!sub.isEmpty())
        text(p, QRectF(30, h * 0.3 + 70, w - 60, 120), sub, 15, kBrown.lighter(150), false);
    return img;
}

QImage cover(int w, int h) {
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(120, 140, 160));
    g.setColorAt(1, QColor(70, 86, 104));
    p.fillRect(img.rect(), g);
    p.fillRect(QRect(4, 0, 3, h), QColor(0, 0, 0, 50));
    p.setPen(QPen(QColor(255, 255, 255, 170), 2));
    for (int i = 0; i < 3; ++i)
        p.drawLine(w / 4, h / 3 + i * 8, w * 3 / 4, h / 3 + i * 8);
    text(p, QRectF(0, h * 0.6, w, 20), QStringLiteral("Zevrin"), 11, QColor(255, 255, 255, 200));
    return img;
}

// Rounded check box. When on, the box is filled with c and gets a white tick; when off, it is
// filled white with only the c outline.
QImage check(int w, int h, bool on, const QColor &c) {
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c, 1.5));
    p.setBrush(on ? c : QColor(255, 255, 255));
    p.drawRoundedRect(QRectF(1.5, 1.5, w - 3, h - 3), 3, 3);
    if (on) {
        p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF() << QPointF(w * 0.25, h * 0.5) << QPointF(w * 0.45, h * 0.7)
                                   << QPointF(w * 0.78, h * 0.3));
    }
    return img;
}

// A green tick when ok, otherwise a red cross from corner to corner within the middle half. Both
// use the same 2.5-point round-capped pen.
QImage mark(int w, int h, bool ok) {
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ok ? QColor(40, 160, 60) : kRed, 2.5, Qt::SolidLine, Qt::RoundCap));
    if (ok) {
        p.drawPolyline(QPolygonF() << QPointF(w * 0.2, h * 0.55) << QPointF(w * 0.42, h * 0.78)
                                   << QPointF(w * 0.82, h * 0.25));
    } else {
        p.drawLine(QPointF(w * 0.25, h * 0.25), QPointF(w * 0.75, h * 0.75));
        p.drawLine(QPointF(w * 0.75, h * 0.25), QPointF(w * 0.25, h * 0.75));
    }
    return img;
}

// Bookmark ribbon: a rectangle whose bottom edge is notched up to 75% of the height at the centre.
QImage ribbon(int w, int h, const QColor &c) {
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF poly;
    poly << QPointF(0, 0) << QPointF(w, 0) << QPointF(w, h) << QPointF(w / 2.0, h * 0.75)
         << QPointF(0, h);
    p.setBrush(c);
    p.setPen(Qt::NoPen);
    p.drawPolygon(poly);
    return img;
}

// Fills with a and draws a 1-point row of b every 4 rows, so a 20 x 20 tile has 5 stripes and
// repeats without a seam.
QImage pattern(int w, int h, const QColor &a, const QColor &b) {
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.fillRect(img.rect(), a);
    for (int y = 0; y < h; y += 4)
        p.fillRect(QRect(0, y, w, 1), b);
    return img;
}

// Wood gradient from lighter to darker, with a 1-point highlight along the top row drawn over it.
QImage shelfStep(int w, int h) {
    QImage img = gradientBar(w, h, kWood.lighter(115), kWood.darker(130), false);
    QPainter p(&img);
    p.fillRect(QRect(0, 0, w, 1), kWood.lighter(140));
    return img;
}

// One of the three parts of a speech bubble behind a review: 0 the top with rounded corners,
// 1 the middle (stretched to the text's height), 2 the bottom with rounded corners.
QImage bubble(int w, int h, int part) {
    // Part 0's path is open: up the left side, round the top corners and down the right side, with
    // no bottom edge, so it joins the middle part without a line. Part 2 mirrors it. Part 1 is two
    // separate vertical lines. Any value other than 0 or 1 draws the bottom.
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill(255, 253, 248), edge(214, 200, 178);
    const qreal r = 8;
    QPainterPath path;
    if (part == 0) {
        path.moveTo(0.5, h);
        path.lineTo(0.5, r + 0.5);
        path.quadTo(0.5, 0.5, r + 0.5, 0.5);
        path.lineTo(w - r - 0.5, 0.5);
        path.quadTo(w - 0.5, 0.5, w - 0.5, r + 0.5);
        path.lineTo(w - 0.5, h);
    } else if (part == 1) {
        path.moveTo(0.5, 0);
        path.lineTo(0.5, h);
        path.moveTo(w - 0.5, 0);
        path.lineTo(w - 0.5, h);
    } else {
        path.moveTo(0.5, 0);
        path.lineTo(0.5, h - r - 0.5);
        path.quadTo(0.5, h - 0.5, r + 0.5, h - 0.5);
        path.lineTo(w - r - 0.5, h - 0.5);
        path.quadTo(w - 0.5, h - 0.5, w - 0.5, h - r - 0.5);
        path.lineTo(w - 0.5, 0);
    }
    // The fill uses a closed copy of the path, while the stroke below uses the open one, so the
    // seam edges are filled but never outlined.
    QPainterPath area = path;
    area.closeSubpath();
    // Closing part 1's two separate lines would not enclose an area, so it gets an empty path here
    // and the plain rectangle fill below instead.
    p.fillPath(part == 1 ? QPainterPath() : area, fill);
    if (part == 1)
        p.fillRect(QRectF(0, 0, w, h), fill);
    p.setPen(QPen(edge, 1));
    p.drawPath(path);
    return img;
}

// The reader's bottom strip (320 x 49): contents, brightness, page, font and bookmark buttons, the
// one whose panel is open (`selected`, -1 none) lit.
QImage readingStrip(int selected) {
    // Five cells of 64 points fill the 320-point width exactly. A selected value outside 0 to 4,
    // such as -1, lights no cell.
    const int w = 320, h = 49, cell = 64;
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(74, 56, 40));
    g.setColorAt(1, QColor(44, 32, 22));
    p.fillRect(QRectF(0, 0, w, h), g);
    p.fillRect(QRectF(0, 0, w, 1), QColor(120, 96, 70));
    const char *labels[5] = {"目录", "亮度", "页码", "字体", "书签"};
    for (int i = 0; i < 5; ++i) {
        const QRectF r(i * cell, 0, cell, h);
        const bool lit = i == selected;
        if (lit) {
            // The lit cell gets a translucent white panel inset by 2 and 3 points and a gold
            // underline 36 points wide (64 - 28) at y = 45.
            p.fillRect(r.adjusted(2, 3, -2, -3), QColor(255, 255, 255, 40));
            p.fillRect(QRectF(r.left() + 14, h - 4, cell - 28, 2), QColor(255, 214, 120));
        }
        const QColor c = lit ? QColor(255, 214, 120) : QColor(238, 228, 210);
        p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        // Each icon is drawn around this point, 16 points down, which leaves y = 29 to 45 for the
        // label.
        const QPointF o(r.center().x(), 16); // centre of the icon
        switch (i) {
        case 0: // contents: lines of a list
            for (int k = 0; k < 3; ++k) {
                p.drawEllipse(QPointF(o.x() - 8, o.y() - 5 + k * 5), 0.8, 0.8);
                p.drawLine(QPointF(o.x() - 4, o.y() - 5 + k * 5),
                           QPointF(o.x() + 9, o.y() - 5 + k * 5));
            }
            break;
        case 1: // brightness: a sun
            p.drawEllipse(o, 4, 4);
            for (int k = 0; k < 8; ++k) {
                // Eight rays 45 degrees apart, each drawn from radius 6.5 to 9 around the 4-point
                // disc.
                const qreal a = k * M_PI / 4;
                p.drawLine(o + QPointF(std::cos(a), std::sin(a)) * 6.5,
                           o + QPointF(std::cos(a), std::sin(a)) * 9);
            }
            break;
        case 2: // page: a page with a turned corner
            // The outline ends where it starts, which closes the page. The corner is cut from (+3,
            // -8) to (+7, -4), and two short lines stand for text.
            p.drawPolyline(QPolygonF()
                           << QPointF(o.x() - 6, o.y() - 8) << QPointF(o.x() + 3, o.y() - 8)
                           << QPointF(o.x() + 7, o.y() - 4) << QPointF(o.x() + 7, o.y() + 8)
                           << QPointF(o.x() - 6, o.y() + 8) << QPointF(o.x() - 6, o.y() - 8));
            p.drawLine(QPointF(o.x() - 3, o.y()), QPointF(o.x() + 4, o.y()));
            p.drawLine(QPointF(o.x() - 3, o.y() + 4), QPointF(o.x() + 4, o.y() + 4));
            break;
        case 3: // font: a small and a big A
            text(p, QRectF(o.x() - 12, o.y() - 9, 12, 18), QStringLiteral("A"), 10, c);
            text(p, QRectF(o.x() - 2, o.y() - 10, 14, 20), QStringLiteral("A"), 16, c);
            break;
        case 4: // bookmark: a ribbon
            // The brush was set to none above, so the ribbon is only outlined in the pen colour.
            // The text() calls in case 3 change the pen only, not the brush.
            p.drawPolygon(QPolygonF()
                          << QPointF(o.x() - 5, o.y() - 8) << QPointF(o.x() + 5, o.y() - 8)
                          << QPointF(o.x() + 5, o.y() + 8) << QPointF(o.x(), o.y() + 4)
                          << QPointF(o.x() - 5, o.y() + 8));
            break;
        }
        text(p, QRectF(r.left(), 29, cell, 16), QString::fromUtf8(labels[i]), 11, c, false);
    }
    return img;
}

// The top bar's language switch (120 x 30): "中文" and "English", the edition on screen lit.
QImage languageSwitch(bool chinese) {
    // The outer rectangle is inset by 0.75 so the 1.5-point frame pen stays inside the canvas. The
    // chinese flag chooses which half is lit and which text colours are used.
    const int w = 120, h = 30;
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(0.75, 0.75, w - 1.5, h - 1.5);
    QPainterPath frame;
    frame.addRoundedRect(outer, 6, 6);
    p.fillPath(frame, QColor(60, 44, 30));
    QPainterPath half;
    half.addRoundedRect(chinese
                            ? QRectF(outer.left(), outer.top(), w / 2.0, outer.height())
                            : QRectF(w / 2.0, outer.top(), outer.right() - w / 2.0, outer.height()),
                        6, 6);
    // The lit half is a rounded rectangle over one half, intersected with the frame so its outer
    // side follows the frame's corners exactly.
    p.fillPath(half.intersected(frame), QColor(246, 238, 222));
    p.setPen(QPen(QColor(200, 176, 140), 1.5));
    p.drawPath(frame);
    p.drawLine(QPointF(w / 2.0, outer.top()), QPointF(w / 2.0, outer.bottom()));
    text(p, QRectF(0, 0, w / 2.0, h), QStringLiteral("中文"), 14, chinese ? kBrown : kCream);
    text(p, QRectF(w / 2.0, 0, w / 2.0, h), QStringLiteral("English"), 13,
         chinese ? kCream : kBrown);
    return img;
}

// The font panel's picture (240 x 40): an A for each size, the account's size lit.
QImage fontSizes(int selected) {
    // Three 80-point slots, each holding a 68-point card inset 6 points. The selected value is
    // 1-based (slot i is lit when i + 1 equals it), so 0 lights none. The A grows 16, 18 and 20
    // pixels from left to right.
    const int w = 240, h = 40;
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 3; ++i) {
        const QRectF r(i * 80 + 6, 4, 68, h - 8);
        QPainterPath path;
        path.addRoundedRect(r, 6, 6);
        const bool lit = i + 1 == selected;
        p.fillPath(path, lit ? QColor(246, 238, 222) : QColor(255, 255, 255, 28));
        p.setPen(QPen(lit ? QColor(255, 214, 120) : QColor(150, 130, 110), 1.2));
        p.drawPath(path);
        text(p, r, QStringLiteral("A"), 16 + 2 * i, lit ? kBrown : kCream);
    }
    return img;
}

// A rule of a page's width (w x h).
QImage rule(int w, int h, const QColor &c) {
    // Horizontal gradient that fades to full transparency over the outer 10% at each end, 29
    // points each side for w = 290, and is solid in between.
    QImage img = canvas(w, h);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, 0);
    QColor edge = c;
    edge.setAlpha(0);
    g.setColorAt(0, edge);
    g.setColorAt(0.1, c);
    g.setColorAt(0.9, c);
    g.setColorAt(1, edge);
    p.fillRect(QRectF(0, 0, w, h), g);
    return img;
}

// The contents drawer's background (w x h), plain paper.
QImage drawerBackground(int w, int h, const QColor &top, const QColor &bottom) {
    // Vertical paper gradient with a 1-point edge down the right side, the bottom colour darkened
    // by 115, to separate the drawer from the page beside it.
    QImage img = canvas(w, h);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(QRectF(0, 0, w, h), g);
    p.fillRect(QRectF(w - 1, 0, 1, h), bottom.darker(115));
    return img;
}

// The first-read guide (w x h) at twice the pixels.
QImage guide2x(int w, int h) {
    // The extra pixels come from g_scale, which save2x sets; this function just draws in points.
    // The dashed dividers and labels sit at fixed x positions (100 and 220), splitting a 320-point
    // width into 100, 120 and 100 point touch zones. The hint line sits 120 points above the
    // bottom, so only the height changes between the two screen sizes.
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(0, 0, w, h), QColor(0, 0, 0, 170));
    p.setPen(QPen(QColor(255, 255, 255, 200), 2, Qt::DashLine));
    p.drawLine(QPointF(100, 40), QPointF(100, h - 40));
    p.drawLine(QPointF(220, 40), QPointF(220, h - 40));
    text(p, QRectF(0, h / 2.0 - 40, 100, 80), QStringLiteral("上一页"), 16, Qt::white);
    text(p, QRectF(100, h / 2.0 - 40, 120, 80), QStringLiteral("菜单"), 16, Qt::white);
    text(p, QRectF(220, h / 2.0 - 40, 100, 80), QStringLiteral("下一页"), 16, Qt::white);
    text(p, QRectF(0, h - 120, w, 40), QStringLiteral("点击任意处开始阅读"), 14, Qt::white, false);
    return img;
}

} // namespace

// A person in a circle: the account's picture (grey while nobody is signed in).
QImage avatar(int w, int h, bool signedIn) {
    // The ring and body colours switch between brown tones and greys with signedIn. The body
    // ellipse reaches past the bottom (for 60 points it spans y 33.6 to 69.6), so the clip to the
    // inner circle cuts it into shoulders that end at the ring.
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ring = signedIn ? kBrown : QColor(170, 160, 150);
    const QColor body = signedIn ? QColor(214, 170, 110) : QColor(210, 204, 196);
    p.setPen(QPen(ring, 2));
    p.setBrush(QColor(255, 252, 244));
    p.drawEllipse(QRectF(1, 1, w - 2, h - 2));
    QPainterPath clip;
    clip.addEllipse(QRectF(2, 2, w - 4, h - 4));
    p.setClipPath(clip);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawEllipse(QRectF(w * 0.33, h * 0.18, w * 0.34, h * 0.34));
    p.drawEllipse(QRectF(w * 0.16, h * 0.56, w * 0.68, h * 0.6));
    return img;
}

// A tile of the start menu: a rounded card with a big glyph over its title.
QImage homeTile(int w, int h, const QColor &c, const QString &glyph, const QString &title) {
    // Rounded card with a gradient from lighter at the top to c at the bottom. Without a title,
    // the glyph is centred over the full height; with one, it takes the top 60% starting 6 points
    // down. The glyph is h / 3 pixels, 33 for h = 100. With both strings empty only the card is
    // drawn, as for home_read.
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(1, 1, w - 2, h - 2), 10, 10);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, c.lighter(120));
    g.setColorAt(1, c);
    p.fillPath(path, g);
    p.setPen(QPen(c.darker(130), 1));
    p.drawPath(path);
    if (!glyph.isEmpty())
        text(p, QRectF(0, title.isEmpty() ? 0 : 6, w, title.isEmpty() ? h : h * 0.6), glyph, h / 3,
             QColor(255, 250, 240));
    if (!title.isEmpty())
        text(p, QRectF(0, h * 0.62, w, h * 0.3), title, 16, Qt::white);
    return img;
}

// A tick for a chosen row.
QImage tick(int w, int h, const QColor &c) {
    // An open tick of three points with a 2.2-point round pen, and no box around it.
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF() << QPointF(w * 0.12, h * 0.55) << QPointF(w * 0.4, h * 0.82)
                               << QPointF(w * 0.88, h * 0.18));
    return img;
}

// A page of the first-run guide: a title, a line of text, a drawing, the page dots; the last
// page shows where to touch to begin (the guide's invisible button lies on the bar).
QImage welcomePage(int w, int h, int index, const QString &title, const QString &line,
                   const QRectF &startBar) {
    // Index must be 0 to 4: it picks the glyph from the five-entry array and the lit page dot. An
    // empty startBar, as a default QRectF is, leaves out the bar, its label and its hint.
    QImage img = gradientBar(w, h, kCream, QColor(226, 206, 172), false);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal top = h * 0.14;
    // The drawing: an open book whose two pages stand for the two editions.
    const QRectF book(w / 2.0 - 90, top, 180, 120);
    p.setPen(QPen(kBrown, 2));
    p.setBrush(QColor(255, 252, 244));
    QPainterPath left, right;
    left.moveTo(book.center().x(), book.top() + 10);
    left.quadTo(book.left() + 40, book.top() - 6, book.left(), book.top() + 6);
    left.lineTo(book.left(), book.bottom() - 6);
    left.quadTo(book.left() + 40, book.bottom() - 18, book.center().x(), book.bottom());
    left.closeSubpath();
    // The right page is the left one mirrored about the book's centre line: x becomes 2 * cx - x,
    // so with cx = 160 the left edge at 70 maps to 250.
    right = QTransform().translate(book.center().x() * 2, 0).scale(-1, 1).map(left);
    p.drawPath(left);
    p.drawPath(right);
    const QString glyphs[5] = {QStringLiteral("中|En"), QStringLiteral("⇄"), QStringLiteral("✎"),
                               QStringLiteral("★"), QStringLiteral("▶")};
    text(p, QRectF(book.left(), book.top() + 20, book.width(), 70), glyphs[index], 28, kRed);
    text(p, QRectF(20, top + 150, w - 40, 44), title, 26, kBrown);
    text(p, QRectF(30, top + 196, w - 60, 60), line, 15, kBrown.lighter(160), false);
    for (int i = 0; i < 5; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(i == index ? kBrown : QColor(190, 170, 140));
        // Five dots 16 points apart centred on the width, at x = 128, 144, 160, 176 and 192 for w
        // = 320, 30 points above the bottom.
        p.drawEllipse(QPointF(w / 2.0 + (i - 2) * 16, h - 30), 4, 4);
    }
    if (!startBar.isEmpty()) {
        text(p, QRectF(startBar.left(), startBar.top() - 44, startBar.width(), 34),
             QStringLiteral("开始阅读"), 20, kRed);
        QPainterPath bar;
        // A radius of half the height makes the bar a pill. Its label goes 44 points above it and
        // the hint 8 points below.
        bar.addRoundedRect(startBar, startBar.height() / 2, startBar.height() / 2);
        p.fillPath(bar, kRed);
        text(p, QRectF(0, startBar.bottom() + 8, w, 22), QStringLiteral("轻点红条，或向左滑动"), 12,
             kBrown.lighter(170), false);
    }
    return img;
}

// A category button: a light card with a rule under it and a small arrow at the right.
QImage catalogButton(int w, int h) {
    // The card is inset 2 points at the sides and 3 at the top and bottom. It is outlined with a
    // thin 0.5 pen, and its chevron sits 10 to 14 points from the right edge, centred vertically.
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(2, 3, w - 4, h - 6);
    QPainterPath path;
    path.addRoundedRect(card, 3, 3);
    QLinearGradient g(0, card.top(), 0, card.bottom());
    g.setColorAt(0, QColor(252, 249, 242));
    g.setColorAt(1, QColor(240, 232, 216));
    p.fillPath(path, g);
    p.setPen(QPen(QColor(206, 190, 164), 0.5));
    p.drawPath(path);
    QPainterPath arrow;
    arrow.moveTo(w - 14, h / 2.0 - 4);
    arrow.lineTo(w - 10, h / 2.0);
    arrow.lineTo(w - 14, h / 2.0 + 4);
    p.setPen(QPen(QColor(170, 150, 120), 1.2));
    p.drawPath(arrow);
    return img;
}

// The corner of a discounted book's cover: a triangle over the top-left corner.
QImage discountCorner(int w, int h, const QColor &c) {
    // A filled right triangle with its right angle at the top-left, the legs running along the top
    // and left edges.
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(w, 0);
    path.lineTo(0, h);
    path.closeSubpath();
    p.fillPath(path, c);
    return img;
}

// The QGuiApplication must exist before fonts and text can be drawn. Without an output folder the
// tool prints its usage and exits with 2.
int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: zvr-imagegen <output folder>\n");
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    // Creates the output folder and any missing parents. A failure here shows up later as each
    // save failing.
    out.mkpath(QStringLiteral("."));
    int written = 0;
    // Writes one PNG into the output folder and counts the successes. A failure prints the name
    // and carries on, so the process still exits 0, and only the printed count shows how many were
    // missing.
    auto save = [&](const QString &name, const QImage &img) {
        if (img.save(out.filePath(name), "PNG"))
            ++written;
        else
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
    };
    const QColor barTop(244, 232, 210), barBottom(214, 192, 156);
    save("titleBar.png", gradientBar(320, 44, barTop, barBottom));
    // The purchased-books screen's wide buttons carry white titles: a darker bar.
    save("findBackBg.png", gradientBar(320, 44, QColor(168, 120, 66), QColor(120, 78, 34)));
    save("searchBarBg.png", gradientBar(320, 44, QColor(236, 228, 214), QColor(214, 204, 188)));
    save("searchboxbg.png", gradientBar(320, 40, QColor(236, 228, 214), QColor(214, 204, 188)));
    save("search.png", button(280, 44, QColor(236, 228, 214), QString(), 8));
    save("input-frame.png", button(280, 40, QColor(255, 255, 255), QString(), 6));
    save("logout.png", button(55, 28, QColor(236, 226, 206)));
    // The same back-button picture is saved under two names, one for each screen that uses it.
    save("settingBack.png", backButton(46, 28));
    save("backtobookshelf.png", backButton(46, 28));
    save("cancelBtn.png", button(50, 30, QColor(222, 214, 200), QString(), 5));
    save("defaultCover.png", cover(75, 100));
    {
        // The painter is ended before saving so that all its drawing has been finished in the
        // image that gets written.
        QImage b = gradientBar(320, 100, QColor(140, 96, 48), QColor(92, 58, 24), false);
        QPainter p(&b);
        text(p, QRectF(0, 0, 320, 100), QStringLiteral("Zevrin 书城"), 26, kCream);
        p.end();
        save("banner.png", b);
    }
    save("bookshelfBg.png", page(320, 568, QColor(232, 214, 186), QColor(206, 180, 142)));
    save("bookDetailBg.png", page(320, 568, QColor(248, 242, 230), QColor(232, 222, 204)));
    save("recommendBg.png", page(320, 568, QColor(250, 246, 238), QColor(238, 230, 216)));
    save("bookshelf_headBg.png",
         gradientBar(320, 150, QColor(222, 198, 160), QColor(196, 164, 120), false));
    save("bookshelf_step.png", shelfStep(320, 10));
    save("bookshelf_store.png", icon(28, 26, kBrown, QStringLiteral("书")));
    save("bookshelf_home.png", icon(28, 26, kBrown, QStringLiteral("⌂")));
    save("bookshelf_navBtn.png", button(55, 28, kBrown));
    save("bookshelf_deleteBtn.png", button(55, 28, kRed));
    save("bookshelf_badge.png", icon(22, 22, kRed, QStringLiteral("×")));
    save("lastPageContents.png",
         page(320, 200, QColor(250, 246, 238), QColor(238, 230, 216), QStringLiteral("全书完")));
    save("delectbackground.png", pattern(20, 20, QColor(40, 36, 32), QColor(56, 50, 44)));
    save("bookshelfRed.png", button(320, 45, kRed, QString(), 6));
    save("bookshelfBlack.png", button(320, 45, QColor(44, 44, 44), QString(), 6));
    // Both names get the same 1-point rule.
    for (const char *n : {"bookDetailLine.png", "line.png"})
        save(n, line(320, 1, QColor(200, 188, 168)));
    save("recommendLine.png", line(320, 3, QColor(200, 188, 168)));
    save("cut-line.png", line(320, 2, QColor(190, 178, 158)));
    save("dot-line.png", line(320, 1, QColor(170, 160, 140), true));
    save("upArrow.png", arrow(20, 12, kBrown, 0));
    save("downArrow.png", arrow(20, 12, kBrown, 1));
    save("settingRightArrow.png", arrow(9, 16, QColor(150, 140, 130), 3));
    save("arrow.png", pullArrow(32, 32));
    save("tabbarBg.png", gradientBar(320, 49, QColor(92, 62, 30), QColor(60, 38, 16), false));
    {
        // The tab bar's selection highlight is 80 points wide: a translucent white wash with a
        // gold underline 64 points wide at x = 8, 3 points high from y = 45.
        QImage sel = canvas(80, 49);
        QPainter p(&sel);
        p.fillRect(sel.rect(), QColor(255, 255, 255, 40));
        p.fillRect(QRect(8, 45, 64, 3), QColor(255, 214, 120));
        p.end();
        save("tabbarSelect.png", sel);
    }
    save("tabbar_home.png", tab(53, 49, QStringLiteral("★"), QStringLiteral("推荐"), false));
    save("tabbar_catalog.png", tab(53, 49, QStringLiteral("☰"), QStringLiteral("分类"), false));
    save("tabbar_search.png", tab(53, 49, QStringLiteral("⌕"), QStringLiteral("搜索"), false));
    save("tabbar_bought.png", tab(53, 49, QStringLiteral("✓"), QStringLiteral("已购"), false));
    save("tabbar_special.png", tab(53, 49, QStringLiteral("$"), QStringLiteral("特价"), false));
    save("tabbar_shelf.png", tab(53, 49, QStringLiteral("▥"), QStringLiteral("书架"), false));
    save("allrecommendbtn.png", button(100, 30, kBrown, QStringLiteral("全部推荐")));
    save("allnewbookbtn.png", button(100, 30, kBrown, QStringLiteral("全部新书")));
    save("allspecialpricebtn.png", button(100, 30, kBrown, QStringLiteral("全部特价")));
    // The detail page's copy buttons (132 x 32; the reading record's share button too) and its
    // "撰写书评" button (220 x 45); their titles are labels over them.
    save("pricebtn.png", button(132, 32, QColor(230, 120, 30), QString(), 6));
    save("freepricebookbtn.png", button(100, 30, kBrown, QStringLiteral("全部免费")));
    save("bookDetailBtn.png", button(132, 32, kBrown, QString(), 6));
    save("already-buy.png", tick(15, 15, kRed));
    save("moreBtn.png", button(220, 45, QColor(150, 104, 56), QString(), 8));
    // No words on it: the note editor stretches it under its own title.
    save("shareButton.png", button(50, 30, QColor(226, 206, 160)));
    save("comment_1.png", bubble(280, 20, 0));
    save("comment_2.png", bubble(280, 30, 1));
    save("comment_3.png", bubble(280, 17, 2));
    save("reaction.png", button(114, 23, QColor(214, 130, 40), QStringLiteral("读后感")));
    save("checked.png", check(20, 20, true, kBrown));
    save("uncheck.png", check(20, 20, false, kBrown));
    save("register_correct.png", mark(20, 20, true));
    save("register_wrong.png", mark(20, 20, false));
    save("sinaweibo.png", icon(47, 47, QColor(220, 60, 50), QStringLiteral("S")));
    save("tencentweibo.png", icon(47, 47, QColor(40, 140, 210), QStringLiteral("T")));
    save("progressbar_bg.png", button(30, 12, QColor(200, 196, 188), QString(), 6));
    save("progressbar_item.png", button(30, 12, QColor(90, 170, 80), QString(), 6));
    save("nightMode_tumb.png", icon(28, 28, QColor(245, 245, 245), QString()));
    save("nightMode_left.png", button(40, 28, QColor(90, 170, 80), QString(), 14));
    save("nightMode_right.png", button(40, 28, QColor(190, 190, 190), QString(), 14));
    // Each entry gives two 106 x 44 label-only pictures: "<base>.png" unlit and
    // "<base>_select.png" lit.
    const struct {
        const char *base;
        const char *label;
    } bottoms[3] = {
        {"bottom_note", "笔记"}, {"bottom_contents", "目录"}, {"bottom_bookmark", "书签"}};
    for (const auto &b : bottoms) {
        save(QStringLiteral("%1.png").arg(QLatin1String(b.base)),
             tab(106, 44, QString(), QString::fromUtf8(b.label), false));
        save(QStringLiteral("%1_select.png").arg(QLatin1String(b.base)),
             tab(106, 44, QString(), QString::fromUtf8(b.label), true));
    }
    // Each row holds a welcome page's title and its line of text; page i reads row i - 1.
    const char *welcome[5][2] = {{"双语阅读", "每本书都有中文和英文两个版本"},
                                 {"一键切换中英文", "在同一段落切换到另一种语言"},
                                 {"笔记与书签", "划出段落写下笔记，随时回到书签"},
                                 {"书城随时逛", "试读、免费图书和特价图书"},
                                 {"准备好了", "Zevrin Reader"}};
    // Each of the five pages is saved at 480 and 568 points high, and only the fifth gets a start
    // bar. On the short screen the bar is (80, 380, 180, 45) shrunk by 17 at top and bottom, which
    // gives (80, 397, 180, 11).
    for (int i = 1; i <= 5; ++i) {
        const QString title = QString::fromUtf8(welcome[i - 1][0]);
        const QString line = QString::fromUtf8(welcome[i - 1][1]);
        // The guide's button on the last page: (5 x 320 - 240, 380, 180, 45) on 480-point
        // screens, (5 x 320 - 243, 440, 182, 6) on taller ones, in page coordinates.
        save(QStringLiteral("welcome%1.png").arg(i),
             welcomePage(320, 480, i - 1, title, line,
                         i == 5 ? QRectF(80, 380, 180, 45).adjusted(0, 17, 0, -17) : QRectF()));
        save(
            QStringLiteral("welcome%1-568.png").arg(i),
            welcomePage(320, 568, i - 1, title, line, i == 5 ? QRectF(77, 440, 182, 6) : QRectF()));
    }
    // Accounts and settings.
    save("loginButton.png", button(280, 40, kBrown, QString(), 6));
    save("registerButton.png", button(280, 40, QColor(236, 226, 206), QString(), 6));
    save("renren.png", icon(47, 47, QColor(30, 110, 200), QStringLiteral("人")));
    save("douban.png", icon(47, 47, QColor(50, 150, 70), QStringLiteral("豆")));
    save("qq.png", icon(47, 47, QColor(30, 30, 30), QStringLiteral("Q")));
    save("setting_avatar.png", avatar(60, 60, true));
    save("setting_avatar_off.png", avatar(60, 60, false));
    save("about_logo.png", homeTile(100, 100, kBrown, QStringLiteral("Z"), QString()));
    {
        QImage bg = gradientBar(320, 568, kCream, QColor(214, 190, 150), false);
        QPainter p(&bg);
        p.setRenderHint(QPainter::Antialiasing);
        text(p, QRectF(0, 52, 320, 40), QStringLiteral("Zevrin阅读"), 26, kBrown);
        p.end();
        save("homePageBg.png", bg);
    }
    save("home_store.png",
         homeTile(130, 100, QColor(176, 92, 40), QStringLiteral("书"), QStringLiteral("书城")));
    save("home_search.png",
         homeTile(130, 100, QColor(60, 120, 150), QStringLiteral("搜"), QStringLiteral("搜索")));
    save("home_shelf.png",
         homeTile(130, 100, QColor(120, 84, 40), QStringLiteral("▤"), QStringLiteral("书架")));
    save("home_setting.png",
         homeTile(130, 100, QColor(90, 110, 70), QStringLiteral("⚙"), QStringLiteral("个人中心")));
    save("home_read.png", homeTile(280, 70, kRed, QString(), QString()));
    // The reading screen's pictures: drawn at the size of the frame they are shown in, with
    // twice the pixels.
    auto save2x = [&](const QString &name, const std::function<QImage()> &draw) {
        g_scale = 2;
        const QImage img = draw();
        g_scale = 1;
        QString file = name;
        file.insert(file.lastIndexOf(u'.'), QStringLiteral("@2x"));
        save(file, img);
    };
    for (int i = 0; i < 5; ++i)
        save2x(QStringLiteral("readingMenu%1%1.png").arg(i), [i] { return readingStrip(i - 1); });
    save2x("chinese-selected.png", [] { return languageSwitch(true); });
    save2x("english-selected.png", [] { return languageSwitch(false); });
    // Writes fontSize1 to fontSize3, each lighting its own slot.
    for (int i = 1; i <= 3; ++i)
        save2x(QStringLiteral("fontSize%1.png").arg(i), [i] { return fontSizes(i); });
    save2x("marked.png", [] { return ribbon(11, 13, kRed); });
    save2x("bookmark.png", [] { return ribbon(20, 30, kRed); });
    save2x("reading-step.png", [] { return rule(290, 2, QColor(196, 182, 164)); });
    save2x("reading-steped.png", [] { return rule(290, 2, QColor(90, 82, 74)); });
    save2x("bookmark-line.png", [] { return line(268, 1, QColor(170, 160, 140), true); });
    save2x("freeButton.png", [] { return button(65, 19, QColor(250, 200, 60), QString(), 4); });
    // The drawer is as high as the bar's view less its strip on the taller screen (524 - 49).
    save2x("day_muluback.png",
           [] { return drawerBackground(320, 475, QColor(250, 246, 238), QColor(240, 232, 218)); });
    save2x("nig_muluback.png",
           [] { return drawerBackground(320, 475, QColor(40, 40, 44), QColor(24, 24, 28)); });
    // The category buttons (the first group's 104 x 35; the second group's short titles take
    // the small one, long titles the 206 x 35) and the grid's discount corner.
    save2x("smallcatalog.png", [] { return catalogButton(104, 35); });
    save2x("bigcatalog.png", [] { return catalogButton(206, 35); });
    save2x("catalogDiscount.png", [] { return discountCorner(34, 34, kRed); });
    save2x("firstRead.png", [] { return guide2x(320, 480); });
    save2x("firstRead-568.png", [] { return guide2x(320, 568); });
    // The count covers only saves that succeeded.
    std::printf("%d pictures written\n", written);
    return 0;
}
