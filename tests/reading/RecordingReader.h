#pragma once

// The reading screen and the hub as a reading session and the book opener see them, without
// widgets: what they are asked is recorded, and every load of a page reports back as set up on
// the next turn of the event loop, as the page view does.

#include "Logic/Reading/ZVRBookOpener.h"
#include "Logic/Reading/ZVRBookOpenerDelegate.h"
#include "Logic/Reading/ZVRReadingSession.h"
#include "Logic/Reading/ZVRReadingSessionView.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace readingtest {

using PageChange = ZVRReadingSessionView::PageChange;

// The reading screen as the session sees it: it records what it is asked and reports every load
// of a page as set up on the next turn of the event loop, as the page view does.
class RecordingScreen : public QObject, public ZVRReadingSessionView {
public:
    explicit RecordingScreen(ZVRReadingSession *session) : session(session) {
        session->setView(this, this);
    }
    void pageChanged(PageChange change) override {
        changes << change;
        if (change == PageChange::Scroll)
            ++scrolls;
        if (change != PageChange::Load)
            return;
        ++loads;
        QTimer::singleShot(0, this, [this] {
            if (session && !closed)
                session->refreshFinished();
        });
    }
    void barsChanged(bool) override { ++bars; }
    void bottomBarChanged(bool reload) override { contentReloads += reload ? 1 : 0; }
    void closeBarPanels() override { ++panelCloses; }
    void runTurnTransition(int, int direction, const std::function<void()> &change) override {
        directions << direction;
        change();
    }
    void showMessage(const QString &text) override { messages << text; }
    void showWaiting(const QString &text) override {
        waiting = true;
        waitText = text;
    }
    void hideWaiting() override { waiting = false; }
    void ask(const QString &message, const QString &cancel, const QString &ok,
             std::function<void(int)> a) override {
        question = message;
        buttons = {cancel, ok};
        answer = std::move(a);
    }
    void close(bool) override {
        closed = true;
        if (onClose)
            onClose();
    }
    void presentDictionary(const QString &word) override { dictionary = word; }
    void presentShare(const QString &excerpt) override { shared = excerpt; }
    void presentSearch(const QString &text) override { searched << text; }
    void presentLastView() override { ++lastViews; }

    QPointer<ZVRReadingSession> session;
    QList<PageChange> changes;
    QList<int> directions;
    int loads = 0, scrolls = 0, bars = 0, contentReloads = 0, panelCloses = 0, lastViews = 0;
    QStringList messages, searched;
    bool waiting = false;
    QString waitText, question, dictionary, shared;
    QStringList buttons;
    std::function<void(int)> answer;
    bool closed = false;
    std::function<void()> onClose;
};

// The hub as the opener sees it: overlays and questions are recorded, and each session gets a
// recording screen that holds it until the screen closes (then it goes, as a popped screen does).
class RecordingHub : public ZVRBookOpenerDelegate {
public:
    void showWaiting() override { waiting = true; }
    void showMessage(const QString &m) override {
        waiting = false;
        messages << m;
    }
    void hideWaiting() override { waiting = false; }
    void askServerPosition(const QString &m) override { questions << m; }
    void showReading(const std::shared_ptr<ZVRReadingSession> &s) override {
        auto screen = std::make_shared<RecordingScreen>(s.get());
        std::weak_ptr<ZVRReadingSession> weak = s;
        screen->onClose = [this, weak] {
            // The screen goes with the next turn of the event loop, and its session with it.
            QTimer::singleShot(0, [this, weak] {
                if (const auto gone = weak.lock())
                    live.removeAll(gone);
            });
        };
        screens << screen;
        live << s;
        shown << s;
        s->start();
    }
    int openScreens() const {
        int n = 0;
        for (const auto &s : screens)
            n += s->closed ? 0 : 1;
        return n;
    }
    ZVRReadingSession *current() const {
        for (int i = int(screens.size()) - 1; i >= 0; --i)
            if (!screens[i]->closed && screens[i]->session)
                return screens[i]->session;
        return nullptr;
    }
    RecordingScreen *screenOf(const ZVRReadingSession *s) const {
        for (const auto &screen : screens)
            if (screen->session == s)
                return screen.get();
        return nullptr;
    }

    bool waiting = false;
    QStringList messages, questions;
    QList<std::shared_ptr<RecordingScreen>> screens;
    QList<std::shared_ptr<ZVRReadingSession>> live;
    QList<std::weak_ptr<ZVRReadingSession>> shown;
};

} // namespace readingtest
