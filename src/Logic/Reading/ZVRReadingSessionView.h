#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class ZVRNote;

// What a reading session asks of the screen that shows it (ZVRReadingViewController). The
// session keeps every value the screen draws (ZVRReadingSession::pageState(), the bar state) and
// calls these to say which of them changed; the screen reads them back and redraws. Operations
// with a body are optional: a session without a screen (tests) or a screen without that part
// simply does nothing.
class ZVRReadingSessionView {
public:
    virtual ~ZVRReadingSessionView() = default;

    // How the page area follows pageState(): only its fields and labels, a scroll to the page
    // within the chapter already loaded, or a load of the page's chapter file. A load reports
    // back with ZVRReadingSession::refreshFinished().
    enum class PageChange { Fields, Scroll, Load };
    virtual void pageChanged(PageChange change) = 0;

    // The bars moved (menuHidden(), pushedToRight(), the segment picture, the trial bar); the
    // show and hide movements are animated.
    virtual void barsChanged(bool animated) = 0;
    // The bottom bar's fields changed (chapter on screen, edition, language, canClicked, the
    // bookmark mark); `reloadContents` when its contents table must be drawn again.
    virtual void bottomBarChanged(bool reloadContents) = 0;
    // The bottom bar closes its open panel (every tap that reaches the tap zones).
    virtual void closeBarPanels() {}
    // Everything back in place without animation: colours, frames, bars out of sight.
    virtual void refreshViews() {}

    // Runs a page-turn transition of `kind` (ZVRReadingMath::TurnKind) from the right
    // (direction 1) or the left (0); `change` shows the new page and must run exactly once.
    virtual void runTurnTransition(int kind, int direction, const std::function<void()> &change) {
        Q_UNUSED(kind);
        Q_UNUSED(direction);
        if (change)
            change();
    }

    // The message overlay (about a second).
    virtual void showMessage(const QString &text) = 0;
    // The wait overlay over everything ("请稍等") while an edition switch lays a chapter out.
    virtual void showWaiting(const QString &text) = 0;
    virtual void hideWaiting() = 0;
    // A question with a cancel button (index 0) and an OK button (index 1); `answer` gets the
    // index of the button pressed.
    virtual void ask(const QString &message, const QString &cancel, const QString &ok,
                     std::function<void(int)> answer) = 0;
    // Takes the screen off the navigation stack.
    virtual void close(bool animated) = 0;

    // ---- Screens the reader opens over itself (each part fills its own) ----
    // The dictionary screen for an English word.
    virtual void presentDictionary(const QString &word) { Q_UNUSED(word); }
    // The sharing screen with the passage to post (already cut to its length).
    virtual void presentShare(const QString &excerpt) { Q_UNUSED(excerpt); }
    // The in-book search screen, with the text to look for (may be empty).
    virtual void presentSearch(const QString &text) { Q_UNUSED(text); }
    // The note editor for a new note (isCreate) or a stored one.
    virtual void presentNoteEditor(const std::shared_ptr<ZVRNote> &note, bool isCreate) {
        Q_UNUSED(note);
        Q_UNUSED(isCreate);
    }
    // The program quits: a note editor over the screen stores the text typed in it, as "完成"
    // would (nothing for an empty one), and a note popup the texts changed in it, as "保存"
    // would.
    virtual void keepTypedNote() {}
    // The popup of a tapped note underline: `offset` is the top of the underline in the screen's
    // view, `position` its left offset in the page.
    virtual void presentNotePopup(const std::shared_ptr<ZVRNote> &note, double offset,
                                  int position) {
        Q_UNUSED(note);
        Q_UNUSED(offset);
        Q_UNUSED(position);
    }
    // The end-of-book overlay.
    virtual void presentLastView() {}
};
