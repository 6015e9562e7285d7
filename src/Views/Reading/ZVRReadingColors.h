#pragma once

#include "Platform/ui/Image.h"

#include <QColor>
#include <QPalette>
#include <QString>

class QWidget;
class ZVRNavigationBar;
namespace platform::ui {
class Button;
class ImageView;
} // namespace platform::ui

// The reader's colours by day and by night, in one place. The page sets the two it is read in
// (its background and its text, as the night-mode switch gives them); the content page's title
// and page number take theirs; and the screens the reader lays over the page (the note editor
// and popup, the in-book search, the dictionary, the sharing screen, the end-of-book card and
// its reactions, the selection's menu) draw with the rest by night, which are mixed from the
// page's two, so no screen of the reader stays bright over a dark page.
struct ZVRReadingColors {
    bool night = false;
    QColor background;    // the page's background
    QColor text;          // the page's text
    QColor pageLabel;     // the content page's title and page number
    QColor secondaryText; // hints, counts, times: the text a quarter of the way to the background
    QColor surface;       // a field, a bar or a card over the background
    QColor line;          // rules and borders
    QColor accent;        // a quoted passage, what is chosen (the contents' current chapter)
    QColor veil;          // what dims the page under a card

    // The user default "nightMode".
    static bool nightMode();
    static ZVRReadingColors forNight(bool night);
    static ZVRReadingColors current() { return forNight(nightMode()); }

    // A palette for widgets that draw with one (text boxes, menus, the dictionary's entry).
    QPalette palette(QPalette base = QPalette()) const;
    // A ground picture drawn for the day (a bar, a card, a frame: light, with dark words) as it
    // shows in these colours: by night its lightness is turned over between the background and
    // the text, its hues kept, so a cream card becomes a dark grey one with light words.
    // Buttons of a strong colour of their own (orange, with white words) keep their picture.
    platform::ui::Image picture(const platform::ui::Image &day) const;
    platform::ui::Image picture(const QString &name) const;
    // `day` by day, `nightColor` by night: a screen's own day colour and its role at night.
    QColor pick(const QColor &day, const QColor &nightColor) const {
        return night ? nightColor : day;
    }
    // The colour as the page's style sheet writes it ("#262626").
    static QString css(const QColor &c) { return c.name(QColor::HexRgb); }
};

// What a reading screen opened over the page does by night: its view and every text box in it
// take the reading palette (a screen's own labels and pictures it recolours itself). Nothing by
// day.
void applyReadingPalette(QWidget *root, const ZVRReadingColors &colors);
// A title bar, a button with its picture and title, a picture of the reader's screens in these
// colours (nothing changes by day).
void applyReadingColors(ZVRNavigationBar *bar, const ZVRReadingColors &colors);
void applyReadingColors(platform::ui::Button *button, const ZVRReadingColors &colors);
void applyReadingColors(platform::ui::ImageView *picture, const ZVRReadingColors &colors);
