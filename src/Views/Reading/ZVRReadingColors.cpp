#include "Views/Reading/ZVRReadingColors.h"

#include "Platform/UserDefaults.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/ImageView.h"
#include "Views/Common/ZVRNavigationBar.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QWidget>

#include <algorithm>
#include <cmath>

using platform::ui::Image;

namespace {

// The page's own colours, as its style sheet and the night-mode switch set them.
const QColor kDayBackground(0xf6, 0xf2, 0xe6);
const QColor kDayText(0x00, 0x00, 0x00);
const QColor kNightBackground(0x26, 0x26, 0x26);
const QColor kNightText(0x8d, 0x8d, 0x8d);
// The content page's title and page number; by night in the page's own text colour, the
// quietest grey that still reads 4.5:1 on the night background.
const QColor kDayPageLabel(165, 151, 140);
const QColor kNightPageLabel = kNightText;
// What the screens over the page write with by night: lighter than the page's text, which
// reads 4.6:1 on the background and less on anything lighter.
const QColor kNightScreenText(0xc0, 0xc0, 0xc0);
const QColor kNightSecondaryText(0xa6, 0xa6, 0xa6);
// What is chosen: the drawer's selected tab, and by day the passage a post quotes; by night
// light enough to read on a surface.
const QColor kDayAccent(147, 82, 16);
const QColor kNightAccent(0xee, 0x8a, 0x3a);
// The titles of a book and of its reviews.
const QColor kDayHeading(64, 131, 169);
const QColor kNightHeading(120, 180, 215);

// A channel of 0 to 255 as the light it stands for (sRGB's curve undone), 0 to 1.
double linearSrgb(int v) {
    const double c = v / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// `a` moved the fraction `t` of the way to `b`.
QColor mix(const QColor &a, const QColor &b, double t) {
    auto channel = [t](int x, int y) { return int(x + (y - x) * t + 0.5); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()),
                  channel(a.blue(), b.blue()));
}

} // namespace

bool ZVRReadingColors::nightMode() {
    return platform::UserDefaults::standard().boolForKey(QStringLiteral("nightMode"));
}

ZVRReadingColors ZVRReadingColors::forNight(bool night) {
    ZVRReadingColors c;
    c.night = night;
    c.background = night ? kNightBackground : kDayBackground;
    c.pageText = night ? kNightText : kDayText;
    c.pageLabel = night ? kNightPageLabel : kDayPageLabel;
    c.text = night ? kNightScreenText : kDayText;
    c.secondaryText = night ? kNightSecondaryText : mix(c.pageText, c.background, 0.25);
    c.surface = night ? mix(c.background, c.pageText, 0.12) : QColor(Qt::white);
    c.line = mix(c.background, c.pageText, 0.35);
    c.accent = night ? kNightAccent : kDayAccent;
    c.heading = night ? kNightHeading : kDayHeading;
    c.hit = night ? QColor(0xff, 0x6b, 0x6b) : QColor(Qt::red);
    c.veil = QColor(0, 0, 0, 150);
    return c;
}

QPalette ZVRReadingColors::palette(QPalette base) const {
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        base.setColor(group, QPalette::Window, background);
        base.setColor(group, QPalette::WindowText, text);
        base.setColor(group, QPalette::Base, surface);
        base.setColor(group, QPalette::AlternateBase, surface);
        base.setColor(group, QPalette::Text, text);
        base.setColor(group, QPalette::PlaceholderText, secondaryText);
        base.setColor(group, QPalette::Button, surface);
        base.setColor(group, QPalette::ButtonText, text);
        base.setColor(group, QPalette::Highlight, accent);
        base.setColor(group, QPalette::HighlightedText, background);
        base.setColor(group, QPalette::ToolTipBase, surface);
        base.setColor(group, QPalette::ToolTipText, text);
        base.setColor(group, QPalette::Light, line);
        base.setColor(group, QPalette::Midlight, line);
        base.setColor(group, QPalette::Mid, line);
        base.setColor(group, QPalette::Dark, background);
        base.setColor(group, QPalette::Shadow, background);
    }
    base.setColor(QPalette::Disabled, QPalette::Text, secondaryText);
    base.setColor(QPalette::Disabled, QPalette::WindowText, secondaryText);
    base.setColor(QPalette::Disabled, QPalette::ButtonText, secondaryText);
    return base;
}

QPalette ZVRReadingColors::alertPalette() const {
    if (!night)
        return QPalette();
    QPalette p = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Base, surface);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::ButtonText, text);
    }
    return p;
}

Image ZVRReadingColors::picture(const Image &day) const {
    if (!night || day.isNull())
        return day;
    QImage img = day.image().convertToFormat(QImage::Format_ARGB32);
    const double low = background.lightnessF();
    const double high = pageText.lightnessF();
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            QColor c = QColor::fromRgba(line[x]);
            float h, s, l, a;
            c.getHslF(&h, &s, &l, &a);
            // White goes to the background, black to the text; a light tint (a cream ground)
            // keeps only as much of its colour as it showed, so it turns grey, not brown.
            const float tint = qBound(0.0f, 2.0f * (1.0f - l), 1.0f);
            c.setHslF(h, s * tint, float(low + (1.0 - l) * (high - low)), a);
            line[x] = c.rgba();
        }
    }
    return Image(img).stretchable(day.leftCapWidth(), day.topCapHeight());
}

double ZVRReadingColors::contrast(const QColor &a, const QColor &b) {
    auto luminance = [](const QColor &c) {
        return 0.2126 * linearSrgb(c.red()) + 0.7152 * linearSrgb(c.green()) +
               0.0722 * linearSrgb(c.blue());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ZVRReadingColors::textOn(const Image &ground) const {
    // The colour most of the picture's middle shows (where the words go; its rim is a border or
    // a shadow), read in steps of 16 per channel and averaged within the step.
    const QImage img = ground.image().convertToFormat(QImage::Format_ARGB32);
    struct Sum {
        double r = 0, g = 0, b = 0;
        int n = 0;
    };
    QHash<int, Sum> buckets;
    for (int y = img.height() / 4; y < img.height() - img.height() / 4; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = img.width() / 4; x < img.width() - img.width() / 4; ++x) {
            const QRgb c = line[x];
            if (qAlpha(c) < 128)
                continue;
            Sum &sum = buckets[(qRed(c) >> 4) << 8 | (qGreen(c) >> 4) << 4 | (qBlue(c) >> 4)];
            sum.r += qRed(c);
            sum.g += qGreen(c);
            sum.b += qBlue(c);
            ++sum.n;
        }
    }
    const Sum *most = nullptr;
    for (const Sum &sum : std::as_const(buckets))
        if (!most || sum.n > most->n)
            most = &sum;
    if (!most)
        return text;
    const QColor mean(int(most->r / most->n), int(most->g / most->n), int(most->b / most->n));
    if (contrast(text, mean) >= 4.5)
        return text;
    const QColor light(Qt::white);
    const QColor dark(0x1a, 0x1a, 0x1a);
    return contrast(light, mean) >= contrast(dark, mean) ? light : dark;
}

Image ZVRReadingColors::deepened(const Image &day) const {
    if (!night || day.isNull())
        return day;
    // A relative luminance at which white reads 5:1 (a little above the 4.5:1 asked, so that
    // the words' smoothed edges read too).
    constexpr double kMost = (1.05 / 5.0) - 0.05;
    auto encoded = [](double c) {
        const double v = c <= 0.0030396 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
        return std::clamp(int(v * 255.0 + 0.5), 0, 255);
    };
    QImage img = day.image().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = QColor::fromRgba(line[x]);
            if (c.hslSaturationF() < 0.35f)
                continue;
            const double r = linearSrgb(c.red()), g = linearSrgb(c.green()),
                         b = linearSrgb(c.blue());
            const double l = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            if (l <= kMost)
                continue;
            const double k = kMost / l;
            line[x] = qRgba(encoded(r * k), encoded(g * k), encoded(b * k), qAlpha(line[x]));
        }
    }
    return Image(img).stretchable(day.leftCapWidth(), day.topCapHeight());
}

Image ZVRReadingColors::picture(const QString &name) const {
    return picture(Image::named(name));
}

void applyReadingPalette(QWidget *root, const ZVRReadingColors &colors) {
    if (!root || !colors.night)
        return;
    root->setPalette(colors.palette(root->palette()));
    // Text boxes paint their viewport with the palette's base.
    for (auto *area : root->findChildren<QAbstractScrollArea *>())
        area->setPalette(colors.palette(area->palette()));
}

void applyReadingColors(ZVRNavigationBar *bar, const ZVRReadingColors &colors) {
    if (!bar || !colors.night)
        return;
    applyReadingColors(bar->backgroundView(), colors);
    applyReadingColors(bar->backButton(), colors);
    for (platform::ui::Label *label : {bar->titleLabel(), bar->backLabel()}) {
        label->setTextColor(colors.text);
        label->setShadowColor(Qt::transparent);
    }
    // "返回" on its button's own colour.
    bar->backLabel()->setTextColor(
        colors.textOn(bar->backButton()->backgroundImageForState(platform::ui::StateNormal)));
}

void applyReadingColors(platform::ui::Button *button, const ZVRReadingColors &colors) {
    if (!button || !colors.night)
        return;
    using platform::ui::StateNormal;
    button->setBackgroundImage(colors.picture(button->backgroundImageForState(StateNormal)));
    button->setTitleColor(colors.textOn(button->backgroundImageForState(StateNormal)));
    button->setTitleShadowColor(Qt::transparent);
}

void applyReadingColors(platform::ui::ImageView *picture, const ZVRReadingColors &colors) {
    if (picture && colors.night)
        picture->setImage(colors.picture(picture->image()));
}
