/*
 * Turns a key press and the reader's state into one Action. A modifier alone is passed on. While
 * the first-read screen is shown, any other key dismisses it. Ctrl+A selects the page. Other keys
 * with Ctrl, Alt or Meta go to controls, or are swallowed when they would scroll. Plain keys are
 * dispatched one by one, and keys turn pages only when taps do, with no bars or overlay shown.
 */
#include "Logic/Reading/ZVRReadingKeys.h"

namespace ZVRReadingKeys {

// Modifier and lock keys pressed alone.
bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

namespace {

// The keys a web page scrolls by (with or without modifiers).
bool isScrollKey(int key) {
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
        return true;
    default:
        return false;
    }
}

// A key that turns no page is a control's, or nobody's: never the page's, which would scroll
// its chapter off the page shown.
Action controlsOnly(const State &s) {
    // Scrolling keys reach a focused control; elsewhere they are swallowed.
    return s.onControl ? Action::PassOn : Action::Swallow;
}

// The page turns by keys when it turns by taps.
Action turn(const State &s, Action a) {
    // A focused control gets the key first; otherwise the turn needs tap turning on and no bars or
    // overlay.
    if (s.onControl)
        return Action::PassOn;
    return s.turnsPages && !s.barsShown && !s.overlayShown ? a : Action::Swallow;
}

} // namespace

Action action(int key, Qt::KeyboardModifiers modifiers, const State &s) {
    if (isModifierKey(key))
        return Action::PassOn;
    if (s.firstReadShown)
        return Action::DismissFirstRead;
    // Shift may accompany Ctrl+A; Alt or Meta makes it an ordinary modified key. Selection also
    // needs the drawer closed.
    if (key == Qt::Key_A && (modifiers & Qt::ControlModifier) &&
        !(modifiers & (Qt::AltModifier | Qt::MetaModifier))) {
        if (s.onControl)
            return Action::PassOn;
        return s.turnsPages && !s.barsShown && !s.drawerOpen && !s.overlayShown ? Action::SelectPage
                                                                                : Action::Swallow;
    }
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return isScrollKey(key) ? controlsOnly(s) : Action::PassOn;
    const bool shift = modifiers & Qt::ShiftModifier;
    switch (key) {
    // Escape closes the topmost layer in order: overlay, then drawer, then bars; with none of them
    // open, it clears the selection.
    case Qt::Key_Escape:
        if (s.overlayShown)
            return Action::CloseOverlay;
        if (s.drawerOpen)
            return Action::CloseDrawer;
        if (s.barsShown)
            return Action::HideBars;
        return Action::ClearSelection;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (s.onControl)
            return Action::PassOn;
        return (s.turnsPages || s.barsShown) && !s.overlayShown ? Action::ToggleBars
                                                                : Action::Swallow;
    case Qt::Key_Menu:
        // With a selection, the menu key is passed on.
        if (s.selection)
            return Action::PassOn;
        return (s.turnsPages || s.barsShown) && !s.overlayShown ? Action::ToggleBars
                                                                : Action::Swallow;
    case Qt::Key_Space:
        return turn(s, shift ? Action::PrevPage : Action::NextPage);
    case Qt::Key_PageDown:
    case Qt::Key_Right:
        return turn(s, Action::NextPage);
    case Qt::Key_PageUp:
    case Qt::Key_Left:
        return turn(s, Action::PrevPage);
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
        return controlsOnly(s);
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        // Shift+Tab counts as Backtab. Focus moves only while bars or an overlay are shown.
        const bool back = key == Qt::Key_Backtab || shift;
        if (s.barsShown || s.overlayShown)
            return back ? Action::FocusPrev : Action::FocusNext;
        return Action::Swallow;
    }
    default:
        return Action::PassOn;
    }
}

} // namespace ZVRReadingKeys
