#pragma once

#include "Platform/ui/LayerGuard.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

namespace platform {

class Timer;

// The page-to-program side of the touch bridge. A small script in the page's application world
// relays pointer events over QWebChannel to `pointer()`; this object turns them into the reader's
// private URL texts:
//   "touchstart://touchstart?"                            every press
//   "selectspan://selectSpan?id=…&x=…&y=…"                a press held `longPressMs` on a note
//                                                        underline (a SPAN of class "ZVRNote")
//   "tapspan://selectSpan?id=…&x=…&y=…&height=…"          a shorter press on one
//   "tapother://tapother"                                 a shorter press elsewhere
// x, y and height are the span's offsetLeft, offsetTop and offsetHeight. A press that moves, is
// cancelled or is held for the long-press time is no tap. With a mouse a tap is told only once
// the double-click time has passed without a second press: a double click selects a word and is
// no tap. A press that ends with a new selection (a drag across text, a double click) is
// reported by `selectionFinished`, a drag that started off the text by `swiped`.
//
// Both times run on the user interface's clock (platform::Clock), so tests drive them; the
// page's own timers do not run while the book's scripts are off.
class TouchBridge : public QObject {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 600;

    explicit TouchBridge(QObject *parent = nullptr);
    ~TouchBridge() override;

    void setLongPressInterval(int ms);
    int longPressInterval() const;
    // How long a tap waits for a second press (0: taps are told at once).
    void setTapDelay(int ms) { m_tapDelay = ms; }
    int tapDelay() const { return m_tapDelay; }
    // A tap waits for the double-click time to pass.
    bool tapPending() const { return !m_pendingTap.isEmpty(); }
    // Forget a press in progress (a new page was loaded); a waiting tap beside the notes is
    // still told. A press the page had not finished telling about when its page went is the
    // program's from then on (`programTellsPress`): what the page still says of it is dropped,
    // and a tap released before is told by `tapCutOff`.
    void reset();

    // Called from the page: kind is "down", "move", "up" or "cancel"; for "down", `info` holds
    // {"span": bool, "id": text, "x", "y", "height": numbers, "onText": bool, "cx", "cy": the
    // press in view coordinates}; for "up" {"selection": bool
    // (the press made a selection), "onText": bool (it started on text), "dx", "dy": the move
    // since the press in points}.
    Q_INVOKABLE void pointer(const QString &kind, const QVariantMap &info);
    // The button as the view's input widget saw it, before the page heard of it. The page's
    // report of a press can come late on a busy machine: a press whose button is already up
    // when the long-press time runs out was a tap, told when the page reports its end.
    // A press made while the page cannot tell about it (`pageHears` false: the page is still
    // loading or being set up, or may not have painted) is the program's: whatever the page
    // reports of it is dropped.
    void buttonPressed(bool pageHears = true);
    void buttonReleased() { m_buttonUp = true; }
    // The program saw the press end as a tap (the page is to tell where it landed).
    void tapReleased() { m_tapReleased = true; }
    // The press being made or last made is the program's to tell, not the page's.
    bool programTellsPress() const { return m_owner == Owner::Program; }

Q_SIGNALS:
    // The URL text, exactly as above (QUrl would lower-case "selectSpan").
    void message(const QString &urlText);
    // A long press fired: the view clears the page's text selection.
    void longPressed();
    // A long press on text that is no note, at `at` (view coordinates): the word there is
    // selected.
    void longPressedOnText(const QPointF &at);
    // A press ended with text selected.
    void selectionFinished();
    // A press moved by (dx, dy) points and selected nothing.
    void swiped(qreal dx, qreal dy);
    // A tap the program saw released (tapReleased) was cut off by a new page before the page
    // told about it: the program tells it as a tap beside the notes.
    void tapCutOff();

private:
    void fireLongPress();
    void fireTap();

    // Who tells the press being made: the page (pointer()), or the program, when the page could
    // not hear it or was replaced before it told its end.
    enum class Owner { None, Page, Program };
    Owner m_owner = Owner::None;
    bool m_pageDown = false;     // the page told the press's start and not yet its end
    bool m_dropNextDown = false; // the page's next press is the program's: dropped
    bool m_dropping = false;     // the page's reports of its current press are dropped
    bool m_tapReleased = false;
    platform::Timer *m_longPress = nullptr;
    platform::Timer *m_tapTimer = nullptr;
    int m_tapDelay = 0;
    bool m_tap = false;
    bool m_hasSpan = false;
    QVariantMap m_span;
    bool m_downOnText = false;
    bool m_buttonUp = false;
    QPointF m_downAt;
    QString m_pendingTap;
};

} // namespace platform
