// The book opener and the reading session without widgets or the web engine: opening a book
// (positions, editions, failures, font changes), page turning, the bars, bookmarks, saving the
// position, laying the other edition out and switching editions, against the real store, real
// book archives and a scripted layout whose every offset is an exact number (page height 380).

#include "Logic/Reading/ZVRBookOpener.h"
#include "Logic/Reading/ZVRNoteActions.h"
#include "Logic/Reading/ZVRNoteSync.h"
#include "Logic/Reading/ZVRPositionSaver.h"
#include "Logic/Reading/ZVRReadingMath.h"
#include "Logic/Reading/ZVRReadingSession.h"
#include "Logic/Reading/ZVRReadingSpans.h"
#include "Logic/Reading/ZVRReadingSync.h"
#include "Logic/Reading/ZVRReadingTime.h"
#include "Models/Layout/ZVRChapter.h"
#include "Models/ZVRAccount.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRBookMark.h"
#include "Models/ZVRCurrentBookState.h"
#include "Models/ZVRNote.h"
#include "Models/ZVRPage.h"
#include "Models/ZVRParagraph.h"
#include "Platform/Clock.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Screen.h"
#include "Platform/UserDefaults.h"
#include "Services/ZVRReadingStateUpload.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRFileManager.h"
#include "Utils/ZVRURLUtil.h"

#include "ReadingFixtures.h"
#include "RecordingReader.h"
#include "ScriptedLayout.h"
#include "support/EpubBuilder.h"
#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"
#include "support/ZipBuilder.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace readingtest;
using PageChange = ZVRReadingSessionView::PageChange;

namespace {

using readingtest::RecordingHub;
using readingtest::RecordingScreen;

// A chapter of `count` paragraphs of `height` points at 18 points type.
QString evenParagraphs(int count, int height) {
    QList<QPair<int, int>> list;
    for (int i = 1; i <= count; ++i)
        list << qMakePair(i, height);
    return body(list);
}

std::shared_ptr<ZVRParagraph> paragraphOf(const std::shared_ptr<ZVRChapter> &c, qint64 id) {
    for (const auto &p : c->paragraphArray())
        if (p->paragraphId == id)
            return p;
    return nullptr;
}

} // namespace

class TestReadingSession : public OpenerSuite {
    Q_OBJECT

    // A book whose first chapter is long (60 paragraphs of 150 points at 18 points type: 24
    // pages of 380), laid out as the style sheet's font size says, opened on page `page` of that
    // chapter; null when it does not open there.
    ZVRReadingSession *openLongChapterAt(int page) {
        ScriptedEngine::scaleWithFont = true;
        zvrtest::EpubBuilder b;
        b.addChapter(1001, evenParagraphs(60, 150), evenParagraphs(60, 150));
        b.addChapter(1002, evenParagraphs(4, 150), evenParagraphs(4, 150));
        storeBook(5, b);
        auto *s = open(5);
        if (!s || s->currentBookEdition()->chapters.at(0)->pageArray().size() < 20)
            return nullptr;
        s->sliderValueChangeEnd(page);
        return s->currentIndex() == page ? s : nullptr;
    }

private slots:
    void init() { setUpOpener(); }
    void cleanup() { tearDownOpener(); }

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
        auto *s = open(5);
        QVERIFY(s);
        QCOMPARE(s->currentLang(), expectedLang);
        QCOMPARE(s->currentIndex(), expectedIndex);
        QCOMPARE(s->currentBookEdition()->languageType, expectedLang);
        QCOMPARE(s->canChange(), true);
        QCOMPARE(s->readingBook()->bookEnglishTitle, QStringLiteral("Alice's Book"));
        QCOMPARE(s->page(), s->currentBookEdition()->pageArray.at(expectedIndex));
        // The page number shows on the first page already.
        QCOMPARE(s->pageState().pageLabel, QString::number(expectedIndex + 1));
        QVERIFY(m_opener->isReading());
        QVERIFY(!m_hub->waiting);
        QCOMPARE(m_hub->openScreens(), 1);
    }

    // An archive may hold several editions of a language: the first of each by name is used, and
    // the switch works between them.
    void editionsChosenFromTheArchive_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("english");
        QTest::newRow("one of each") << QStringList{"5zh.epub", "5en.epub"} << "5zh.epub"
                                     << "5en.epub";
        QTest::newRow("two Chinese")
            << QStringList{"b-zh.epub", "a-zh.epub", "c-en.epub"} << "a-zh.epub"
            << "c-en.epub";
        QTest::newRow("two English, Chinese last")
            << QStringList{"y-en.epub", "x-en.epub", "z-zh.epub"} << "z-zh.epub"
            << "x-en.epub";
        QTest::newRow("Chinese only, twice")
            << QStringList{"2zh.epub", "1zh.epub"} << "1zh.epub" << QString();
    }
    void editionsChosenFromTheArchive() {
        QFETCH(QStringList, names);
        QFETCH(QString, chinese);
        QFETCH(QString, english);
        const auto b = switchBook();
        zvrtest::ZipBuilder zip;
        for (const QString &name : names)
            zip.addFile(name, name.endsWith("zh.epub") ? b.zh.toEpub() : b.en.toEpub());
        ZVRBook book;
        book.bookId = 5;
        book.bookServerId = 705;
        book.bookType = 1;
        QVERIFY(ZVRDBAction::sharedDBAction().saveBook(book));
        QVERIFY(zip.writeTo(ZVRFileManager::getBookSavePath(5) + QStringLiteral("/5.zip")));

        const auto chosen = ZVRBookOpener::chooseEditions(names);
        QCOMPARE(chosen.chinese, chinese);
        QCOMPARE(chosen.english, english);
        auto *s = open(5);
        QVERIFY(s);
        const bool both = !english.isEmpty();
        QCOMPARE(m_opener->editionNumber(), both ? 2 : 1);
        QCOMPARE(s->canChange(), both);
        QVERIFY(m_opener->chineseEditionPath().endsWith(u'/' + chinese));
        QCOMPARE(s->currentLang(), 1);
        QTRY_VERIFY(s->editions()->allParsed());
        s->editions()->segmentAction(2);
        if (both) {
            QCOMPARE(s->currentLang(), 2);
            QCOMPARE(s->currentBookEdition(), s->readingBook()->englishBookEdition);
            QVERIFY(!s->messages().contains(QStringLiteral("抱歉,本书没有对应译文版本")));
        } else {
            QCOMPARE(s->currentLang(), 1);
            QCOMPARE(s->messages().last(), QStringLiteral("抱歉,本书没有对应译文版本"));
        }
    }

    void englishOnlyBookOpensInEnglish() {
        zvrtest::EpubBuilder b;
        b.addChapter(1001, body({{1, 200}}), body({{1, 200}, {2, 200}}));
        ZVRBook book;
        book.bookId = 6;
        book.bookServerId = 706;
        book.bookType = 1;
        QVERIFY(ZVRDBAction::sharedDBAction().saveBook(book));
        zvrtest::ZipBuilder zip;
        zip.addFile(QStringLiteral("6en.epub"), b.en.toEpub());
        QVERIFY(zip.writeTo(ZVRFileManager::getBookSavePath(6) + QStringLiteral("/6.zip")));
        storePosition(6, 1, 1001, 1, 0);
        auto *s = open(6);
        QVERIFY(s);
        QCOMPARE(s->currentLang(), 2);
        QCOMPARE(s->canChange(), false);
        QCOMPARE(m_opener->editionNumber(), 1);
    }

    void serverPosition_data() {
        QTest::addColumn<QString>("serverTime");
        QTest::addColumn<int>("answer"); // -1: not asked
        QTest::addColumn<int>("expectedIndex");
        QTest::newRow("newer, adopted") << "2026/03/01 10:00:01" << 1 << 2;
        QTest::newRow("newer, declined") << "2027/01/01 00:00:00" << 0 << 1;
        QTest::newRow("equal") << "2026/03/01 10:00:00" << -1 << 1;
        QTest::newRow("older") << "2026/02/28 10:00:00" << -1 << 1;
        QTest::newRow("never read (0)") << "0" << -1 << 1;
    }
    void serverPosition() {
        QFETCH(QString, serverTime);
        QFETCH(int, answer);
        QFETCH(int, expectedIndex);
        storeBook(5, switchBook());
        storePosition(5, 1, 1001, 1, 1);
        storeServerPosition(5, 1001, 5, serverTime);
        m_opener->startReadingBook(5);
        if (answer < 0) {
            auto *s = m_hub->current();
            QTRY_VERIFY((s = m_hub->current()));
            QVERIFY(m_hub->questions.isEmpty());
            QCOMPARE(s->currentIndex(), expectedIndex);
            return;
        }
        QCOMPARE(m_hub->questions,
                 QStringList{QStringLiteral("是否同步最新进度?\n更新时间:%1").arg(serverTime)});
        QVERIFY(!m_hub->current()); // nothing is unpacked before the answer
        m_opener->answerServerPosition(answer);
        QTRY_VERIFY(m_hub->current());
        // Adopted: paragraph 5 of the Chinese chapter starts at 800, page 2 (the server keeps no
        // page number). Declined: the local page 1.
        QCOMPARE(m_hub->current()->currentIndex(), expectedIndex);
    }

    void secondRequestIgnoredUntilExit() {
        storeBook(5, switchBook());
        auto *s = open(5);
        QVERIFY(s);
        ZVRData *driver = m_opener->dataChinese();
        m_opener->startReadingBook(5); // ignored at once: nothing is unpacked or laid out again
        QCOMPARE(m_opener->dataChinese(), driver);
        QCOMPARE(m_hub->screens.size(), 1);
        s->backAction();
        QVERIFY(!m_opener->isReading());
        QVERIFY(open(5));
        QCOMPARE(m_hub->openScreens(), 1);
        QCOMPARE(m_hub->screens.size(), 2);
    }

    void failuresAreTold_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such book") << 0 << "书本解压错误";
        QTest::newRow("edition without container") << 1 << "本书文件无效";
        QTest::newRow("start chapter never laid out") << 2 << "本书文件无效";
    }
    void failuresAreTold() {
        QFETCH(int, kind);
        QFETCH(QString, message);
        qint64 id = 42;
        if (kind == 1) {
            id = 8;
            ZVRBook book;
            book.bookId = 8;
            book.bookServerId = 708;
            QVERIFY(ZVRDBAction::sharedDBAction().saveBook(book));
            zvrtest::ZipBuilder zip;
            zip.addFile(QStringLiteral("8zh.epub"), QByteArray("not a zip"));
            QVERIFY(zip.writeTo(ZVRFileManager::getBookSavePath(8) + QStringLiteral("/8.zip")));
        } else if (kind == 2) {
            id = 5;
            storeBook(5, switchBook());
            storePosition(5, 1, 1001, 3, 1);
            ScriptedEngine::failing = {QStringLiteral("c.1001.html")};
        }
        m_opener->startReadingBook(id);
        // The start chapter is laid out after the request: the book's record is there meanwhile.
        const std::weak_ptr<ZVRBook> book = m_opener->readingBook();
        if (kind == 2)
            QVERIFY(!book.expired());
        QTRY_COMPARE(m_opener->messages(), QStringList{message});
        QCOMPARE(m_hub->messages, QStringList{message});
        QVERIFY(!m_hub->waiting);
        QVERIFY(!m_opener->isReading());
        QCOMPARE(m_hub->screens.size(), 0);
        QVERIFY(!m_opener->dataChinese() && !m_opener->dataEnglish());
        // The book that did not open is let go at once, as a closed book is.
        QVERIFY(!m_opener->readingBook());
        QVERIFY(book.expired());
        QVERIFY(!m_opener->bookState());
        // Nothing unpacked stays behind.
        QVERIFY(
            !QFileInfo::exists(ZVRFileManager::getBookSavePath(id) + u'/' + QString::number(id)));
    }

    // A font change deep in a long chapter reopens on the page where the saved paragraph starts
    // in the new layout, not on the old page number.
    void fontChangeLandsOnTheSavedParagraph_data() {
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<int>("page"); // page of the chapter turned to before the change
        QTest::newRow("bigger, deep") << 20 << 22;
        QTest::newRow("smaller, deep") << 16 << 20;
        QTest::newRow("bigger, early") << 20 << 3;
    }
    void fontChangeLandsOnTheSavedParagraph() {
        QFETCH(int, fontSize);
        QFETCH(int, page);
        auto *first = openLongChapterAt(page);
        QVERIFY(first);
        QPointer<ZVRReadingSession> old(first);
        auto *oldScreen = screen(first);

        platform::NotificationCenter::defaultCenter().post(
            QStringLiteral("FONTSIZECHANGED"), QVariant(),
            {{QStringLiteral("fontSize"), fontSize}});
        QCOMPARE(ZVRDBAction::sharedDBAction().queryAccountByAccountID("0")->fontSize, fontSize);
        const auto saved = ZVRDBAction::sharedDBAction().queryBookState(5, "0");
        QVERIFY(saved);
        QCOMPARE(saved->pageNumber, page);
        // The reading-time span of the old layout ended and is kept until the server has it.
        QCOMPARE(ZVRReadingTime::storedSpans().size(), 1);
        QVERIFY(!platform::UserDefaults::standard().hasKey(ZVRReadingTime::OpenExperienceKey));
        QVERIFY(m_hub->waiting);

        QTRY_VERIFY(m_hub->current() && m_hub->current() != old);
        auto *again = m_hub->current();
        QCOMPARE(m_hub->openScreens(), 1); // never two readers
        QVERIFY(oldScreen->closed);
        QCOMPARE(again->readingBook()->bookAccount->fontSize, fontSize);
        const auto chapter = again->currentBookEdition()->chapters.at(0);
        const auto top = paragraphOf(chapter, saved->paragraphNo);
        QVERIFY(top);
        QCOMPARE(again->currentIndex(), top->paragraphStartPage);
        QCOMPARE(again->page()->pageId, top->paragraphStartPage);
        if (page > 10) // deep in the chapter the old page number is another page
            QVERIFY(top->paragraphStartPage != page);
        QTRY_VERIFY(!old); // the replaced session is gone with its screen
    }

    // Sizes changed there and back come back to the page the reader started from, the one that
    // shows the line that was at its top; the page shown in between holds that line too, though
    // its own top lies higher in the text.
    void fontRoundTripReturnsToThePage_data() {
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<int>("page");
        QTest::newRow("bigger and back, deep") << 20 << 22;
        QTest::newRow("smaller and back, deep") << 16 << 20;
        QTest::newRow("bigger and back, early") << 20 << 3;
        QTest::newRow("smaller and back, early") << 16 << 4;
    }
    void fontRoundTripReturnsToThePage() {
        QFETCH(int, fontSize);
        QFETCH(int, page);
        auto *s = openLongChapterAt(page);
        QVERIFY(s);
        // The line at the top: where the page top lies in the first paragraph ending on it.
        const auto chapter = s->currentBookEdition()->chapters.at(0);
        const auto id = ZVRReadingMath::firstParagraphOnPage(chapter->paragraphEndDict(), page);
        QVERIFY(id);
        const auto top = paragraphOf(chapter, *id);
        const float share = ZVRReadingMath::paragraphSchedule(
            s->page()->pageOffsetH, top->paragraphStartOffset, top->paragraphEndOffset);
        const auto showsTheLine = [&](ZVRReadingSession *shown) {
            const auto p = paragraphOf(shown->currentBookEdition()->chapters.at(0), *id);
            return p && ZVRReadingMath::pageHoldsParagraphPoint(
                            shown->page()->pageOffsetH, platform::Screen::pageHeight(),
                            p->paragraphStartOffset, p->paragraphEndOffset, share);
        };
        for (const int size : {fontSize, 18}) {
            QPointer<ZVRReadingSession> old(m_hub->current());
            platform::NotificationCenter::defaultCenter().post(
                QStringLiteral("FONTSIZECHANGED"), QVariant(),
                {{QStringLiteral("fontSize"), size}});
            QTRY_VERIFY(m_hub->current() && m_hub->current() != old);
            QVERIFY2(showsTheLine(m_hub->current()),
                     qPrintable(QStringLiteral("at %1 points page %2 does not show the line")
                                    .arg(size)
                                    .arg(m_hub->current()->currentIndex())));
        }
        QCOMPARE(m_hub->current()->currentIndex(), page);
    }

    // A reopening after a font change that fails takes the reader back to the shelf with the
    // message: no half-open reader stays, and the next opening shows exactly one.
    void failedReopeningLeavesTheReaderCleanly() {
        storeBook(5, switchBook());
        auto *first = open(5);
        QVERIFY(first);
        auto *firstScreen = screen(first);
        first->gotoNextPage();
        QStringList posted;
        QObject observer;
        for (const char *name : {"RefreshBook", "ExitReadingEvent", "STOPPAGING"})
            platform::NotificationCenter::defaultCenter().addObserver(
                &observer, QString::fromLatin1(name),
                [&posted](const platform::Notification &n) { posted << n.name; });
        const QString zip = ZVRFileManager::getBookSavePath(5) + QStringLiteral("/5.zip");
        QVERIFY(QFile::rename(zip, zip + QStringLiteral(".away")));
        platform::NotificationCenter::defaultCenter().post(
            QStringLiteral("FONTSIZECHANGED"), QVariant(), {{QStringLiteral("fontSize"), 20}});
        QTRY_COMPARE(m_opener->messages(), QStringList{QStringLiteral("书本解压错误")});
        QCOMPARE(m_hub->openScreens(), 0);
        QVERIFY(firstScreen->closed);
        QVERIFY(!m_opener->isReading());
        QVERIFY(!m_hub->waiting);
        QCOMPARE(posted, QStringList({"RefreshBook", "ExitReadingEvent", "STOPPAGING"}));
        // The position saved at the font change is kept.
        QCOMPARE(ZVRDBAction::sharedDBAction().queryBookState(5, "0")->pageNumber, 1);

        QVERIFY(QFile::rename(zip + QStringLiteral(".away"), zip));
        auto *again = open(5);
        QVERIFY(again && screen(again) != firstScreen);
        QCOMPARE(m_hub->openScreens(), 1);
        QCOMPARE(again->readingBook()->bookAccount->fontSize, 20);
    }

    // ---- Pages, taps and the bars ----

    void pageTurningAndTaps() {
        storeBook(5, switchBook());
        auto *s = open(5);
        QVERIFY(s);
        auto *sc = screen(s);
        s->gotoPrevPage();
        QCOMPARE(s->messages().last(), QStringLiteral("您已翻到第一页"));
        QCOMPARE(s->transitionCount(), 0);
        s->applyTapZone(220);
        QCOMPARE(s->currentIndex(), 1);
        QCOMPARE(sc->scrolls, 1); // same chapter: scrolled, not reloaded
        QCOMPARE(s->pageState().pageLabel, QStringLiteral("2"));
        s->applyTapZone(100);
        QCOMPARE(s->currentIndex(), 0);
        QCOMPARE(sc->directions, (QList<int>{1, 0}));
        s->applyTapZone(100.5);
        QVERIFY(!s->menuHidden());
        QVERIFY(!s->recognizersActive());
        QVERIFY(!s->swipe(-100, 0)); // swipes do nothing while the bars are shown
        QCOMPARE(s->currentIndex(), 0);
        s->applyTapZone(219.5);
        QVERIFY(s->menuHidden());
        QVERIFY(s->recognizersActive());
        // Swipes: to the left the next page; too short or too steep, nothing.
        QVERIFY(!s->swipe(-49, 0));
        QVERIFY(!s->swipe(-100, 60));
        QVERIFY(s->swipe(-100, 57));
        QCOMPARE(s->currentIndex(), 1);
        QVERIFY(s->swipe(80, 0));
        QCOMPARE(s->currentIndex(), 0);
        // Through the chapter end: the next chapter is loaded.
        QTRY_COMPARE(s->currentBookEdition()->pageArray.size(), 6);
        const int loads = sc->loads;
        for (int i = 0; i < 4; ++i)
            s->gotoNextPage();
        QCOMPARE(s->currentIndex(), 4);
        QCOMPARE(s->page()->chapterId, 1);
        QCOMPARE(sc->loads, loads + 1);
        QCOMPARE(s->barChapterId(), 1);
        QVERIFY(sc->contentReloads >= 1); // the contents table marks the new chapter
        // The last page of the last chapter: the end-of-book overlay, no transition.
        s->gotoNextPage();
        const int turns = s->transitionCount();
        s->gotoNextPage();
        QCOMPARE(sc->lastViews, 1);
        QCOMPARE(s->transitionCount(), turns);
    }

    // The page number shows on the first page after opening and after reopening at a stored
    // page, and follows when chapters before it are laid out later.
    void pageNumberFromTheFirstPage_data() {
        QTest::addColumn<int>("chapterNo"); // 0: no position
        QTest::addColumn<int>("pageNumber");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("later");
        QTest::newRow("opening") << 0 << 0 << "1"
                                 << "1";
        QTest::newRow("stored page") << 1001 << 2 << "3"
                                     << "3";
        QTest::newRow("second chapter") << 1002 << 1 << "2"
                                        << "6";
    }
    void pageNumberFromTheFirstPage() {
        QFETCH(int, chapterNo);
        QFETCH(int, pageNumber);
        QFETCH(QString, first);
        QFETCH(QString, later);
        storeBook(5, switchBook());
        if (chapterNo)
            storePosition(5, 1, chapterNo, 1, pageNumber);
        auto *s = open(5);
        QVERIFY(s);
        QCOMPARE(s->pageState().pageLabel, first);
        QCOMPARE(s->pageState().pageNum, first.toInt() - 1);
        QTRY_VERIFY(s->currentBookEdition()->allFilesParsed);
        // Chapter 1001 has 4 pages: a page of chapter 1002 moves 4 places down the list.
        QCOMPARE(s->pageState().pageLabel, later);
        QCOMPARE(s->currentIndex(), later.toInt() - 1);
    }

    void firstReadGuideBlocksTurning() {
        platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("firstRead"));
        storeBook(5, switchBook());
        auto *s = open(5);
        QVERIFY(s);
        QVERIFY(!ZVRReadingSession::firstReadDone());
        QSignalSpy removed(s, &ZVRReadingSession::firstReadRemoved);
        s->gotoNextPage();
        QCOMPARE(s->currentIndex(), 0);
        s->removeRead();
        QCOMPARE(removed.size(), 1);
        QCOMPARE(platform::UserDefaults::standard().stringForKey("firstRead"),
                 QStringLiteral("Yes"));
        s->gotoNextPage();
        QCOMPARE(s->currentIndex(), 1);
    }

    void trialBarAsksBeforeTakingTheBook_data() {
        QTest::addColumn<int>("bookType");
        QTest::addColumn<int>("button");
        QTest::newRow("full copy: no trial bar") << 1 << -1;
        QTest::newRow("trial, cancelled") << 2 << 0;
        QTest::newRow("trial, confirmed") << 2 << 1;
    }
    void trialBarAsksBeforeTakingTheBook() {
        QFETCH(int, bookType);
        QFETCH(int, button);
        storeBook(5, switchBook(), bookType);
        auto *s = open(5);
        QVERIFY(s);
        QCOMPARE(s->trial()->barVisible(), bookType == 2);
        if (button < 0)
            return;
        qint64 asked = -1;
        QObject observer;
        platform::NotificationCenter::defaultCenter().addObserver(
            &observer, QStringLiteral("buyOrDownloadOfficialBook"),
            [&asked](const platform::Notification &n) { asked = n.object.toLongLong(); });
        s->trial()->buyOrDownload();
        auto *sc = screen(s);
        QCOMPARE(sc->question, QStringLiteral("确认下载全书吗？"));
        QCOMPARE(sc->buttons, (QStringList{"取消", "确认"}));
        sc->answer(button);
        QCOMPARE(asked, button == 1 ? 5 : -1);
        QCOMPARE(sc->closed, button == 1);
        QCOMPARE(s->isBack(), button == 1);
    }

    void hooksOfTheOtherParts() {
        storeBook(5, switchBook());
        auto *s = open(5);
        QVERIFY(s);
        auto *sc = screen(s);
        auto &nc = platform::NotificationCenter::defaultCenter();
        nc.post(QStringLiteral("findExplanation"), QStringLiteral("apple"));
        QCOMPARE(sc->dictionary, QStringLiteral("apple"));
        nc.post(QStringLiteral("gotoShareView"), QString(50, u'a'));
        QCOMPARE(sc->shared, QString(50, u'a'));
        nc.post(QStringLiteral("gotoShareView"), QString(51, u'b'));
        QCOMPARE(sc->shared, QString(49, u'b') + QStringLiteral("…"));
        nc.post(QStringLiteral("gotoSearchView"), QStringLiteral("灯塔"));
        QCOMPARE(sc->searched, QStringList{"灯塔"});
        // The contents drawer pushes the page view aside and back.
        nc.post(QStringLiteral("pushWebViewToRight"), QStringLiteral("0"));
        QVERIFY(s->pushedToRight());
        nc.post(QStringLiteral("pushWebViewToRight"), QStringLiteral("2"));
        QVERIFY(!s->pushedToRight());
        // Reading-time spans follow the application's background and foreground.
        nc.post(QStringLiteral("Enterbackground"));
        QVERIFY(!s->spans()->endTime().isEmpty());
    }

    // ---- Bookmarks ----

    // A paragraph longer than a page holds one bookmark per page; removing the bookmark of one
    // page leaves the other page's bookmark (and its mark) in place.
    void removingABookmarkKeepsThoseOfOtherPagesOfItsParagraph() {
        zvrtest::EpubBuilder b;
        b.addChapter(1001, body({{1, 1200}, {2, 200}}), body({{1, 1200}, {2, 200}}));
        storeBook(5, b);
        auto *s = open(5);
        QVERIFY(s);
        QTRY_VERIFY(s->currentBookEdition()->allFilesParsed);
        auto &db = ZVRDBAction::sharedDBAction();
        s->updateBookMarkState(true); // page 0
        QVERIFY(s->pageState().bookmarked);
        s->gotoNextPage();
        QCOMPARE(s->currentIndex(), 1);
        QVERIFY(!s->pageState().bookmarked);
        s->updateBookMarkState(true); // page 1, the same paragraph at the top
        QCOMPARE(db.queryBookmark(5, "0", 1).size(), 2);
        s->updateBookMarkState(false);
        const auto left = db.queryBookmark(5, "0", 1);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first()->paragraphId, 1);
        s->gotoPrevPage();
        QCOMPARE(s->currentIndex(), 0);
        QVERIFY(s->pageState().bookmarked);
    }

    // A chosen bookmark leads to its page once its chapter is loaded.
    void bookmarkChosenInThePanel() {
        storeBook(5, switchBook());
        auto *s = open(5);
        QVERIFY(s);
        s->gotoNextPage();
        s->gotoNextPage();
        s->updateBookMarkState(true);
        const auto marks = ZVRDBAction::sharedDBAction().queryBookmark(5, "0", 1);
        QCOMPARE(marks.size(), 1);
        s->jumpToContent(0);
        QCOMPARE(s->currentIndex(), 0);
        platform::NotificationCenter::defaultCenter().post(
            QStringLiteral("gotoBookMark"),
            QVariantMap{{QStringLiteral("bookmark"), QVariant::fromValue(marks.first())}});
        QTRY_COMPARE(s->currentIndex(), 2);
        QVERIFY(s->pageState().bookmarked);
    }

    // The bookmark mark is the truth for the page from its first frame: turned to within its
    // chapter, into a new chapter with and without a bookmark there, and jumped back to by the
    // contents; not the last page's mark until the new chapter's load is set up.
    void markShownFromTheFirstFrame_data() {
        QTest::addColumn<QList<int>>("marked"); // the pages carrying a bookmark
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("move"); // "next", "prev" or "contents <chapter>"
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("shown");
        // The Chinese edition of the book: pages 0-3 chapter 0, pages 4-5 chapter 1.
        QTest::newRow("same chapter, onto a marked page")
            << QList<int>{1} << 0 << "next" << 1 << true;
        QTest::newRow("same chapter, off a marked page")
            << QList<int>{0} << 0 << "next" << 1 << false;
        QTest::newRow("new chapter without one") << QList<int>{3} << 3 << "next" << 4 << false;
        QTest::newRow("new chapter with one") << QList<int>{4} << 3 << "next" << 4 << true;
        QTest::newRow("back into the chapter before, without one")
            << QList<int>{4} << 4 << "prev" << 3 << false;
        QTest::newRow("back into the chapter before, with one")
            << QList<int>{3} << 4 << "prev" << 3 << true;
        QTest::newRow("jump back by the contents, marked")
            << QList<int>{0} << 4 << "contents 0" << 0 << true;
        QTest::newRow("jump back by the contents, not marked")
            << QList<int>{4} << 4 << "contents 0" << 0 << false;
    }
    void markShownFromTheFirstFrame() {
        QFETCH(QList<int>, marked);
        QFETCH(int, from);
        QFETCH(QString, move);
        QFETCH(int, to);
        QFETCH(bool, shown);
        storeBook(5, switchBook());
        auto *s = openWhole(5);
        QVERIFY(s);
        auto *sc = screen(s);
        QCOMPARE(s->currentBookEdition()->pageArray.size(), 6);
        // Every chapter shown before, so measured as the page view measures what it shows.
        for (const auto &chapter : s->currentBookEdition()->chapters)
            if (chapter->paragraphArray().isEmpty())
                measureParagraphs(chapter, 380);
        auto goTo = [&](int index) {
            s->sliderValueChangeEnd(index);
            QCOMPARE(s->currentIndex(), index);
            // The load reports back as set up on the next turn of the event loop.
            QTRY_COMPARE(sc->refreshes, sc->loads);
        };
        for (const int page : marked) {
            goTo(page);
            s->updateBookMarkState(true);
            QVERIFY(s->pageState().bookmarked);
        }
        goTo(from);
        QCOMPARE(s->pageState().bookmarked, marked.contains(from));
        sc->marksShown.clear();
        if (move == QLatin1String("next"))
            s->gotoNextPage();
        else if (move == QLatin1String("prev"))
            s->gotoPrevPage();
        else
            s->jumpToContent(move.section(u' ', 1).toInt());
        QCOMPARE(s->currentIndex(), to);
        QVERIFY(!sc->marksShown.isEmpty());
        QCOMPARE(sc->marksShown.first(), shown);
        // Once the page is set up, the mark is still the page's.
        QTRY_COMPARE(sc->refreshes, sc->loads);
        QCOMPARE(s->pageState().bookmarked, shown);
        QVERIFY(!sc->marksShown.contains(!shown));
    }

    // ---- Position ----

    void leavingPostsInOrderAndSaves() {
        storeBook(5, switchBook());
        auto *s = open(5);
        QVERIFY(s);
        s->gotoNextPage();
        QStringList posted;
        QObject observer;
        for (const char *name : {"RefreshBook", "ExitReadingEvent", "STOPPAGING"})
            platform::NotificationCenter::defaultCenter().addObserver(
                &observer, QString::fromLatin1(name),
                [&posted](const platform::Notification &n) { posted << n.name; });
        const QString unpacked = ZVRFileManager::getBookSavePath(5) + QStringLiteral("/5");
        QVERIFY(QFileInfo::exists(unpacked));
        s->backAction();
        QCOMPARE(posted, QStringList({"RefreshBook", "ExitReadingEvent", "STOPPAGING"}));
        QVERIFY(!QFileInfo::exists(unpacked));
        QVERIFY(screen(s)->closed);
        QVERIFY(!m_opener->isReading());
        // The opener lets the closed book go, with its drivers and their off-screen pages.
        QVERIFY(!m_opener->readingBook());
        QVERIFY(!m_opener->dataChinese() && !m_opener->dataEnglish());
        const auto st = ZVRDBAction::sharedDBAction().queryBookState(5, "0");
        QVERIFY(st);
        QCOMPARE(st->languageType, 1);
        QCOMPARE(st->chapterNo, 1001);
        QCOMPARE(st->pageNumber, 1);
        QCOMPARE(st->paragraphNo, 2); // paragraph 2 (200..400) ends first on page 1
        QCOMPARE(st->lineNo, 8);      // (380 - 200) / 25 = 7 lines above the page top
        QVERIFY(qAbs(st->paragraphSchedule - 0.9f) < 1e-6);
        // Leaving twice saves and posts once.
        s->backAction();
        QCOMPARE(posted.size(), 3);
    }

    // The place follows the page on screen: a page change is written within kDelayMs, the
    // turns of a burst fold into one write, and no page older than that is ever lost.
    void placeWrittenSoonAfterTurning_data() {
        QTest::addColumn<QList<int>>("turnsAt"); // ms after the first turn
        QTest::addColumn<int>("writes");
        QTest::newRow("one turn") << QList<int>{0} << 1;
        QTest::newRow("a burst of five") << QList<int>{0, 40, 80, 120, 160} << 1;
        QTest::newRow("slow turning") << QList<int>{0, 600, 1200} << 3;
        QTest::newRow("steady fast turning") << QList<int>{0, 200, 400, 600, 800, 1000} << 2;
    }
    void placeWrittenSoonAfterTurning() {
        QFETCH(QList<int>, turnsAt);
        QFETCH(int, writes);
        zvrtest::EpubBuilder b;
        b.addChapter(1001, evenParagraphs(60, 150), evenParagraphs(60, 150)); // 24 pages
        storeBook(5, b);
        auto *s = open(5);
        QVERIFY(s);
        platform::ManualClock clock;
        platform::Clock::setCurrent(&clock);
        QSignalSpy written(s->place()->saver(), &ZVRPositionSaver::written);
        auto stored = [] {
            const auto st = ZVRDBAction::sharedDBAction().queryBookState(5, "0");
            return st ? st->pageNumber : -1;
        };
        int now = 0;
        QList<QPair<int, int>> shown; // (time, page) of every turn
        for (int at : turnsAt) {
            clock.advance(at - now);
            now = at;
            // What is on disk is never older than kDelayMs.
            int due = -1;
            for (const auto &[time, page] : std::as_const(shown))
                if (time <= now - ZVRPositionSaver::kDelayMs)
                    due = page;
            if (due >= 0)
                QVERIFY(stored() >= due);
            s->gotoNextPage();
            shown << qMakePair(now, s->page()->pageId);
        }
        clock.advance(ZVRPositionSaver::kDelayMs);
        QCOMPARE(written.size(), writes);
        QCOMPARE(stored(), s->page()->pageId);
        QCOMPARE(stored(), int(turnsAt.size()));
        // Nothing more to write: no further write comes.
        clock.advance(10 * ZVRPositionSaver::kDelayMs);
        QCOMPARE(written.size(), writes);
        platform::Clock::setCurrent(nullptr);
    }

    // The program quits with the book open: the page on screen and the reading-time span are on
    // disk, the unpacked book is gone, nothing goes to the web service, and the opener lets the
    // book go. Pages turned after that are not written.
    void quittingWritesThePlaceAndTheSpan_data() {
        QTest::addColumn<bool>("background");
        QTest::newRow("in front") << false;
        QTest::newRow("after the background") << true;
    }
    void quittingWritesThePlaceAndTheSpan() {
        QFETCH(bool, background);
        storeBook(5, switchBook());
        auto *s = open(5);
        QVERIFY(s);
        QPointer<ZVRReadingSession> session(s);
        if (background) // the span ends there, and the place is written
            platform::NotificationCenter::defaultCenter().post(QStringLiteral("Enterbackground"));
        QVERIFY(ZVRReadingTime::storedSpans().size() == (background ? 1 : 0));
        s->gotoNextPage();
        QVERIFY(s->place()->saver()->isPending());
        const QString unpacked = ZVRFileManager::getBookSavePath(5) + QStringLiteral("/5");
        QVERIFY(QFileInfo::exists(unpacked));
        m_opener->applicationWillTerminate();
        const auto st = ZVRDBAction::sharedDBAction().queryBookState(5, "0");
        QVERIFY(st);
        QCOMPARE(st->pageNumber, 1);
        QCOMPARE(st->paragraphNo, 2);
        // One span only, also when the background had ended one already.
        const QVariantList spans = ZVRReadingTime::storedSpans();
        QCOMPARE(spans.size(), 1);
        QCOMPARE(spans.first().toMap().value("language").toInt(), 1);
        QCOMPARE(spans.first().toMap().value("bookId").toLongLong(), 705);
        QVERIFY(!platform::UserDefaults::standard().hasKey(ZVRReadingTime::OpenExperienceKey));
        QCOMPARE(ZVRReadingStateUpload::shared().pendingUploads(), 0);
        QVERIFY(!QFileInfo::exists(unpacked));
        QVERIFY(!m_opener->isReading());
        QVERIFY(!m_opener->readingBook());
        QVERIFY(!m_opener->dataChinese() && !m_opener->dataEnglish());
        QVERIFY(session && session->isBack());
        session->gotoNextPage();
        QVERIFY(!session->place()->saver()->isPending());
        QCOMPARE(ZVRDBAction::sharedDBAction().queryBookState(5, "0")->pageNumber, 1);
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
        auto *s = open(5);
        QVERIFY(s);
        s->gotoNextPage();
        s->backAction();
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
            // An upload starts as the position is saved: none was started.
            QCOMPARE(ZVRReadingStateUpload::shared().pendingUploads(), 0);
            QCOMPARE(server.requestCount(upload), 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(ZVRReadingStateUpload::shared().pendingUploads(), 0, 5000);
        ZVRURLUtil::setHostOverride(QString());
    }

    // The book left the device while it was open (its full copy replaced a trial): leaving
    // neither stores a position for it, nor uploads one, nor makes its folder again.
    // A note upload the server answers late outlives the reader that started it: left while the
    // answer is pending and opened twice more, the book ends with one copy of the note on each
    // side.
    void aPendingNoteUploadOutlivesTheReader() {
        const QString save = QStringLiteral("/SaveService.svc/SaveBookMinutes");
        zvrtest::LoopbackServer server;
        QVERIFY(server.start());
        ZVRURLUtil::setHostOverride(server.baseUrl());
        const QString account = server.addAccount("reader@zevrin.test", "secret", "读者");
        auto &defaults = platform::UserDefaults::standard();
        defaults.setObject("accountID", account);
        defaults.setObject("sessionID", server.createSession(account));
        storeBook(5, switchBook());
        auto *s = open(5);
        QVERIFY(s);
        ZVRNote selection;
        selection.bookID = 705;
        selection.accountID = account.toLongLong();
        selection.chapterID = 1001;
        selection.chapterIndex = 0;
        selection.startParagraphId = selection.endParagraphId = 2;
        selection.startOffset = 0;
        selection.endOffset = 4;
        selection.selectString = QStringLiteral("text");
        selection.language = 1;
        QVERIFY(ZVRNoteActions::createNote(selection, "mine", "2026-03-01 10:00:00"));

        server.inject(save, zvrtest::Fault::delay(800));
        QPointer<ZVRReadingSession> first(s);
        s->backAction();
        QTRY_VERIFY(!first); // the reader is gone while the answer is pending
        QVERIFY(ZVRReadingSync::shared().noteSync(705).uploadsRunning() > 0);
        for (int round = 0; round < 2; ++round) {
            auto *again = open(5);
            QVERIFY(again);
            QTRY_VERIFY_WITH_TIMEOUT(
                ZVRReadingSync::shared().noteSync(705).phase() == ZVRNoteSync::Phase::Merged, 5000);
            again->backAction();
            QTRY_COMPARE_WITH_TIMEOUT(ZVRReadingSync::shared().noteSync(705).uploadsRunning(), 0,
                                      5000);
        }
        QCOMPARE(server.notes(account, 705).size(), 1);
        const auto local = ZVRDBAction::sharedDBAction().selectNotesByBookIDNoteStatus(
            705, account.toLongLong(), -1, 4);
        QCOMPARE(local.size(), 1);
        QCOMPARE(local.first()->noteStatus, 1);
        QCOMPARE(local.first()->noteServerID,
                 int(server.notes(account, 705).first()["id"].toInteger()));
        ZVRURLUtil::setHostOverride(QString());
    }

    // Whatever screen covers the reader (the dictionary, the note editor), going to the
    // background ends the span and coming back starts one; each span ends once.
    void spansEndOnceWhateverCoversTheReader_data() {
        QTest::addColumn<QString>("cover"); // what was opened and closed first
        QTest::newRow("nothing") << QString();
        QTest::newRow("the dictionary") << QStringLiteral("dictionary");
        QTest::newRow("the note editor") << QStringLiteral("editor");
    }
    void spansEndOnceWhateverCoversTheReader() {
        QFETCH(QString, cover);
        storeBook(5, switchBook());
        auto *s = open(5);
        QVERIFY(s);
        QVERIFY(s->spans()->isOpen());
        if (cover == QLatin1String("dictionary"))
            s->findExplanation(QStringLiteral("word"));
        else if (cover == QLatin1String("editor"))
            s->turnToNoteView(std::make_shared<ZVRNote>(), true);
        auto &nc = platform::NotificationCenter::defaultCenter();
        nc.post(QStringLiteral("Enterbackground"));
        QVERIFY(!s->spans()->isOpen());
        QCOMPARE(ZVRReadingTime::storedSpans().size(), 1);
        nc.post(QStringLiteral("Enterbackground")); // no span open: nothing more
        QCOMPARE(ZVRReadingTime::storedSpans().size(), 1);
        nc.post(QStringLiteral("EnterForeground"));
        QVERIFY(s->spans()->isOpen());
        nc.post(QStringLiteral("EnterForeground")); // the open span goes on
        s->backAction();
        QCOMPARE(ZVRReadingTime::storedSpans().size(), 2);
        QVERIFY(!platform::UserDefaults::standard().hasKey(ZVRReadingTime::OpenExperienceKey));
        // The reader is gone: the notifications start and end nothing.
        QTRY_COMPARE(m_hub->openScreens(), 0);
        nc.post(QStringLiteral("EnterForeground"));
        nc.post(QStringLiteral("Enterbackground"));
        QCOMPARE(ZVRReadingTime::storedSpans().size(), 2);
    }

    void leavingABookThatIsGoneSavesNothing() {
        const QString upload = QStringLiteral("/Congradient.svc/UplodadUserInfo");
        zvrtest::LoopbackServer server;
        QVERIFY(server.start());
        ZVRURLUtil::setHostOverride(server.baseUrl());
        const QString account = server.addAccount("reader@zevrin.test", "secret", "读者");
        platform::UserDefaults::standard().setObject("accountID", account);
        platform::UserDefaults::standard().setObject("sessionID", server.createSession(account));
        storeBook(5, switchBook(), 2);
        auto *s = open(5);
        QVERIFY(s);
        s->gotoNextPage();
        QVERIFY(ZVRCommon::deleteBookData(5));
        s->backAction();
        QVERIFY(screen(s)->closed);
        QVERIFY(!ZVRDBAction::sharedDBAction().queryBookState(5, account));
        QVERIFY(!QFileInfo::exists(ZVRFileManager::getCachesDir() + QStringLiteral("/books/5")));
        QCOMPARE(ZVRReadingStateUpload::shared().pendingUploads(), 0);
        QCOMPARE(server.requestCount(upload), 0);
        ZVRURLUtil::setHostOverride(QString());
    }

    void noTopParagraphGivesSafeDefault() {
        // A chapter laid out without paragraph maps and a session that never saw a paragraph.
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
        ZVRReadingSession::Setup setup;
        setup.readingBook = book;
        setup.currentBookEdition = book->chineseBookEdition;
        setup.currentIndex = 1;
        ZVRReadingSession s(setup);
        s.start();
        const auto st = s.place()->currentState();
        QCOMPARE(st->paragraphNo, 0);
        QCOMPARE(st->paragraphSchedule, 0.0f);
        QCOMPARE(st->lineNo, 1);
        QCOMPARE(st->readSchedule, 0.0f); // an edition without characters
        QCOMPARE(st->pageNumber, 1);
        QCOMPARE(s.place()->bookMarkString(), QString());
        s.gotoNextPage();
        QCOMPARE(s.currentIndex(), 2);
        const int turns = s.transitionCount();
        s.gotoNextPage(); // last page of the last chapter: the end-of-book panel, no transition
        QCOMPARE(s.transitionCount(), turns);
    }

    // ---- Edition switching ----

    void switchFromFirstParagraph() {
        storeBook(5, switchBook());
        auto *s = openWhole(5);
        QVERIFY(s);
        s->editions()->segmentAction(2);
        QCOMPARE(s->currentLang(), 2);
        QCOMPARE(s->currentIndex(), 0);
        QCOMPARE(s->editions()->changeEditionTimes(), 0);
        // The edition switched to is on disk at once.
        QCOMPARE(ZVRDBAction::sharedDBAction().queryBookState(5, "0")->languageType, 2);
        QVERIFY(!s->place()->saver()->isPending());
        QCOMPARE(s->pageState().changeChapterIndex, -1);
        QCOMPARE(s->currentBookEdition(), s->readingBook()->englishBookEdition);
        QCOMPARE(s->segmentImageName(), QStringLiteral("english-selected.png"));
        QVERIFY(!screen(s)->waiting);
    }

    void switchLandsDirectlyAtPageTop() {
        storeBook(5, switchBook(380)); // en paragraph 2 starts exactly at the top of page 1
        auto *s = openWhole(5);
        QVERIFY(s);
        s->gotoNextPage();
        const int layouts = ScriptedEngine::layouts;
        s->editions()->segmentAction(2);
        QCOMPARE(s->currentIndex(), 1);
        QCOMPARE(s->editions()->changeEditionTimes(), 0);
        QCOMPARE(s->editions()->changeChapterOffset(), 0.0f);
        QCOMPARE(ScriptedEngine::layouts, layouts); // nothing laid out again
    }

    void switchWithSpacerAndBack() {
        storeBook(5, switchBook(390));
        auto *s = openWhole(5);
        QVERIFY(s);
        auto *sc = screen(s);
        s->gotoNextPage(); // zh page 1: paragraph 2 ends first there
        s->editions()->segmentAction(2);
        // Paragraph 2 starts at 390, 10 points below the top of page 1: a 370-point spacer.
        QCOMPARE(s->editions()->changeChapterOffset(), 370.0f);
        QCOMPARE(s->editions()->jumpToPageID(), 2);
        QVERIFY(sc->waiting);
        QCOMPARE(sc->waitText, QStringLiteral("请稍等"));
        QTRY_COMPARE(s->editions()->changeEditionTimes(), 1);
        QVERIFY(!sc->waiting);
        QCOMPARE(s->currentIndex(), 2);
        const auto landed = ZVRDBAction::sharedDBAction().queryBookState(5, "0");
        QCOMPARE(landed->languageType, 2);
        QCOMPARE(landed->pageNumber, s->page()->pageId);
        QCOMPARE(s->pageState().changeChapterIndex, 0);
        QCOMPARE(s->pageState().changeChapterOffset, 370.0f);
        QCOMPARE(s->pageState().pageLabel, QStringLiteral("3"));
        QVERIFY(s->editions()->readingChangeBook());
        QCOMPARE(s->currentBookEdition(), s->editions()->readingChangeBook()->englishBookEdition);
        const auto relaid = s->currentBookEdition()->chapters.at(0);
        QCOMPARE(relaid->paragraphArray().at(1)->paragraphId, 2);
        QCOMPARE(relaid->paragraphArray().at(1)->paragraphStartOffset, 760.0); // top of page 2
        QCOMPARE(s->page()->pageOffsetH, 760.0f);
        // The book's own English chapter is untouched.
        QCOMPARE(s->readingBook()
                     ->englishBookEdition->chapters.at(0)
                     ->paragraphArray()
                     .at(1)
                     ->paragraphStartOffset,
                 390.0);

        // Back to Chinese: the old edition is now the copy's. Paragraph 2 (760..860) ends first
        // on page 2; in Chinese it starts at 200 on page 0: a 180-point spacer, landing on page 1.
        s->editions()->segmentAction(1);
        QCOMPARE(s->editions()->changeChapterOffset(), 180.0f);
        QTRY_COMPARE(s->editions()->changeEditionTimes(), 2);
        QCOMPARE(s->currentLang(), 1);
        QCOMPARE(s->currentIndex(), 1);
        QCOMPARE(s->currentBookEdition(), s->editions()->readingChangeBook()->chineseBookEdition);

        // From the first page of the re-laid-out chapter (paragraph 1 only): a direct landing
        // that resets the counter.
        s->gotoPrevPage();
        QCOMPARE(s->currentIndex(), 0);
        s->editions()->segmentAction(2);
        QCOMPARE(s->editions()->changeEditionTimes(), 0);
        QCOMPARE(s->currentIndex(), 0);
        QCOMPARE(s->pageState().changeChapterIndex, -1);
    }

    // A chapter that cannot be laid out again for a switch: the switch lands, without a spacer,
    // on the page where the aligned paragraph starts; the chapter keeps its pages.
    void failedRelayoutLandsOnTheParagraphsPage() {
        storeBook(5, switchBook(390));
        auto *s = openWhole(5);
        QVERIFY(s);
        auto *sc = screen(s);
        s->gotoNextPage();
        ScriptedEngine::failing = {QStringLiteral("c.1001.html")};
        s->editions()->segmentAction(2);
        QVERIFY(sc->waiting);
        QTRY_VERIFY(!sc->waiting);
        QCOMPARE(s->currentLang(), 2);
        QCOMPARE(s->editions()->changeEditionTimes(), 0);
        QCOMPARE(s->currentBookEdition(), s->readingBook()->englishBookEdition);
        // English paragraph 2 starts at 390: page 1.
        QCOMPARE(s->currentIndex(), 1);
        QCOMPARE(s->page()->pageId, 1);
        QCOMPARE(s->pageState().changeChapterIndex, -1);
        QCOMPARE(s->pageState().changeChapterOffset, 0.0f);
        // 390 + 100 + 4 x 300 points: 5 pages, and 2 of the next chapter.
        QCOMPARE(s->currentBookEdition()->chapters.at(0)->pageArray().size(), 5);
        QCOMPARE(s->currentBookEdition()->pageArray.size(), 7);
    }

    // While the chapter is laid out again for a switch the page does not turn; a jump gives the
    // switch up and lands where it was asked to.
    void jumpDuringASwitchGivesItUp() {
        storeBook(5, switchBook(390));
        auto *s = openWhole(5);
        QVERIFY(s);
        auto *sc = screen(s);
        s->gotoNextPage();
        ScriptedEngine::holding = {QStringLiteral("c.1001.html")};
        s->editions()->segmentAction(2);
        QVERIFY(sc->waiting);
        s->gotoNextPage();
        QCOMPARE(s->currentIndex(), 1);
        s->editions()->segmentAction(1); // a second switch waits for the first
        QCOMPARE(s->currentLang(), 2);
        s->jumpToContent(1);
        QVERIFY(!sc->waiting);
        QCOMPARE(s->currentBookEdition(), s->readingBook()->englishBookEdition);
        QCOMPARE(s->page()->chapterId, 1);
        QCOMPARE(s->currentIndex(), 5);
        QCOMPARE(s->editions()->changeEditionTimes(), 0);
        s->gotoNextPage();
        QCOMPARE(s->currentIndex(), 6);
    }

    // Before both editions are laid out a switch does nothing visible.
    void switchBeforeLayoutDoesNothing() {
        storeBook(5, switchBook());
        ScriptedEngine::holding = {QStringLiteral("c.1002.html")}; // never laid out
        auto *s = open(5);
        QVERIFY(s);
        QTRY_VERIFY(!ScriptedEngine::held.isEmpty());
        QVERIFY(!s->editions()->allParsed());
        const int loads = screen(s)->loads;
        s->editions()->changeLanguageEdition(2);
        QCOMPARE(s->currentLang(), 1);
        QCOMPARE(s->pageState().langType, 1);
        QCOMPARE(s->currentBookEdition(), s->readingBook()->chineseBookEdition);
        s->editions()->segmentAction(2);
        QCOMPARE(s->currentLang(), 1);
        QCOMPARE(s->segmentImageName(), QStringLiteral("chinese-selected.png"));
        QVERIFY(!screen(s)->waiting);
        QCOMPARE(screen(s)->loads, loads);
    }

    void oneChapterBookBecomesSwitchable() {
        zvrtest::EpubBuilder b;
        b.addChapter(1001, body({{1, 200}, {2, 200}}), body({{1, 200}, {2, 200}}));
        storeBook(9, b);
        auto *s = open(9);
        QVERIFY(s);
        QTRY_VERIFY(s->editions()->allParsed());
        QVERIFY(s->messages().contains(QStringLiteral("本书已加载完毕")));
        QVERIFY(s->readingBook()->englishBookEdition->allFilesParsed);
        s->editions()->segmentAction(2);
        QCOMPARE(s->currentLang(), 2);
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
        auto *s = open(6);
        QVERIFY(s);
        s->editions()->segmentAction(2);
        QCOMPARE(s->messages().last(), QStringLiteral("抱歉,本书没有对应译文版本"));
        QCOMPARE(s->currentLang(), 1);
    }
};

QTEST_MAIN(TestReadingSession)
#include "tst_readingsession.moc"
