#pragma once

#include <Qt>

// What a key does on the reading screen, as the reader's inputs go: the keys do what taps,
// swipes and the controls over the page do, nothing of their own.
//
//  - Any key but a modifier takes the first-read guide away, as a tap on it does.
//  - Escape closes the innermost thing open: the end-of-book card or the reactions over it (as a
//    tap beside the card, or the panel's back button), else the contents drawer ("目录" pressed
//    again), else the bars (as a touch beside them), else the selection on the page.
//  - Return, Enter and (with nothing selected) the Menu key do what a tap in the middle of the
//    page does: the bars come, or go. With text selected the Menu key opens the selection's menu.
//  - Space and Shift+Space, Page Down and Page Up, Right and Left turn the page as the tap zones
//    and swipes do, while they do (not with the bars or the end card shown).
//  - No key scrolls the page itself (its columns would slide off the page shown): the arrows,
//    Home, End and the page keys that turn no page go to a control that has the keyboard, or
//    nowhere.
//  - Tab and Shift+Tab go round the controls over the page (the bars', or the end card's) while
//    they show; the page is no stop of that round (Escape, or the bars going, gives it the
//    keyboard back). With nothing over the page there is nothing to reach and the page keeps
//    the keyboard.
//  - A control that has the keyboard answers Space, Return, Enter and the arrow keys itself.
//  - Control+A selects the text the page shows (never the chapter beyond it) while nothing lies
//    over the page; with the bars, the drawer, the end card or another overlay shown it does
//    nothing.
// Other keys with Control, Alt or Meta are the page's.
namespace ZVRReadingKeys {

struct State {
    bool firstReadShown = false; // the first-read guide lies over the page
    bool overlayShown = false;   // the end-of-book card (and maybe its reactions) lies over it
    bool drawerOpen = false;     // the contents drawer is open (the page pushed aside)
    bool barsShown = false;      // the top and bottom bars are shown
    bool turnsPages = true;      // taps and swipes turn pages now
    bool selection = false;      // text is selected on the page
    bool onControl = false;      // a control over the page has the keyboard
};

enum class Action {
    PassOn,           // the key goes on to the widget that has the keyboard
    Swallow,          // the key does nothing
    DismissFirstRead, // the first-read guide goes
    CloseOverlay,     // the end-of-book card goes (the reactions over it first)
    CloseDrawer,      // the contents drawer closes, the bars stay
    HideBars,         // the bars (and any open panel) go
    ToggleBars,       // the tap in the middle of the page
    ClearSelection,   // the selection goes
    SelectPage,       // the text the page shows is selected
    NextPage,
    PrevPage,
    FocusNext, // the keyboard goes to the next control over the page
    FocusPrev,
};

Action action(int key, Qt::KeyboardModifiers modifiers, const State &state);

// Shift, Control, Alt, Meta, Super, Hyper and the lock keys: keys that only change others.
bool isModifierKey(int key);

} // namespace ZVRReadingKeys
