#include "Views/Reading/ZVRReadingColors.h"

#include "Platform/UserDefaults.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/ImageView.h"
#include "Views/Common/ZVRNavigationBar.h"

#include <QAbstractScrollArea>
#include <QWidget>

using platform::ui::Image;

namespace {

// The page's own colours, as its style sheet and the night-mode switch set them.
const QColor kDayBackground(0xf6, 0xf2, 0xe6);
const QColor kDayText(0x00, 0x00, 0x00);
const QColor kNightBackground(0x26, 0x26, 0x26);
const QColor kNightText(0x8d, 0x8d, 0x8d);
// The content page's title and page number.
const QColor kDayPageLabel(165, 151, 140);
const QColor kNightPageLabel(77, 77, 77);
// What is chosen: the drawer's selected tab, and by day the passage a post quotes.
const QColor kDayAccent(147, 82, 16);
const QColor kNightAccent(230, 126, 34);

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
    c.text = night ? kNightText : kDayText;
    c.pageLabel = night ? kNightPageLabel : kDayPageLabel;
    c.secondaryText = mix(c.text, c.background, 0.25);
    c.surface = night ? mix(c.background, c.text, 0.12) : QColor(Qt::white);
    c.line = mix(c.background, c.text, 0.35);
    c.accent = night ? kNightAccent : kDayAccent;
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

Image ZVRReadingColors::picture(const Image &day) const {
    if (!night || day.isNull())
        return day;
    QImage img = day.image().convertToFormat(QImage::Format_ARGB32);
    const double low = background.lightnessF();
    const double high = text.lightnessF();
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
}

void applyReadingColors(platform::ui::Button *button, const ZVRReadingColors &colors) {
    if (!button || !colors.night)
        return;
    using platform::ui::StateNormal;
    button->setBackgroundImage(colors.picture(button->backgroundImageForState(StateNormal)));
    button->setTitleColor(colors.text);
    button->setTitleShadowColor(Qt::transparent);
}

void applyReadingColors(platform::ui::ImageView *picture, const ZVRReadingColors &colors) {
    if (picture && colors.night)
        picture->setImage(colors.picture(picture->image()));
}
