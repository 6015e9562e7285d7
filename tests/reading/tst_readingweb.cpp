// The edition switch on the real web engine: the paragraph at the top of the page before the
// switch starts at the top of the page shown after it.

#include "Models/ZVRBook.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRPage.h"
#include "Models/ZVRParagraph.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/Window.h"
#include "Utils/ZVRChapter.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRFileManager.h"
#include "Views/Reading/ZVRReadingMath.h"
#include "Views/Reading/ZVRReadingViewController.h"
#include "ZVRRootViewController.h"

#include "support/EpubBuilder.h"
#include "support/TestEnvironment.h"

#include <QtTest>

class TestReadingWeb : public QObject {
    Q_OBJECT
private slots:
    void switchKeepsTheTopParagraph() {
        zvrtest::TestEnvironment env;
        ZVRDBAction::sharedDBAction().startMergeData();
        platform::ui::Animation::setInstant(true);
        platform::UserDefaults::standard().setObject(QStringLiteral("firstRead"),
                                                     QStringLiteral("Yes"));
        ZVRBook book;
        book.bookId = 3;
        book.bookServerId = 703;
        book.bookType = 1;
        QVERIFY(ZVRDBAction::sharedDBAction().saveBook(book));
        const auto fixture = zvrtest::EpubBuilder::plainBook(2, 24, 150);
        QVERIFY(fixture.writeBook(ZVRFileManager::getBookSavePath(3) + QStringLiteral("/3.zip"),
                                  QStringLiteral("3")));

        auto *hub = new ZVRRootViewController();
        auto *nav = new platform::ui::NavigationController(hub);
        platform::ui::Window window;
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
        const int base = int(nav->viewControllers().size());
        platform::NotificationCenter::defaultCenter().post(
            QStringLiteral("StartReadingEvent"),
            QVariantMap{{QStringLiteral("bookID"), QStringLiteral("3")}});
        ZVRReadingViewController *r = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (r = qobject_cast<ZVRReadingViewController *>(nav->topViewController())), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(r->allParsed(), 30000);

        // Try pages of the first chapter until one needs a spacer; each switch must land with the
        // aligned paragraph at the top of the shown page.
        bool sawSpacer = false;
        for (int page = 1; page < 4 && !sawSpacer; ++page) {
            while (r->currentLang != 1) {
                r->segmentAction(1);
                QTRY_VERIFY_WITH_TIMEOUT(r->currentLang == 1, 10000);
            }
            r->jumpToContent(0);
            for (int i = 0; i < page; ++i)
                r->gotoNextPage();
            const auto shown = r->contentViewController()->page();
            QCOMPARE(shown->pageId, page);
            const auto oldChapter = r->currentBookEdition->chapters.at(0);
            const auto p =
                ZVRReadingMath::firstParagraphOnPage(oldChapter->paragraphEndDict(), page);
            QVERIFY(p);
            r->segmentAction(2);
            QTRY_VERIFY_WITH_TIMEOUT(r->currentLang == 2 &&
                                         r->currentBookEdition->languageType == 2 &&
                                         r->contentViewController()->page()->chapterId == 0,
                                     10000);
            if (r->changeChapterOffset() > 0)
                QTRY_VERIFY_WITH_TIMEOUT(r->changeEditionTimes == 1, 10000);
            const auto landed = r->contentViewController()->page();
            const auto chapter = r->currentBookEdition->chapters.at(0);
            std::shared_ptr<ZVRParagraph> found;
            for (const auto &x : chapter->paragraphArray())
                if (x->paragraphId == *p)
                    found = x;
            QVERIFY(found);
            if (*p == oldChapter->paragraphArray().first()->paragraphId)
                continue;
            QCOMPARE(found->paragraphStartPage, landed->pageId);
            if (r->changeEditionTimes == 1) {
                sawSpacer = true;
                QVERIFY2(qAbs(found->paragraphStartOffset - double(landed->pageOffsetH)) < 1.0,
                         qPrintable(QStringLiteral("paragraph %1 at %2, page top %3")
                                        .arg(*p)
                                        .arg(found->paragraphStartOffset)
                                        .arg(landed->pageOffsetH)));
            }
        }
        QVERIFY(sawSpacer);
        r->backAction();
        QTRY_COMPARE(nav->viewControllers().size(), base);
        delete nav;
    }
};

QTEST_MAIN(TestReadingWeb)
#include "tst_readingweb.moc"
