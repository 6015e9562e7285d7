#pragma once

#include <Qt>

// What a key does on the reading screen, as the reader's inputs go: the keys do what taps,
// swipes and the bars' controls do, nothing of their own.
//
//  - Any key but a modifier takes the first-read guide away, as a tap on it does.
//  - Escape closes the innermost thing open: the contents drawer ("目录" pressed again), else the
//    bars (as a touch beside them), else the selection on the page.
//  - Return, Enter and (with nothing selected) the Menu key do what a tap in the middle of the
//    page does: the bars come, or go. With text selected the Menu key opens the selection's menu.
//  - Space and Shift+Space, Page Down and Page Up, Right and Left turn the page as the tap zones
//    and swipes do, while they do (not with the bars shown or an overlay over the page).
//  - Tab and Shift+Tab go from the page to the bars' controls while the bars show; with the
//    bars away there is nothing to reach and the page keeps the keyboard.
//  - A control of the bars that has the keyboard answers Space, Return, Enter, Tab and the arrow
//    keys itself.
// Keys with Control, Alt or Meta are the page's (Control+A selects the page's text).
namespace ZVRReadingKeys {

struct State {
    bool firstReadShown = false; // the first-read guide lies over the page
    bool drawerOpen = false;     // the contents drawer is open (the page pushed aside)
    bool barsShown = false;      // the top and bottom bars are shown
    bool turnsPages = true;      // taps and swipes turn pages now
    bool selection = false;      // text is selected on the page
    bool onControl = false;      // a control of the bars has the keyboard
};

enum class Action {
    PassOn,           // the key goes on to the widget that has the keyboard
    Swallow,          // the key does nothing
    DismissFirstRead, // the first-read guide goes
    CloseDrawer,      // the contents drawer closes, the bars stay
    HideBars,         // the bars (and any open panel) go
    ToggleBars,       // the tap in the middle of the page
    ClearSelection,   // the selection goes
    NextPage,
    PrevPage,
    FocusNext, // the keyboard goes to the next control of the bars
    FocusPrev,
};

Action action(int key, Qt::KeyboardModifiers modifiers, const State &state);

} // namespace ZVRReadingKeys
