// Opening a book through the hub, the reading screen and the edition switch, against a
// scripted layout whose every offset is an exact number (page height H = 380).

#include "Models/Layout/ZVRChapter.h"
#include "Models/Requests/ZVRBookState.h"
#include "Models/ZVRAccount.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRBookMark.h"
#include "Models/ZVRCurrentBookState.h"
#include "Models/ZVRPage.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Screen.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/Window.h"
#include "Services/ZVRReadingStateUpload.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRData.h"
#include "Utils/ZVRFileManager.h"
#include "Views/Reading/ZVRBottomViewController.h"
#include "Views/Reading/ZVRReadingViewController.h"
#include "ZVRRootViewController.h"

#include "Utils/ZVRCommon.h"
#include "Utils/ZVRURLUtil.h"

#include "ScriptedReading.h"
#include "support/EpubBuilder.h"
#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"
#include "support/ZipBuilder.h"

#include "Platform/ui/ReferenceLibraryViewController.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using namespace readingtest;
using platform::ui::AlertCenter;

namespace {

QString para(int id, int height, const QString &text = QString()) {
    return QStringLiteral("<p id=\"%1\" data-h=\"%2\">%3</p>")
        .arg(id)
        .arg(height)
        .arg(text.isEmpty() ? QStringLiteral("text %1").arg(id) : text);
}

QString body(const QList<QPair<int, int>> &paras) {
    QString s;
    for (const auto &p : paras)
        s += para(p.first, p.second);
    return s;
}

// Chapter 1001: zh paragraphs of 200 points (pages 0..3); en paragraph 1 is 390 points, so
// paragraph 2 starts 10 points below the top of page 1. Chapter 1002: plain.
zvrtest::EpubBuilder switchBook(int enFirstHeight = 390) {
    zvrtest::EpubBuilder b;
    b.addChapter(1001, body({{1, 200}, {2, 200}, {3, 200}, {4, 200}, {5, 200}, {6, 200}}),
                 body({{1, enFirstHeight}, {2, 100}, {3, 300}, {4, 300}, {5, 300}, {6, 300}}));
    b.addChapter(1002, body({{1, 300}, {2, 300}}), body({{1, 300}, {2, 300}}));
    return b;
}

void storeBook(qint64 id, const zvrtest::EpubBuilder &b, int type = 1) {
    ZVRBook book;
    book.bookId = id;
    book.bookServerId = 700 + id;
    book.bookType = type;
    book.bookChineseTitle = QStringLiteral("书");
    book.bookEnglishTitle = QStringLiteral("Alice\\u0027s Book");
    QVERIFY(ZVRDBAction::sharedDBAction().saveBook(book));
    const QString folder = ZVRFileManager::getBookSavePath(id);
    QVERIFY(b.writeBook(folder + QStringLiteral("/%1.zip").arg(id), QString::number(id)));
}

void storePosition(qint64 id, int lang, int chapterNo, int paragraphNo, int pageNumber,
                   const QString &time = QStringLiteral("2026-03-01 10:00:00")) {
    ZVRCurrentBookState s;
    s.bookId = id;
    s.serverBookId = 700 + id;
    s.accountId = QStringLiteral("0");
    s.languageType = lang;
    s.chapterNo = chapterNo;
    s.paragraphNo = paragraphNo;
    s.pageNumber = pageNumber;
    s.lastReadTime = time;
    s.lastOprationTime = time;
    QVERIFY(ZVRDBAction::sharedDBAction().saveCurrentState(s));
    QVERIFY(ZVRDBAction::sharedDBAction().saveCurrentState(s));
}

void storeServerPosition(qint64 id, int chapterNo, int paragraphNo, const QString &timestamp) {
    // Server positions are kept for the account of the user default "accountID".
    platform::UserDefaults::standard().setObject(QStringLiteral("accountID"), QStringLiteral("0"));
    ZVRBookState st;
    st.book = ZVRBook::init();
    st.book->bookServerId = 700 + id;
    st.chapterNo = chapterNo;
    st.paragraphNo = paragraphNo;
    st.readSchedule = 0.5f;
    st.timestamp = timestamp;
    QVERIFY(ZVRDBAction::sharedDBAction().saveServerBookState(st));
}

} // namespace

class TestReading : public QObject {
    Q_OBJECT
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    std::unique_ptr<platform::ui::Window> m_window;
    QPointer<platform::ui::NavigationController> m_nav;
    QPointer<ZVRRootViewController> m_hub;
    int m_base = 1;

    ZVRReadingViewController *reading() const {
        return m_nav ? qobject_cast<ZVRReadingViewController *>(m_nav->topViewController())
                     : nullptr;
    }
    void open(qint64 id) {
        platform::NotificationCenter::defaultCenter().post(
            QStringLiteral("StartReadingEvent"),
            QVariantMap{{QStringLiteral("bookID"), QString::number(id)}});
    }
    // Waits for a reading screen whose editions are both laid out.
    void waitUntilSwitchable() {
        QTRY_VERIFY(reading());
        QTRY_VERIFY(reading()->allParsed());
    }

private slots:
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        ZVRDBAction::sharedDBAction().startMergeData();
        platform::Screen::setHeight(480);
        platform::ui::Animation::setInstant(true);
        AlertCenter::shared().reset();
        platform::UserDefaults::standard().setObject(QStringLiteral("firstRead"),
                                                     QStringLiteral("Yes"));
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
        // The screens the hub puts under any book it opens.
        m_base = int(m_nav->viewControllers().size());
    }
    void cleanup() {
        m_window.reset();
        delete m_nav;
        ZVRLayoutEngine::setFactory({});
        ZVRReadingPageArea::setFactory({});
        AlertCenter::shared().reset();
        platform::Screen::setHeight(568);
        m_env.reset();
    }

    // ---- Opening ----

    void openingFromStoredPosition_data() {
        QTest::addColumn<int>("language"); // 0: no stored position
        QTest::addColumn<int>("pageNumber");
        QTest::addColumn<int>("expectedLang");
        QTest::addColumn<int>("expectedIndex");
        QTest::newRow("Chinese, page 2") << 1 << 2 << 1 << 2;
        QTest::newRow("English, page 1") << 2 << 1 << 2 << 1;
        QTest::newRow("no position: Chinese, first page") << 0 << 0 << 1 << 0;
        QTest::newRow("page -1: the paragraph's page") << 1 << -1 << 1 << 1;
        QTest::newRow("page past the chapter: the paragraph's page") << 1 << 9 << 1 << 1;
        QTest::newRow("English page past the chapter") << 2 << 40 << 2 << 1;
    }
    void openingFromStoredPosition() {
        QFETCH(int, language);
        QFETCH(int, pageNumber);
        QFETCH(int, expectedLang);
        QFETCH(int, expectedIndex);
        storeBook(5, switchBook());
        if (language)
            storePosition(5, language, 1001, 3, pageNumber); // zh paragraph 3 starts on page 1
        open(5);
        QTRY_VERIFY(reading());
        auto *r = reading();
        QCOMPARE(r->currentLang, expectedLang);
        QCOMPARE(r->currentIndex, expectedIndex);
        QCOMPARE(r->currentBookEdition->languageType, expectedLang);
        QCOMPARE(r->canChange, true);
        QCOMPARE(r->readingBook->bookEnglishTitle, QStringLiteral("Alice's Book"));
        QCOMPARE(ScriptedPageArea::last()->page(),
                 r->currentBookEdition->pageArray.at(expectedIndex));
        QVERIFY(m_hub->isReading());
        QCOMPARE(m_nav->viewControllers().size(), m_base + 1);
    }

    void englishOnlyBookOpensInEnglish() {
        zvrtest::EpubBuilder b;
        b.addChapter(1001, body({{1, 200}}), body({{1, 200}, {2, 200}}));
        b.zh.chapters.clear();
        // An archive holding only the English edition.
        const QString folder = ZVRFileManager::getBookSavePath(6);
        ZVRBook book;
        book.bookId = 6;
        book.bookServerId = 706;
        book.bookType = 1;
        QVERIFY(ZVRDBAction::sharedDBAction().saveBook(book));
        zvrtest::ZipBuilder zip;
        zip.addFile(QStringLiteral("6en.epub"), b.en.toEpub());
        QVERIFY(zip.writeTo(folder + QStringLiteral("/6.zip")));
        storePosition(6, 1, 1001, 1, 0);
        open(6);
        QTRY_VERIFY(reading());
        QCOMPARE(reading()->currentLang, 2);
        QCOMPARE(reading()->canChange, false);
        QCOMPARE(m_hub->editionNumber(), 1);
    }

    void serverPosition_data() {
        QTest::addColumn<QString>("serverTime");
        QTest::addColumn<bool>("asked");
        QTest::newRow("newer") << "2026/03/01 10:00:01" << true;
        QTest::newRow("equal") << "2026/03/01 10:00:00" << false;
        QTest::newRow("older") << "2026/02/28 10:00:00" << false;
        QTest::newRow("never read (0)") << "0" << false;
    }
    void serverPosition() {
        QFETCH(QString, serverTime);
        QFETCH(bool, asked);
        storeBook(5, switchBook());
        storePosition(5, 1, 1001, 1, 0);
        storeServerPosition(5, 1001, 5, serverTime);
        open(5);
        if (!asked) {
            QTRY_VERIFY(reading());
            QCOMPARE(AlertCenter::shared().count(), 0);
            QCOMPARE(reading()->currentIndex, 0);
            return;
        }
        QTRY_COMPARE(AlertCenter::shared().count(), 1);
        auto *alert = AlertCenter::shared().topAlert();
        QCOMPARE(alert->tag(), 2);
        QCOMPARE(alert->message(),
                 QStringLiteral("是否同步最新进度?\n更新时间:%1").arg(serverTime));
        QCOMPARE(alert->buttonTitles(),
                 QStringList({QStringLiteral("取消"), QStringLiteral("确定")}));
        QVERIFY(AlertCenter::shared().answer(QStringLiteral("确定")));
        QTRY_VERIFY(reading());
        // Paragraph 5 of the Chinese chapter starts at 800: page 2 (the stored page is unknown).
        QCOMPARE(reading()->currentIndex, 2);
    }

    void serverPositionDeclinedKeepsLocal() {
        storeBook(5, switchBook());
        storePosition(5, 1, 1001, 1, 1);
        storeServerPosition(5, 1001, 5, QStringLiteral("2027/01/01 00:00:00"));
        open(5);
        QTRY_COMPARE(AlertCenter::shared().count(), 1);
        QVERIFY(AlertCenter::shared().answer(QStringLiteral("取消")));
        QTRY_VERIFY(reading());
        QCOMPARE(reading()->currentIndex, 1);
    }

    void secondRequestIgnoredUntilExit() {
        storeBook(5, switchBook());
        open(5);
        open(5);
        QTRY_VERIFY(reading());
        QCOMPARE(m_nav->viewControllers().size(), m_base + 1);
        open(5);
        QTest::qWait(20);
        QCOMPARE(m_nav->viewControllers().size(), m_base + 1);
        reading()->backAction();
        QTRY_COMPARE(m_nav->viewControllers().size(), m_base);
        QVERIFY(!m_hub->isReading());
        open(5);
        QTRY_VERIFY(reading());
    }

    void failuresAreTold() {
        open(42); // no such book
        QTRY_COMPARE(m_hub->messages(), QStringList({QStringLiteral("书本解压错误")}));
        QVERIFY(!m_hub->isReading());

        // An edition that is no EPUB (no container).
        ZVRBook book;
        book.bookId = 8;
        book.bookServerId = 708;
        QVERIFY(ZVRDBAction::sharedDBAction().saveBook(book));
        zvrtest::ZipBuilder zip;
        zip.addFile(QStringLiteral("8zh.epub"), QByteArray("not a zip"));
        QVERIFY(zip.writeTo(ZVRFileManager::getBookSavePath(8) + QStringLiteral("/8.zip")));
        open(8);
        QTRY_COMPARE(m_hub->messages().size(), 2);
        QCOMPARE(m_hub->messages().last(), QStringLiteral("本书文件无效"));
        QVERIFY(!m_hub->isReading());
    }

    void fontChangeReopensAtSavedParagraph() {
        storeBook(5, switchBook());
        open(5);
        QTRY_VERIFY(reading());
        QPointer<ZVRReadingViewController> first = reading();
        first->gotoNextPage();
        first->gotoNextPage();
        QCOMPARE(first->currentIndex, 2);
        platform::NotificationCenter::defaultCenter().post(
            QStringLiteral("FONTSIZECHANGED"), QVariant(), {{QStringLiteral("fontSize"), 20}});
        QCOMPARE(ZVRDBAction::sharedDBAction().queryAccountByAccountID("0")->fontSize, 20);
        const auto saved = ZVRDBAction::sharedDBAction().queryBookState(5, "0");
        QVERIFY(saved);
        QCOMPARE(saved->paragraphNo, 4); // paragraph 4 ends first on page 2 (760..1140)
        QTRY_VERIFY(reading() && reading() != first);
        QTRY_VERIFY(!first);
        QCOMPARE(m_nav->viewControllers().size(), m_base + 1);
        QCOMPARE(reading()->currentIndex, 2);
        QCOMPARE(reading()->readingBook->bookAccount->fontSize, 20);
    }

    void leavingPostsInOrderAndSaves() {
        storeBook(5, switchBook());
        open(5);
        QTRY_VERIFY(reading());
        auto *r = reading();
        r->gotoNextPage();
        QStringList posted;
        QObject observer;
        for (const char *name : {"RefreshBook", "ExitReadingEvent", "STOPPAGING"})
            platform::NotificationCenter::defaultCenter().addObserver(
                &observer, QString::fromLatin1(name),
                [&posted](const platform::Notification &n) { posted << n.name; });
        const QString unpacked = ZVRFileManager::getBookSavePath(5) + QStringLiteral("/5");
        QVERIFY(QFileInfo::exists(unpacked));
        r->backAction();
        QCOMPARE(posted, QStringList({"RefreshBook", "ExitReadingEvent", "STOPPAGING"}));
        QVERIFY(!QFileInfo::exists(unpacked));
        const auto s = ZVRDBAction::sharedDBAction().queryBookState(5, "0");
        QVERIFY(s);
        QCOMPARE(s->languageType, 1);
        QCOMPARE(s->chapterNo, 1001);
        QCOMPARE(s->pageNumber, 1);
        QCOMPARE(s->paragraphNo, 2); // paragraph 2 (200..400) ends first on page 1
        QCOMPARE(s->lineNo, 8);      // (380 - 200) / 25 = 7 lines above the page top
        QVERIFY(qAbs(s->paragraphSchedule - 0.9f) < 1e-6);
        QTRY_COMPARE(m_nav->viewControllers().size(), m_base);
    }

    // Leaving saves the position and, for a signed-in account only, uploads the account's
    // reading states to the web service.
    void leavingUploadsThePositionWhenSignedIn_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed in") << true;
        QTest::newRow("nobody signed in") << false;
    }
    void leavingUploadsThePositionWhenSignedIn() {
        QFETCH(bool, signedIn);
        const QString upload = QStringLiteral("/Congradient.svc/UplodadUserInfo");
        zvrtest::LoopbackServer server;
        QVERIFY(server.start());
        ZVRURLUtil::setHostOverride(server.baseUrl());
        QString account = QStringLiteral("0");
        if (signedIn) {
            account = server.addAccount("reader@zevrin.test", "secret", "读者");
            platform::UserDefaults::standard().setObject("accountID", account);
            platform::UserDefaults::standard().setObject("sessionID",
                                                         server.createSession(account));
        }
        storeBook(5, switchBook());
        open(5);
        QTRY_VERIFY(reading());
        reading()->gotoNextPage();
        reading()->backAction();
        const auto saved = ZVRDBAction::sharedDBAction().queryBookState(5, account);
        QVERIFY(saved);
        QCOMPARE(saved->paragraphNo, 2);
        if (signedIn) {
            QVERIFY(server.waitForRequests(upload, 1));
            const QJsonObject body = server.lastRequest(upload).json();
            QCOMPARE(body.value("accountId").toString(), account);
            const QJsonArray list = body.value("bookList").toArray();
            QCOMPARE(list.size(), 1);
            const QJsonObject entry = list.at(0).toObject();
            QCOMPARE(entry.value("bookId").toInt(), 705);
            QCOMPARE(entry.value("chapterNo").toInt(), 1001);
            QCOMPARE(entry.value("paragraphNo").toInt(), 2);
        } else {
            QVERIFY(!server.waitForRequests(upload, 1, 500));
        }
        QTRY_VERIFY(!reading());
        QTRY_COMPARE_WITH_TIMEOUT(ZVRReadingStateUpload::shared().pendingUploads(), 0, 5000);
        ZVRURLUtil::setHostOverride(QString());
    }

    void pageTurningAndTaps() {
        storeBook(5, switchBook());
        open(5);
        QTRY_VERIFY(reading());
        auto *r = reading();
        auto *area = ScriptedPageArea::last();
        r->gotoPrevPage();
        QCOMPARE(r->messages().last(), QStringLiteral("您已翻到第一页"));
        QCOMPARE(r->transitionCount(), 0);
        r->triggerMenu(QPointF(220, 300));
        QCOMPARE(r->currentIndex, 1);
        QCOMPARE(area->scrolls, 1); // same chapter: scrolled, not reloaded
        r->triggerMenu(QPointF(100, 300));
        QCOMPARE(r->currentIndex, 0);
        r->triggerMenu(QPointF(100.5, 300));
        QVERIFY(!r->menuHidden());
        QVERIFY(!r->recognizersActive());
        r->triggerMenu(QPointF(219.5, 300));
        QVERIFY(r->menuHidden());
        // Drags and keys.
        QWidget *v = r->view();
        QTest::mousePress(v, Qt::LeftButton, {}, QPoint(250, 300));
        QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(150, 305));
        QCOMPARE(r->currentIndex, 1);
        QTest::keyClick(v, Qt::Key_Left);
        QCOMPARE(r->currentIndex, 0);
        // Through the chapter end: the next chapter is loaded.
        QTRY_COMPARE(r->currentBookEdition->pageArray.size(), 6);
        const int loads = area->loads;
        for (int i = 0; i < 4; ++i)
            r->gotoNextPage();
        QCOMPARE(r->currentIndex, 4);
        QCOMPARE(area->page()->chapterId, 1);
        QCOMPARE(area->loads, loads + 1);
        QVERIFY(r->transitionCount() >= 6);
    }

    void firstReadGuideBlocksTurning() {
        platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("firstRead"));
        storeBook(5, switchBook());
        open(5);
        QTRY_VERIFY(reading());
        auto *r = reading();
        QVERIFY(r->btnRead());
        r->gotoNextPage();
        QCOMPARE(r->currentIndex, 0);
        r->removeRead();
        QCOMPARE(platform::UserDefaults::standard().stringForKey("firstRead"),
                 QStringLiteral("Yes"));
        r->gotoNextPage();
        QCOMPARE(r->currentIndex, 1);
    }

    void lookUpOpensTheDictionaryScreen() {
        storeBook(5, switchBook());
        open(5);
        QTRY_VERIFY(reading());
        auto *r = reading();
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("findExplanation"),
                                                           QStringLiteral("apple"));
        auto *screen = qobject_cast<platform::ui::ReferenceLibraryViewController *>(
            r->presentedViewController());
        QVERIFY(screen);
        QCOMPARE(screen->term(), QStringLiteral("apple"));
        screen->dismissViewController(false);
        QCOMPARE(r->presentedViewController(), nullptr);
    }

    void trialBar() {
        storeBook(5, switchBook(), 2);
        open(5);
        QTRY_VERIFY(reading());
        auto *r = reading();
        QVERIFY(!platform::ui::isHidden(r->trialView()));
        qint64 asked = -1;
        QObject observer;
        platform::NotificationCenter::defaultCenter().addObserver(
            &observer, QStringLiteral("buyOrDownloadOfficialBook"),
            [&asked](const platform::Notification &n) { asked = n.object.toLongLong(); });
        r->buyOrDownload();
        QCOMPARE(AlertCenter::shared().topAlert()->message(), QStringLiteral("确认下载全书吗？"));
        QVERIFY(AlertCenter::shared().answer(QStringLiteral("确认")));
        QCOMPARE(asked, 5);
        QTRY_COMPARE(m_nav->viewControllers().size(), m_base);
    }

    // ---- Bookmarks ----

    // The bookmark button stores the page's bookmark only where the chapter's paragraphs are
    // known; elsewhere a bookmark could never be found again, so nothing is stored and the bar's
    // mark goes off again.
    void bookmarkButtonNeedsTheChaptersParagraphs_data() {
        QTest::addColumn<int>("chapter");
        QTest::addColumn<int>("stored");
        QTest::newRow("start chapter, paragraphs measured") << 0 << 1;
        QTest::newRow("later chapter, no paragraphs") << 1 << 0;
    }
    void bookmarkButtonNeedsTheChaptersParagraphs() {
        QFETCH(int, chapter);
        QFETCH(int, stored);
        storeBook(5, switchBook());
        open(5);
        QTRY_VERIFY(reading());
        auto *r = reading();
        QTRY_VERIFY(r->currentBookEdition->allFilesParsed);
        r->jumpToContent(chapter);
        QTRY_COMPARE(ScriptedPageArea::last()->page()->chapterId, chapter);
        r->triggerMenu(QPointF(160, 300)); // a tap in the middle shows the bars
        QVERIFY(!r->menuHidden());
        auto *bar = r->bottomViewController();
        QVERIFY(bar->canClicked);
        QTest::mouseClick(bar->view()->findChild<platform::ui::Button *>("menuButton4"),
                          Qt::LeftButton);
        QCOMPARE(ZVRDBAction::sharedDBAction().queryBookmark(5, "0", 1).size(), stored);
        QCOMPARE(bar->isShowBookMark, stored == 1);
        QCOMPARE(platform::ui::isHidden(bar->bookMarkImageView), stored == 0);
    }

    // A paragraph longer than a page holds one bookmark per page; removing the bookmark of one
    // page leaves the other page's bookmark (and its mark) in place.
    void removingABookmarkKeepsThoseOfOtherPagesOfItsParagraph() {
        zvrtest::EpubBuilder b;
        b.addChapter(1001, body({{1, 1200}, {2, 200}}), body({{1, 1200}, {2, 200}}));
        storeBook(5, b);
        open(5);
        QTRY_VERIFY(reading());
        auto *r = reading();
        QTRY_VERIFY(r->currentBookEdition->allFilesParsed);
        auto &db = ZVRDBAction::sharedDBAction();
        r->updateBookMarkState(true); // page 0
        r->gotoNextPage();
        QCOMPARE(r->currentIndex, 1);
        r->updateBookMarkState(true); // page 1, the same paragraph at the top
        QCOMPARE(db.queryBookmark(5, "0", 1).size(), 2);
        r->updateBookMarkState(false);
        const auto left = db.queryBookmark(5, "0", 1);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first()->paragraphId, 1);
        r->gotoPrevPage();
        QCOMPARE(r->currentIndex, 0);
        QVERIFY(r->bottomViewController()->isShowBookMark);
    }

    // ---- Edition switching ----

    void switchFromFirstParagraph() {
        storeBook(5, switchBook());
        open(5);
        waitUntilSwitchable();
        auto *r = reading();
        r->segmentAction(2);
        QCOMPARE(r->currentLang, 2);
        QCOMPARE(r->currentIndex, 0);
        QCOMPARE(r->changeEditionTimes, 0);
        QCOMPARE(ScriptedPageArea::last()->changeChapterIndex, -1);
        QCOMPARE(r->currentBookEdition, r->readingBook->englishBookEdition);
    }

    void switchLandsDirectlyAtPageTop() {
        storeBook(5, switchBook(380)); // en paragraph 2 starts exactly at the top of page 1
        open(5);
        waitUntilSwitchable();
        auto *r = reading();
        r->gotoNextPage();
        const int layouts = ScriptedEngine::layouts;
        r->segmentAction(2);
        QCOMPARE(r->currentIndex, 1);
        QCOMPARE(r->changeEditionTimes, 0);
        QCOMPARE(r->changeChapterOffset(), 0.0f);
        QCOMPARE(ScriptedEngine::layouts, layouts); // nothing laid out again
    }

    void switchWithSpacerAndBack() {
        storeBook(5, switchBook(390));
        open(5);
        waitUntilSwitchable();
        auto *r = reading();
        auto *area = ScriptedPageArea::last();
        r->gotoNextPage(); // zh page 1: paragraph 2 ends first there
        r->segmentAction(2);
        // Paragraph 2 starts at 390, 10 points below the top of page 1: a 370-point spacer.
        QCOMPARE(r->changeChapterOffset(), 370.0f);
        QCOMPARE(r->jumpToPageID(), 2);
        QTRY_COMPARE(r->changeEditionTimes, 1);
        QCOMPARE(r->currentIndex, 2);
        QCOMPARE(area->changeChapterIndex, 0);
        QCOMPARE(area->changeChapterOffset, 370.0f);
        QCOMPARE(area->pageLabelText(), QStringLiteral("3"));
        QVERIFY(r->readingChangeBook);
        QCOMPARE(r->currentBookEdition, r->readingChangeBook->englishBookEdition);
        const auto relaid = r->currentBookEdition->chapters.at(0);
        QCOMPARE(relaid->paragraphArray().at(1)->paragraphId, 2);
        QCOMPARE(relaid->paragraphArray().at(1)->paragraphStartOffset, 760.0); // top of page 2
        QCOMPARE(area->page()->pageOffsetH, 760.0f);
        // The book's own English chapter is untouched.
        QCOMPARE(r->readingBook->englishBookEdition->chapters.at(0)
                     ->paragraphArray()
                     .at(1)
                     ->paragraphStartOffset,
                 390.0);

        // Back to Chinese: the old edition is now the copy's. Paragraph 2 (760..860) ends first
        // on page 2; in Chinese it starts at 200 on page 0: a 180-point spacer, landing on page 1.
        r->segmentAction(1);
        QCOMPARE(r->changeChapterOffset(), 180.0f);
        QTRY_COMPARE(r->changeEditionTimes, 2);
        QCOMPARE(r->currentLang, 1);
        QCOMPARE(r->currentIndex, 1);
        QCOMPARE(r->currentBookEdition, r->readingChangeBook->chineseBookEdition);

        // From the first page of the re-laid-out chapter (paragraph 1 only): a direct landing
        // that resets the counter.
        r->gotoPrevPage();
        QCOMPARE(r->currentIndex, 0);
        r->segmentAction(2);
        QCOMPARE(r->changeEditionTimes, 0);
        QCOMPARE(r->currentIndex, 0);
        QCOMPARE(area->changeChapterIndex, -1);
    }

    void switchBeforeLayoutDoesNothing() {
        storeBook(5, switchBook());
        open(5);
        QTRY_VERIFY(reading());
        auto *r = reading();
        if (!r->allParsed()) {
            r->changeLanguageEdition(2);
            QCOMPARE(r->currentLang, 1);
        }
    }

    void oneChapterBookBecomesSwitchable() {
        zvrtest::EpubBuilder b;
        b.addChapter(1001, body({{1, 200}, {2, 200}}), body({{1, 200}, {2, 200}}));
        storeBook(9, b);
        open(9);
        QTRY_VERIFY(reading());
        auto *r = reading();
        QTRY_VERIFY(r->allParsed());
        QVERIFY(r->messages().contains(QStringLiteral("本书已加载完毕")));
        QVERIFY(r->readingBook->englishBookEdition->allFilesParsed);
        r->segmentAction(2);
        QCOMPARE(r->currentLang, 2);
    }

    void oneEditionBookRefusesSwitch() {
        zvrtest::EpubBuilder b;
        b.addChapter(1001, body({{1, 200}}), body({{1, 200}}));
        ZVRBook book;
        book.bookId = 6;
        book.bookServerId = 706;
        QVERIFY(ZVRDBAction::sharedDBAction().saveBook(book));
        zvrtest::ZipBuilder zip;
        zip.addFile(QStringLiteral("6zh.epub"), b.zh.toEpub());
        QVERIFY(zip.writeTo(ZVRFileManager::getBookSavePath(6) + QStringLiteral("/6.zip")));
        open(6);
        QTRY_VERIFY(reading());
        reading()->segmentAction(2);
        QCOMPARE(reading()->messages().last(), QStringLiteral("抱歉,本书没有对应译文版本"));
        QCOMPARE(reading()->currentLang, 1);
    }

    // ---- Position ----

    void noTopParagraphGivesSafeDefault() {
        // A chapter laid out without paragraph maps and a screen that never saw a paragraph.
        auto chapter =
            ZVRChapter::initWithPath(QStringLiteral("/nonexistent/c.1001.html"), QString(), 0, 5);
        QList<std::shared_ptr<ZVRPage>> pages;
        for (int i = 0; i < 3; ++i) {
            auto p = std::make_shared<ZVRPage>();
            p->pageId = i;
            p->pageOffsetH = 380.0f * float(i);
            pages << p;
        }
        chapter->setPageArray(pages);
        auto book = ZVRBook::init();
        book->bookId = 5;
        book->bookAccount = std::make_shared<ZVRAccount>();
        book->chineseBookEdition->chapters << chapter;
        book->chineseBookEdition->pageArray = pages;
        auto *r = new ZVRReadingViewController(m_hub);
        r->readingBook = book;
        r->currentBookEdition = book->chineseBookEdition;
        r->currentIndex = 1;
        r->refreshViews();
        const auto s = r->currentState();
        QCOMPARE(s->paragraphNo, 0);
        QCOMPARE(s->paragraphSchedule, 0.0f);
        QCOMPARE(s->lineNo, 1);
        QCOMPARE(s->readSchedule, 0.0f); // an edition without characters
        QCOMPARE(s->pageNumber, 1);
        QCOMPARE(r->bookMarkString, QString());
        r->gotoNextPage();
        QCOMPARE(r->currentIndex, 2);
        const int turns = r->transitionCount();
        r->gotoNextPage(); // last page of the last chapter: the end-of-book panel, no transition
        QCOMPARE(r->transitionCount(), turns);
        delete r;
    }
};

QTEST_MAIN(TestReading)
#include "tst_reading.moc"
