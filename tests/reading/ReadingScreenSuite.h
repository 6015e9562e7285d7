#pragma once

// The suites of the reading screen: the hub in a window on a fresh data folder, books laid out by
// the scripted layout on a screen 480 points high and shown in the scripted page area, the
// first-read guide already seen, movements instant. A suite calls setUpScreen() from init() and
// tearDownScreen() from cleanup().

#include "Logic/HomePage/ZVRWelcomeModel.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Screen.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/Window.h"
#include "Utils/ZVRDBAction.h"
#include "Views/Reading/ZVRReadingViewController.h"
#include "ZVRRootViewController.h"

#include "ScriptedReading.h"
#include "support/TestEnvironment.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace readingtest {

class ReadingScreenSuite : public QObject {
protected:
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    std::unique_ptr<platform::ui::Window> m_window;
    QPointer<platform::ui::NavigationController> m_nav;
    QPointer<ZVRRootViewController> m_hub;

    // `guideSeen`: the first-run guide counts as shown before the hub is made.
    void setUpScreen(bool guideSeen) {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        ZVRDBAction::sharedDBAction().startMergeData();
        platform::Screen::setHeight(480);
        platform::ui::Animation::setInstant(true);
        platform::ui::AlertCenter::shared().reset();
        platform::UserDefaults::standard().setObject(QStringLiteral("firstRead"),
                                                     QStringLiteral("Yes"));
        if (guideSeen)
            ZVRWelcomeModel::noteGuideShown();
        ZVRLayoutEngine::setFactory(
            [](const QSizeF &s) { return std::make_shared<ScriptedEngine>(s); });
        ZVRReadingPageArea::setFactory([](ZVRReadingViewController *screen) {
            return std::make_unique<ScriptedPageArea>(screen);
        });
        m_hub = new ZVRRootViewController();
        m_nav = new platform::ui::NavigationController(m_hub);
        m_window = std::make_unique<platform::ui::Window>();
        m_window->setRootViewController(m_nav);
        m_window->makeKeyAndVisible();
    }
    void tearDownScreen() {
        m_window.reset();
        delete m_nav;
        ZVRLayoutEngine::setFactory({});
        ZVRReadingPageArea::setFactory({});
        ScriptedEngine::holding.clear();
        ScriptedEngine::held.clear();
        platform::ui::AlertCenter::shared().reset();
        platform::Screen::setHeight(568);
        m_env.reset();
    }

    ZVRReadingViewController *reading() const {
        return m_nav ? qobject_cast<ZVRReadingViewController *>(m_nav->topViewController())
                     : nullptr;
    }
    // Opens a book as the shelf does.
    static void open(qint64 id) {
        platform::NotificationCenter::defaultCenter().post(
            QStringLiteral("StartReadingEvent"),
            QVariantMap{{QStringLiteral("bookID"), QString::number(id)}});
    }
};

} // namespace readingtest
