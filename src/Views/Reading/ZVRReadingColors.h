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
// page's two, so no screen of the reader stays bright over a dark page and every text on them
// reads at least 4.5:1 against its ground.
struct ZVRReadingColors {
    bool night = false;
    QColor background; // the page's background
    QColor pageText;   // the page's text
    QColor pageLabel;  // the content page's title and page number
    // What the screens over the page write with: their text, and their hints, counts and times.
    // By day the page's text and a quarter of the way from it to the background; by night both
    // lighter than the page's text, so that they read at least 4.5:1 on the background, on a
    // surface and on a ground picture turned for the night.
    QColor text;
    QColor secondaryText;
    QColor surface; // a field, a bar or a card over the background
    QColor line;    // rules and borders
    QColor accent;  // a quoted passage, what is chosen (the contents' current chapter)
    QColor heading; // a book's and a review's title: the store's blue, lighter by night
    QColor hit;     // a search hit in its row: red, lighter by night
    QColor veil;    // what dims the page under a card

    // The user default "nightMode".
    static bool nightMode();
    static ZVRReadingColors forNight(bool night);
    static ZVRReadingColors current() { return forNight(nightMode()); }

    // A palette for widgets that draw with one (text boxes, menus, the dictionary's entry).
    QPalette palette(QPalette base = QPalette()) const;
    // The alerts' palette (platform::ui::AlertCenter::setPalette): by night a surface with the
    // screens' text; by day none, so the alerts keep their own look.
    QPalette alertPalette() const;
    // A ground picture drawn for the day (a bar, a card, a frame: light, with dark words) as it
    // shows in these colours: by night its lightness is turned over between the background and
    // the page's text, its hues kept, so a cream card becomes a dark grey one with light words.
    // Buttons of a strong colour of their own (orange, with white words) keep their picture.
    platform::ui::Image picture(const platform::ui::Image &day) const;
    platform::ui::Image picture(const QString &name) const;
    // The text to write on `ground` (a picture as it shows): the screens' text where it reads
    // 4.5:1 on the colour most of the picture's middle shows, else white or near black, whichever
    // reads better (a button of a colour of its own).
    QColor textOn(const platform::ui::Image &ground) const;
    // A button picture of a colour of its own with white words in it, by night: its colour
    // deepened until the white words read 4.5:1 on it (its white and greys kept).
    platform::ui::Image deepened(const platform::ui::Image &day) const;
    // The contrast of two colours (1 to 21), as the web's accessibility guidelines reckon it.
    static double contrast(const QColor &a, const QColor &b);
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
