#pragma once

// The reading screen and the hub as a reading session and the book opener see them, without
// widgets: what they are asked is recorded, and every load of a page reports back as set up on
// the next turn of the event loop, as the page view does.

#include "Logic/Reading/ZVRBookOpener.h"
#include "Logic/Reading/ZVRBookOpenerDelegate.h"
#include "Logic/Reading/ZVRReadingSession.h"
#include "Logic/Reading/ZVRReadingSessionView.h"
#include "Platform/Screen.h"
#include "Platform/UserDefaults.h"
#include "Utils/ZVRDBAction.h"

#include "ScriptedLayout.h"
#include "support/TestEnvironment.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTest>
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
        // What the bookmark mark shows as the page comes on screen (before its load is set up).
        if (change != PageChange::Fields && session)
            marksShown << session->pageState().bookmarked;
        if (change == PageChange::Scroll)
            ++scrolls;
        if (change != PageChange::Load)
            return;
        ++loads;
        QTimer::singleShot(0, this, [this] {
            if (session && !closed) {
                session->refreshFinished();
                ++refreshes;
            }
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
    QList<bool> marksShown;
    int loads = 0, refreshes = 0, scrolls = 0, bars = 0, contentReloads = 0, panelCloses = 0,
        lastViews = 0;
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

// The suites of the session and its parts: the opener with a recording hub on a fresh data
// folder, books laid out by the scripted layout on a screen 480 points high, the first-read
// guide already seen. A suite calls setUpOpener() from init() and tearDownOpener() from cleanup().
class OpenerSuite : public QObject {
protected:
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    std::unique_ptr<RecordingHub> m_hub;
    std::unique_ptr<ZVRBookOpener> m_opener;

    void setUpOpener() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        ZVRDBAction::sharedDBAction().startMergeData();
        platform::Screen::setHeight(480);
        platform::UserDefaults::standard().setObject(QStringLiteral("firstRead"),
                                                     QStringLiteral("Yes"));
        ScriptedEngine::scaleWithFont = false;
        ScriptedEngine::failing.clear();
        ScriptedEngine::holding.clear();
        ZVRLayoutEngine::setFactory(
            [](const QSizeF &s) { return std::make_shared<ScriptedEngine>(s); });
        m_hub = std::make_unique<RecordingHub>();
        m_opener = std::make_unique<ZVRBookOpener>(m_hub.get());
    }
    void tearDownOpener() {
        m_opener.reset();
        m_hub.reset();
        ScriptedEngine::held.clear();
        ZVRLayoutEngine::setFactory({});
        platform::Screen::setHeight(568);
        m_env.reset();
    }

    ZVRReadingSession *open(qint64 id) {
        m_opener->startReadingBook(id);
        if (!QTest::qWaitFor([this] { return m_hub->current() != nullptr; }, 5000))
            return nullptr;
        return m_hub->current();
    }
    // Opens a book and waits until both editions are laid out.
    ZVRReadingSession *openWhole(qint64 id) {
        auto *s = open(id);
        if (s && !QTest::qWaitFor([s] { return s->editions()->allParsed(); }, 5000))
            return nullptr;
        return s;
    }
    RecordingScreen *screen(ZVRReadingSession *s) const { return m_hub->screenOf(s); }
};

} // namespace readingtest
