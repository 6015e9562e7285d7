// The reader's bottom bar used as a reader would: clicks on its named buttons, the page slider
// and "back", font sizes, night mode, the bookmark button and the bookmark list.
#include "Logic/Reading/ZVRBookmarkLogic.h"
#include "Models/ZVRAccount.h"
#include "Models/ZVRBookMark.h"
#include "Models/ZVRNote.h"
#include "Models/ZVRParagraph.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Platform/ui/Label.h"
#include "Utils/ZVRDBAction.h"
#include "Views/Reading/ZVRBookmarkCellView.h"
#include "Views/Reading/ZVRBookmarkView.h"
#include "Views/Reading/ZVRBottomViewController.h"
#include "Views/Reading/ZVRNotesView.h"
#include "Views/Reading/ZVRSlider.h"
#include "Views/Reading/ZVRSwitchView.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>
#include <QTest>

using namespace platform::ui;

namespace {
// Stands in for the reading screen's side of the bookmark button.
class Reader : public QObject, public ZVRBottomViewDelegate {
public:
    QList<bool> states;
    void updateBookMarkState(bool state) override { states << state; }
};

// Every post of the names the bar sends, in order.
class Recorder : public QObject {
public:
    QList<platform::Notification> posts;
    Recorder() {
        for (const char *name :
             {"pushWebViewToRight", "jumpToContent", "FONTSIZECHANGED", "gotoBookMark"})
            platform::NotificationCenter::defaultCenter().addObserver(
                this, QString::fromLatin1(name),
                [this](const platform::Notification &n) { posts << n; });
    }
    QStringList names() const {
        QStringList out;
        for (const auto &p : posts)
            out << p.name;
        return out;
    }
};

template <typename T> T *child(QWidget *root, const char *name) {
    auto *w = root->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

void click(QWidget *w, QPoint at = QPoint(-1, -1)) {
    if (at.x() < 0)
        at = w->rect().center();
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
}
} // namespace

class TestBottomBar : public QObject {
    Q_OBJECT
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    std::unique_ptr<ZVRBottomViewController> m_bar;
    std::unique_ptr<Reader> m_reader;
    std::unique_ptr<Recorder> m_rec;

    QWidget *root() { return m_bar->view(); }
    Button *menu(int tag) {
        return root()->findChild<Button *>(QStringLiteral("menuButton%1").arg(tag));
    }

private slots:
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        ZVRDBAction::sharedDBAction().startMergeData();
        platform::UserDefaults::standard().setObject("accountID", "0");
        ZVRAccount account;
        account.accountID = "0";
        account.fontSize = 18;
        QVERIFY(ZVRDBAction::sharedDBAction().saveAccount(account));
        m_reader = std::make_unique<Reader>();
        m_rec = std::make_unique<Recorder>();
        m_bar = std::make_unique<ZVRBottomViewController>();
        m_bar->delegate = m_reader.get();
        m_bar->bookId = 7;
        m_bar->accountId = "0";
        m_bar->edition = 1;
        m_bar->chineseContents = QStringList{"第一章", "第二章", "第三章"};
        m_bar->currentChapterId = 1;
        root()->show();
    }
    void cleanup() {
        m_bar.reset();
        m_rec.reset();
        m_reader.reset();
        m_env.reset();
    }

    void sliderBackSwapsTheTwoLastPositions() {
        m_bar->setPages(9, 100); // opened on page 10 of 100
        QSignalSpy chosen(m_bar.get(), &ZVRBottomViewController::pageChosen);
        click(menu(2));
        auto *slider = child<ZVRSlider>(root(), "slider");
        auto *label = child<Label>(root(), "pageLabel");
        QCOMPARE(label->text(), QStringLiteral("第10页/共100页"));
        // Thumb radius 11 over a 220-point track: page v sits at x = 11 + (v - 1) x 2.
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(11 + 49 * 2, 11));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(11 + 49 * 2, 11));
        QCOMPARE(label->text(), QStringLiteral("第50页/共100页"));
        QCOMPARE(chosen.last().at(0).toInt(), 49);
        QCOMPARE(chosen.last().at(1).toBool(), true);

        auto *back = child<Button>(root(), "backReadButton");
        click(back);
        QCOMPARE(label->text(), QStringLiteral("第10页/共100页"));
        QCOMPARE(int(slider->value()), 10);
        QCOMPARE(chosen.last().at(0).toInt(), 9);
        click(back);
        QCOMPARE(label->text(), QStringLiteral("第50页/共100页"));
        QCOMPARE(chosen.last().at(0).toInt(), 49);
    }

    // Pages turned since the slider last chose one: "back" returns to the page the slider was
    // opened from, not to the page the book was opened on.
    void sliderBackReturnsToThePageItWasOpenedFrom() {
        m_bar->setPages(0, 100);  // opened on page 1
        m_bar->showPage(29, 100); // read on to page 30, then the bars are shown
        QSignalSpy chosen(m_bar.get(), &ZVRBottomViewController::pageChosen);
        click(menu(2));
        auto *slider = child<ZVRSlider>(root(), "slider");
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(11 + 49 * 2, 11));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(11 + 49 * 2, 11));
        QCOMPARE(chosen.last().at(0).toInt(), 49);
        click(child<Button>(root(), "backReadButton"));
        QCOMPARE(chosen.last().at(0).toInt(), 29);
        QCOMPARE(child<Label>(root(), "pageLabel")->text(), QStringLiteral("第30页/共100页"));
        // Opened again on the page "back" showed, "back" still swaps the two last positions.
        m_bar->sendHidden();
        click(menu(2));
        click(child<Button>(root(), "backReadButton"));
        QCOMPARE(chosen.last().at(0).toInt(), 49);
    }

    // A run of key steps on the slider is one choice, as a drag is: "back" returns to where the
    // run began. Steps: "R" Right, "L" Left, "D" Page Down, a number a drag to that page, "B"
    // "back" (which ends a run).
    void sliderBackAfterKeySteps_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("backTo");      // the page "back" shows then (from 1)
        QTest::addColumn<int>("backAgainTo"); // and a second "back"
        QTest::newRow("keys") << QStringList{"R", "D", "L"} << 2 << 12;
        QTest::newRow("keys back to the start") << QStringList{"R", "L"} << 2 << 2;
        QTest::newRow("keys, then a drag") << QStringList{"R", "D", "50"} << 13 << 50;
        QTest::newRow("a drag, then keys") << QStringList{"50", "R", "R"} << 50 << 52;
        QTest::newRow("keys, back, keys") << QStringList{"R", "D", "B", "L"} << 2 << 1;
    }
    void sliderBackAfterKeySteps() {
        QFETCH(QStringList, steps);
        QFETCH(int, backTo);
        QFETCH(int, backAgainTo);
        m_bar->setPages(1, 100); // opened on page 2 of 100
        QSignalSpy chosen(m_bar.get(), &ZVRBottomViewController::pageChosen);
        click(menu(2));
        auto *slider = child<ZVRSlider>(root(), "slider");
        auto *back = child<Button>(root(), "backReadButton");
        for (const QString &step : steps) {
            const int before = chosen.size();
            if (step == "B") {
                click(back);
            } else if (step == "R" || step == "L" || step == "D") {
                QTest::keyClick(slider, step == "R"   ? Qt::Key_Right
                                        : step == "L" ? Qt::Key_Left
                                                      : Qt::Key_PageDown);
            } else {
                const int x = 11 + (step.toInt() - 1) * 2;
                QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(x, 11));
                QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(x, 11));
            }
            QVERIFY2(chosen.size() > before, qPrintable("no page chosen by " + step));
            QCOMPARE(chosen.last().at(1).toBool(), true);
        }
        click(back);
        QCOMPARE(chosen.last().at(0).toInt(), backTo - 1);
        QCOMPARE(int(slider->value()), backTo);
        click(back);
        QCOMPARE(chosen.last().at(0).toInt(), backAgainTo - 1);
    }

    void fontSizes_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("posted"); // 0: nothing posted
        QTest::addColumn<QString>("image");
        QTest::newRow("16") << 1 << 16 << "fontSize1.png";
        QTest::newRow("18 is the account's") << 2 << 0 << "fontSize2.png";
        QTest::newRow("20") << 3 << 20 << "fontSize3.png";
    }
    void fontSizes() {
        QFETCH(int, tag);
        QFETCH(int, posted);
        QFETCH(QString, image);
        click(menu(3));
        QCOMPARE(m_bar->stripImageName(), QStringLiteral("readingMenu44.png"));
        auto *bar = child<ImageView>(root(), "fontMenuBar");
        QCOMPARE(bar->image().name(), QStringLiteral("fontSize2.png")); // the account's size
        m_rec->posts.clear();
        click(child<Button>(root(), QStringLiteral("fontButton%1").arg(tag).toLatin1()));
        const QStringList names = m_rec->names();
        if (posted == 0) {
            QVERIFY(!names.contains("FONTSIZECHANGED"));
        } else {
            QCOMPARE(names.count("FONTSIZECHANGED"), 1);
            const auto &n = m_rec->posts[names.indexOf("FONTSIZECHANGED")];
            QCOMPARE(n.userInfo.value("fontSize").toInt(), posted);
        }
        QCOMPARE(bar->image().name(), image);
    }

    void fontTagOutsideRangeIsIgnored() {
        m_bar->fontSizeChanged(4);
        m_bar->fontSizeChanged(0);
        QVERIFY(m_rec->posts.isEmpty());
    }

    void nightModeSwitchToggles() {
        click(menu(1));
        auto *sw = child<ZVRSwitchView>(root(), "nightModeSwitch");
        QVERIFY(sw->isVisible());
        QCOMPARE(sw->titleForLabel(1), QStringLiteral("夜间"));
        auto *drawerBg = child<ImageView>(root(), "contentBGView");
        QCOMPARE(drawerBg->image().name(), QStringLiteral("day_muluback.png"));
        click(sw);
        QVERIFY(platform::UserDefaults::standard().boolForKey("nightMode"));
        QCOMPARE(drawerBg->image().name(), QStringLiteral("nig_muluback.png"));
        click(sw);
        QVERIFY(!platform::UserDefaults::standard().boolForKey("nightMode"));
        QCOMPARE(drawerBg->image().name(), QStringLiteral("day_muluback.png"));
        // Another strip button hides the switch again.
        click(menu(2));
        QVERIFY(!sw->isVisible());
    }

    void brightnessSliderStaysAboveTwoTenths() {
        click(menu(1));
        auto *s = child<ZVRSlider>(root(), "nightModeSlider");
        QCOMPARE(s->value(), 1.0f);
        QTest::mousePress(s, Qt::LeftButton, {}, QPoint(0, 5));
        QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(0, 5));
        QCOMPARE(s->value(), 0.2f);
    }

    // Reached with Tab, the sliders move by the arrow keys (a page, or a twentieth of the
    // brightness) and by Page Up and Page Down (ten pages, a fifth), each press as a short drag
    // and its release: the page slider chooses its page.
    void slidersMoveByTheKeys_data() {
        QTest::addColumn<int>("strip");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<float>("expected");
        const auto keys = [](std::initializer_list<int> k) { return QList<int>(k); };
        QTest::newRow("page: right, up")
            << 2 << "slider" << keys({Qt::Key_Right, Qt::Key_Up}) << 12.0f;
        QTest::newRow("page: left, down")
            << 2 << "slider" << keys({Qt::Key_Left, Qt::Key_Down}) << 8.0f;
        QTest::newRow("page: page down") << 2 << "slider" << keys({Qt::Key_PageDown}) << 20.0f;
        QTest::newRow("page: page up, past the first")
            << 2 << "slider" << keys({Qt::Key_PageUp, Qt::Key_PageUp}) << 1.0f;
        QTest::newRow("page: past the last")
            << 2 << "slider" << QList<int>(12, Qt::Key_PageDown) << 100.0f;
        QTest::newRow("brightness: left twice")
            << 1 << "nightModeSlider" << keys({Qt::Key_Left, Qt::Key_Left}) << 0.9f;
        QTest::newRow("brightness: page up, to the least")
            << 1 << "nightModeSlider"
            << keys(
                   {Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_PageUp})
            << 0.2f;
        QTest::newRow("brightness: right at the most")
            << 1 << "nightModeSlider" << keys({Qt::Key_Right}) << 1.0f;
    }
    void slidersMoveByTheKeys() {
        QFETCH(int, strip);
        QFETCH(QString, name);
        QFETCH(QList<int>, keys);
        QFETCH(float, expected);
        m_bar->setPages(9, 100); // on page 10 of 100
        QSignalSpy chosen(m_bar.get(), &ZVRBottomViewController::pageChosen);
        click(menu(strip));
        auto *slider = child<ZVRSlider>(root(), qPrintable(name));
        QVERIFY(platform::ui::KeyboardFocus::isTarget(slider));
        QCOMPARE(slider->focusPolicy(), Qt::TabFocus); // a click gives it no focus
        slider->setFocus(Qt::TabFocusReason);
        const float start = slider->value();
        QSignalSpy moved(slider, &ZVRSlider::valueChanged);
        QSignalSpy released(slider, &ZVRSlider::released);
        for (int key : keys)
            QTest::keyClick(slider, Qt::Key(key));
        QCOMPARE(slider->value(), expected);
        if (name == QLatin1String("slider")) {
            QVERIFY(!chosen.isEmpty());
            QCOMPARE(chosen.last().at(0).toInt(), int(expected) - 1);
            QCOMPARE(child<Label>(root(), "pageLabel")->text(),
                     QStringLiteral("第%1页/共100页").arg(int(expected)));
        }
        // Every press that moved it moved it as a drag and its release do; one at the end of
        // the track moves nothing.
        QCOMPARE(moved.isEmpty(), qFuzzyCompare(start, expected));
        QCOMPARE(released.size(), moved.size());
    }

    void bookmarkButton() {
        auto *mark = child<ImageView>(root(), "bookMarkImageView");
        // Not laid out yet: nothing happens.
        click(menu(4));
        QVERIFY(m_reader->states.isEmpty());
        QCOMPARE(m_bar->stripImageName(), QStringLiteral("readingMenu11.png"));
        m_bar->canClicked = true;
        click(menu(4));
        click(menu(4));
        QCOMPARE(m_reader->states, (QList<bool>{true, false}));
        QVERIFY(!mark->isVisible());
        m_bar->setBookMarkState(true);
        QVERIFY(mark->isVisible());
        // With the contents drawer open the button changes nothing.
        click(menu(0));
        click(menu(4));
        QCOMPARE(m_reader->states.size(), 2);
        QCOMPARE(m_bar->stripImageName(), QStringLiteral("readingMenu11.png"));
        QVERIFY(m_bar->isShowBookMark);
    }

    void touchBesideTheOpenDrawerClosesIt() {
        m_bar->canClicked = true;
        QSignalSpy hide(m_bar.get(), &ZVRBottomViewController::barsShouldHide);
        click(menu(0));
        QCOMPARE(m_rec->posts.last().object.toString(), QStringLiteral("0"));
        m_rec->posts.clear();
        m_bar->touchAt(QPointF(100, 100));
        QVERIFY(m_rec->posts.isEmpty());
        QCOMPARE(hide.count(), 0);
        click(root(), QPoint(300, 100));
        QCOMPARE(m_rec->names(), QStringList{"pushWebViewToRight"});
        QVERIFY(!m_rec->posts[0].object.isValid());
        QCOMPARE(hide.count(), 1);
        QVERIFY(!m_bar->pushedAside());
    }

    // "目录" opens the drawer and, pressed again, closes it: the page comes back and the bars
    // stay. Every press opens or closes it in turn.
    void contentsButtonOpensAndClosesTheDrawer_data() {
        QTest::addColumn<int>("presses");
        QTest::newRow("once: open") << 1;
        QTest::newRow("twice: closed") << 2;
        QTest::newRow("three times: open again") << 3;
        QTest::newRow("four times: closed again") << 4;
    }
    void contentsButtonOpensAndClosesTheDrawer() {
        QFETCH(int, presses);
        m_bar->canClicked = true;
        QSignalSpy hide(m_bar.get(), &ZVRBottomViewController::barsShouldHide);
        for (int i = 0; i < presses; ++i)
            click(menu(0));
        const bool open = presses % 2 == 1;
        QCOMPARE(m_bar->pushedAside(), open);
        QCOMPARE(m_rec->names(), QStringList(presses, QStringLiteral("pushWebViewToRight")));
        // The last post asks for the page aside ("0") or back in place (no object).
        QCOMPARE(m_rec->posts.last().object.isValid(), open);
        QCOMPARE(platform::ui::frame(child<QWidget>(root(), "contentView")).y(),
                 open ? 0.0 : double(m_bar->screenHeight));
        QCOMPARE(m_bar->stripImageName(),
                 open ? QStringLiteral("readingMenu11.png") : QStringLiteral("readingMenu00.png"));
        QCOMPARE(hide.count(), 0);
        // Closed by its button, the drawer leaves the bookmark button working.
        if (!open) {
            click(menu(4));
            QCOMPARE(m_reader->states, QList<bool>{true});
        }
    }

    // 亮度, 页码 and 字体 each open their panel and, pressed again, close it; another button
    // in between moves from one panel to the other.
    void panelButtonsOpenAndCloseTheirPanels_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("strip");
        QTest::newRow("brightness") << 1 << "nightModeView"
                                    << "readingMenu22.png";
        QTest::newRow("page") << 2 << "percentView"
                              << "readingMenu33.png";
        QTest::newRow("font") << 3 << "fontView"
                              << "readingMenu44.png";
    }
    void panelButtonsOpenAndCloseTheirPanels() {
        QFETCH(int, tag);
        QFETCH(QString, panel);
        QFETCH(QString, strip);
        m_bar->canClicked = true;
        m_bar->setPages(0, 10);
        QWidget *view = child<QWidget>(root(), qPrintable(panel));
        auto *sw = child<ZVRSwitchView>(root(), "nightModeSwitch");
        const double away = m_bar->screenHeight;
        auto openNow = [&] { return platform::ui::frame(view).y() < away; };
        for (int round = 0; round < 2; ++round) {
            click(menu(tag));
            QVERIFY(openNow());
            QCOMPARE(m_bar->openPanelTag(), tag);
            QCOMPARE(m_bar->stripImageName(), strip);
            QCOMPARE(sw->isVisible(), tag == 1);
            click(menu(tag));
            QVERIFY2(!openNow(), "pressed again, the panel stayed open");
            QCOMPARE(m_bar->openPanelTag(), -1);
            QCOMPARE(m_bar->stripImageName(), QStringLiteral("readingMenu00.png"));
            QVERIFY(!sw->isVisible());
            QVERIFY(!m_bar->pushedAside());
        }
        // Another panel's button opens that one; this button then opens its own again.
        const int other = tag == 3 ? 1 : tag + 1;
        click(menu(tag));
        click(menu(other));
        QVERIFY(!openNow());
        QCOMPARE(m_bar->openPanelTag(), other);
        click(menu(tag));
        QVERIFY(openNow());
        QCOMPARE(m_bar->openPanelTag(), tag);
        // The drawer and the bookmark button close it as before.
        click(menu(0));
        QCOMPARE(m_bar->openPanelTag(), -1);
        click(menu(0));
        click(menu(tag));
        QCOMPARE(m_bar->openPanelTag(), tag);
        m_bar->sendHidden();
        QVERIFY(!openNow());
        click(menu(tag));
        QVERIFY(openNow());
    }

    // The drawer opened again lists the notes written since it was last open, on whichever of
    // its tabs it opens.
    void reopenedDrawerListsNewNotes() {
        m_bar->canClicked = true;
        click(menu(0));
        click(child<Button>(root(), "noteBtn"));
        auto *notes = child<ZVRNotesView>(root(), "notesView");
        QVERIFY(notes->isVisible());
        QCOMPARE(notes->model().rows().size(), 0);
        click(menu(0)); // closed
        ZVRNote note;
        note.bookID = 0; // the bar's book has no server id
        note.accountID = 0;
        note.chapterID = 1;
        note.chapterIndex = 0;
        note.startParagraphId = note.endParagraphId = 1;
        note.endOffset = 4;
        note.selectString = QStringLiteral("一段文字");
        note.noteContent = QStringLiteral("written meanwhile");
        note.language = 1;
        QVERIFY(ZVRDBAction::sharedDBAction().insertNote(note));
        click(menu(0));
        QVERIFY(notes->isVisible());
        QCOMPARE(notes->model().rows().size(), 1);
        QCOMPARE(notes->model().rows().at(0).text, QStringLiteral("written meanwhile"));
    }

    // A jump from the drawer puts the page back: the bookmark button and a touch on the bar's
    // view work again at once, with no touch beside the drawer first.
    void jumpFromTheDrawerClosesIt() {
        m_bar->canClicked = true;
        QSignalSpy hide(m_bar.get(), &ZVRBottomViewController::barsShouldHide);
        click(menu(0));
        QVERIFY(m_bar->pushedAside());
        m_bar->closeDrawer(); // what the reading screen does when the jump lands
        QVERIFY(!m_bar->pushedAside());
        QCOMPARE(m_bar->stripImageName(), QStringLiteral("readingMenu00.png"));
        QCOMPARE(platform::ui::frame(child<QWidget>(root(), "contentView")).y(),
                 double(m_bar->screenHeight));
        click(menu(4));
        QCOMPARE(m_reader->states, QList<bool>{true});
        m_bar->touchAt(QPointF(160, 100));
        QCOMPARE(hide.count(), 1);
    }

    void contentsRowOfTheChapterOnScreenCannotBeTapped() {
        m_bar->canClicked = true;
        click(menu(0));
        QCoreApplication::processEvents();
        auto *table = child<TableView>(root(), "tableView");
        QCOMPARE(table->numberOfRowsInSection(0), 3);
        auto *current = table->cellForRowAtIndexPath(IndexPath::forRow(1, 0));
        QVERIFY(current);
        QVERIFY(!isUserInteractionEnabled(current));
        m_rec->posts.clear();
        m_bar->didSelectRowAtIndexPath(table, IndexPath::forRow(1, 0));
        QVERIFY(m_rec->posts.isEmpty());
        auto *other = table->cellForRowAtIndexPath(IndexPath::forRow(2, 0));
        QVERIFY(other);
        click(other, QPoint(100, 20));
        QCOMPARE(m_rec->names(), QStringList{"jumpToContent"});
        QCOMPARE(m_rec->posts[0].object.toInt(), 2);
    }

    void bookmarkListShowsTheEditionAndJumps() {
        auto top = std::make_shared<ZVRParagraph>();
        top->paragraphId = 4;
        top->paragraphStartOffset = 0;
        top->paragraphEndOffset = 100;
        QVERIFY(ZVRBookmarkLogic::addBookmark(
            ZVRBookmarkLogic::makeBookmark(7, "0", 1, 2, *top, 50, 1, 0.1f, "中文书签")));
        QVERIFY(ZVRBookmarkLogic::addBookmark(
            ZVRBookmarkLogic::makeBookmark(7, "0", 2, 2, *top, 50, 1, 0.1f, "English mark")));
        m_bar->canClicked = true;
        click(menu(0));
        click(child<Button>(root(), "bookMarkBtn"));
        auto *panel = child<ZVRBookmarkView>(root(), "bmView");
        QVERIFY(panel->isVisible());
        QVERIFY(!panel->bookmarkImage->isVisible());
        QCOMPARE(panel->bookmark.size(), 1);
        QCoreApplication::processEvents();
        auto *cell = panel->bookmarkTable->cellForRowAtIndexPath(IndexPath::forRow(0, 0));
        QVERIFY(cell);
        auto *row = qobject_cast<ZVRBookmarkCellView *>(viewWithTag(cell->contentView(), 5));
        QVERIFY(row);
        QCOMPARE(row->contentLabel->text(), QStringLiteral("中文书签"));
        QVERIFY(!row->dateLabel->text().isEmpty());
        m_rec->posts.clear();
        click(cell, QPoint(100, 30));
        QCOMPARE(m_rec->names(), QStringList{"gotoBookMark"});
        const auto chosen =
            m_rec->posts[0].object.toMap().value("bookmark").value<std::shared_ptr<ZVRBookMark>>();
        QVERIFY(chosen);
        QCOMPARE(chosen->log, QStringLiteral("中文书签"));
        QCOMPARE(chosen->paragraphOffset, 0.5f);

        // The English edition lists only its own bookmark (the drawer closed and opened again).
        m_bar->edition = 2;
        click(menu(0));
        QVERIFY(!m_bar->pushedAside());
        click(menu(0));
        QCOMPARE(panel->bookmark.size(), 1);
        QCOMPARE(panel->bookmark[0]->log, QStringLiteral("English mark"));
    }
};

QTEST_MAIN(TestBottomBar)
#include "tst_bottombar.moc"
