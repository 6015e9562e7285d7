/*
 * Shows one book page in a web view and handles what the page tells it. A load hides the page
 * under a cover widget and posts a hold notice. When the load finishes, setUpPage applies colours
 * and helper scripts, measures the chapter's paragraphs once, scrolls to the page's offset and
 * draws note underlines. A final script's answer then uncovers the page, posts the continue notice
 * and tells the delegate. The page reports taps and selections as URLs with custom schemes,
 * arriving as navigations or bridge messages, and shouldStartLoadWithRequest handles both. The
 * edit menu is built from m_menuItems, filtered by canPerformAction, and its actions read the
 * selection from the page, or from the stored note when m_isSelectNote is set.
 */
#include "Views/Reading/ZVRWebView.h"

#include "Views/Reading/ZVRPageHelpers.h"
#include "Views/Reading/ZVRReadingColors.h"

#include "Platform/ui/EditMenu.h"

#include "Logic/Reading/ZVRNoteActions.h"
#include "Logic/Reading/ZVRPageTexts.h"
#include "Models/Layout/ZVRChapter.h"
#include "Models/Layout/ZVRLayoutMath.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRNote.h"
#include "Models/ZVRPage.h"
#include "Models/ZVRParagraph.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Screen.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/web/ScriptText.h"
#include "Platform/web/TouchBridge.h"
#include "Utils/ZVRDBAction.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStyleHints>

#include <algorithm>

namespace {

// Posted at each load start; kContinueToPage follows once the page is set up or the load has
// failed.
const QString kHoldPage = QStringLiteral("HoldPage");
const QString kContinueToPage = QStringLiteral("ContinueToPage");

} // namespace

ZVRWebView::ZVRWebView(QWidget *parent) : platform::WebView(parent) {
    setTouchBridgeEnabled(true);
    // Every navigation the page attempts is decided by shouldStartLoadWithRequest, which also acts
    // on the custom-scheme URLs the page uses to report taps and selections.
    setNavigationPolicy(
        [this](const NavigationRequest &r) { return shouldStartLoadWithRequest(r.url, r.type); });
    // Bridge messages are URLs as well and go through the same handler as navigations of type
    // Other.
    connect(this, &platform::WebView::bridgeMessage, this, &ZVRWebView::onBridgeMessage);
    connect(this, &platform::WebView::pageLoadStarted, this, &ZVRWebView::onLoadStarted);
    connect(this, &platform::WebView::pageLoadFinished, this, &ZVRWebView::onLoadFinished);
    // The edit menu on screen: the items the page view allows, each running its action here.
    connect(this, &ZVRWebView::menuRequested, this,
            [this](const QRectF &rect, const QList<MenuItem> &items) {
                QList<platform::ui::EditMenu::Item> entries;
                QPointer<ZVRWebView> self(this);
                // Each entry captures the action by value and the view through a QPointer, so a
                // menu that outlives the view runs nothing.
                for (const MenuItem &item : items) {
                    const MenuAction action = item.action;
                    entries.append({item.title, [self, action] {
                                        if (self)
                                            self->performMenuAction(action);
                                    }});
                }
                auto &menu = platform::ui::EditMenu::shared();
                menu.setMenuItems(entries);
                // Closed without a choice, the menu takes the selection with it.
                menu.setDismissAction([self] {
                    if (!self)
                        return;
                    self->evaluateScript(
                        QStringLiteral("window.getSelection().removeAllRanges();"));
                    self->menuWillDismiss();
                });
                menu.setTargetRect(rect, this);
                // By night the menu is as dark as the page; by day it keeps the desktop's look.
                const ZVRReadingColors colors = ZVRReadingColors::current();
                menu.setPalette(colors.night ? colors.palette() : QPalette());
                menu.setMenuVisible(true);
            });
    connect(this, &ZVRWebView::menuHideRequested, this,
            [] { platform::ui::EditMenu::shared().setMenuVisible(false); });

    // A mouse selects text by dragging across it or by a double click; the edit menu then opens
    // beside the selection, as it does on a phone when a selection ends, and a right click on a
    // selection or a note opens it too. A tap waits out the double-click time, so the first
    // click of a double click neither turns the page nor brings the bars.
    setContextMenuPolicy(Qt::DefaultContextMenu);
    platform::TouchBridge *bridge = touchBridge();
    // A single tap is held back for the double-click interval, so the first click of a double
    // click is not taken as a tap.
    bridge->setTapDelay(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    connect(bridge, &platform::TouchBridge::selectionFinished, this,
            [this] { showMenuForSelection(); });
    // A long press on text selects the word under it, as a double click does.
    connect(bridge, &platform::TouchBridge::longPressedOnText, this,
            [this](const QPointF &at) { selectWordAndShowMenu(at); });
    connect(bridge, &platform::TouchBridge::swiped, this, [this](qreal dx, qreal dy) {
        if (ZVRWebRefreshDelegate *d = m_delegate.get())
            d->swipeOnPage(dx, dy);
    });
    connect(bridge, &platform::TouchBridge::tapCutOff, this, [this] { tapBesideNotes(); });

    // The cover is a sibling in the parent widget, not a child of the web view, so it can be
    // raised over the view. showCover moves it when the view's parent changes.
    m_fakeView = new QWidget(parent);
    m_fakeView->setObjectName(QStringLiteral("fakeView"));
    m_fakeView->setAutoFillBackground(true);
    // A press on the page while the cover hides it reaches the page view all the same, which
    // tells it as the program's (the page cannot hear it yet).
    m_fakeView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_fakeView->hide();
    applyColours();

    // Fills the menu list before the first load, so it is never empty when a menu is requested.
    showSelectMenuController();
    auto &center = platform::NotificationCenter::defaultCenter();
    // A REFRESHWEBVIEW notice removes and redraws the underlines of the page shown.
    center.addObserver(this, QStringLiteral("REFRESHWEBVIEW"),
                       [this](const platform::Notification &) { refreshView(); });
}

ZVRWebView::~ZVRWebView() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The cover belongs to the parent widget. data() is null if the parent has already deleted it,
    // and deleting null does nothing.
    delete m_fakeView.data();
}

qint64 ZVRWebView::accountId() const {
    // The account whose notes are read and to which new notes are credited.
    return platform::UserDefaults::standard().integerForKey(QStringLiteral("accountID"));
}

int ZVRWebView::pageHeightPoints() const {
    return platform::Screen::pageHeight();
}

// ---------------------------------------------------------------- loading and set-up

void ZVRWebView::loadHTMLString(const QString &html, const QUrl &baseURL) {
    // The page may read the files of its own book only: the unpacked book folder that holds the
    // edition, else the base folder itself.
    QStringList folders;
    // A base URL that is not a local file leaves the folder list empty.
    if (baseURL.isLocalFile()) {
        QString dir = QFileInfo(baseURL.toLocalFile()).absoluteFilePath();
        // A base URL naming a file, or a path that is not a folder, is narrowed to its containing
        // folder.
        if (!QFileInfo(dir).isDir())
            dir = QFileInfo(dir).absolutePath();
        QDir d(dir);
        QString bookFolder = dir;
        // Walks up towards the root looking for an unpacked-edition folder and allows its parent.
        // For /b/Book/UnzippedEnglishEpub/OEBPS the allowed folder is /b/Book. The root itself is
        // never tested, and if nothing matches, the base folder is allowed.
        for (QDir up = d; !up.isRoot(); up.cdUp()) {
            const QString name = up.dirName();
            if (name == QLatin1String("UnzippedChineseEpub") ||
                name == QLatin1String("UnzippedEnglishEpub")) {
                QDir parentDir = up;
                parentDir.cdUp();
                bookFolder = parentDir.absolutePath();
                break;
            }
        }
        folders << bookFolder;
    }
    setAllowedFolders(folders);
    loadHtml(html, baseURL);
}

void ZVRWebView::onLoadStarted(quint64 id) {
    Q_UNUSED(id);
    // Drops the previous page's set-up and note-selection state, so a menu cannot act on a note of
    // the page that is being replaced.
    m_setUp = false;
    m_isSelectNote = false;
    showCover();
    showSelectMenuController();
    platform::NotificationCenter::defaultCenter().post(kHoldPage);
}

void ZVRWebView::onLoadFinished(quint64 id, bool ok) {
    // A failed load skips set-up but still marks the page set up and uncovers it, so
    // selectShownText is not blocked and listeners are released.
    m_loadFailed = !ok;
    if (!ok) {
        // Nothing to set up; the drivers must not stay on hold.
        m_setUp = true;
        hideCover();
        platform::NotificationCenter::defaultCenter().post(kContinueToPage);
        return;
    }
    setUpPage(id);
}

void ZVRWebView::applyColours() {
    if (m_fakeView) {
        QPalette pal = m_fakeView->palette();
        pal.setColor(QPalette::Window, ZVRReadingColors::current().background);
        m_fakeView->setPalette(pal);
    }
}

void ZVRWebView::showCover() {
    if (!m_fakeView)
        return;
    applyColours();
    // Follows the view to a new parent before showing, since the cover must share the view's
    // parent for the two geometries to match.
    if (parentWidget() && m_fakeView->parentWidget() != parentWidget())
        m_fakeView->setParent(parentWidget());
    // Without any parent, the cover cannot be placed and the page stays uncovered.
    if (!m_fakeView->parentWidget())
        return;
    // Both widgets share a parent, so geometry() places the cover exactly over the view.
    m_fakeView->setGeometry(geometry());
    m_fakeView->show();
    m_fakeView->raise();
}

void ZVRWebView::hideCover() {
    if (m_fakeView)
        m_fakeView->hide();
}

void ZVRWebView::defineHelpers() {
    evaluateScript(ZVRPageHelpers::script());
}

void ZVRWebView::setBodyColours() {
    const ZVRReadingColors colors = ZVRReadingColors::current();
    // Colours go on the first body element's inline style, overriding the chapter's own style
    // sheet.
    const QString body = QStringLiteral("document.getElementsByTagName('body')[0].style.");
    evaluateScript(
        body +
        QStringLiteral("backgroundColor='%1'").arg(ZVRReadingColors::css(colors.background)));
    evaluateScript(body + QStringLiteral("color='%1'").arg(ZVRReadingColors::css(colors.pageText)));
}

void ZVRWebView::setUpPage(quint64 id) {
    // The helpers are defined before the measuring and note scripts below, which call into
    // window.zvr.
    setBodyColours();
    applyColours();
    defineHelpers();

    const std::shared_ptr<ZVRChapter> chapter = m_chapter.lock();
    // Paragraphs are measured only while the chapter has none, so each chapter is measured once,
    // on the first page of it that is shown.
    if (chapter && chapter->paragraphArray().isEmpty())
        measureParagraphs(*this, chapter, m_langType, this, {});

    // On the page of the chapter being changed to, a spacer div m_changeChapterOffset pixels tall
    // goes before the first element and pushes the content down. An offset of 120.5 gives a height
    // of "120.500000px".
    if (m_page && m_page->chapterId == m_changeChapterIndex) {
        const QString offset = QString::number(double(m_changeChapterOffset), 'f', 6);
        evaluateScript(
            QStringLiteral("var div = document.createElement(\"div\");div.setAttribute(\"id\", "
                           "\"aaa\");div.style.height = \"%1px\";var "
                           "firstchild=document.body.firstElementChild; "
                           "document.body.insertBefore(div,firstchild);")
                .arg(offset));
    }
    // Pages are laid out side by side, so showing a page is a horizontal scroll. A pageOffset of
    // 1536 runs window.scroll(1536, 0), and a missing page scrolls to 0.
    evaluateScript(QStringLiteral(" function pageScroll(xOffset){window.scroll(xOffset,0); } "));
    evaluateScript(QStringLiteral("pageScroll(%1)")
                       .arg(QString::number(m_page ? double(m_page->pageOffset) : 0.0, 'f', 6)));

    showWebNotes();
    // Scripts run in order: when this one answers, everything above has been applied.
    evaluateScript(QStringLiteral("1"), this, [this, id](const QVariant &) {
        // An answer for an older load is ignored; otherwise a quick reload could uncover a page
        // that is still loading.
        if (id != currentLoadId())
            return; // a newer load took over; it reports for itself
        m_setUp = true;
        hideCover();
        platform::NotificationCenter::defaultCenter().post(kContinueToPage);
        if (ZVRWebRefreshDelegate *d = m_delegate.get())
            d->refreshFinished();
        Q_EMIT pageReady(id);
    });
}

void ZVRWebView::measureParagraphs(platform::WebView &view,
                                   const std::shared_ptr<ZVRChapter> &chapter, int language,
                                   QObject *context, std::function<void(bool)> done) {
    // The width and height are read now and captured, so a resize before the answer arrives does
    // not change the paragraph layout.
    const float h = float(view.height());
    const float w = float(view.width());
    // The callback holds the chapter only weakly. If the chapter is released first, done receives
    // false and nothing is stored.
    std::weak_ptr<ZVRChapter> weak = chapter;
    view.evaluateScript(ZVRLayoutMath::measureScript(true), context,
                        [weak, h, w, language, done = std::move(done)](const QVariant &v) {
                            const std::shared_ptr<ZVRChapter> c = weak.lock();
                            if (!c) {
                                if (done)
                                    done(false);
                                return;
                            }
                            const ZVRLayoutMath::Measurement m =
                                ZVRLayoutMath::parseMeasurement(v.toString());
                            if (!m.ok) {
                                ZVRLOG(QStringLiteral("could not measure the paragraphs of %1: %2")
                                           .arg(c->spinePath(), m.error));
                                if (done)
                                    done(false);
                                return;
                            }
                            // An lType of 0 counts as unset and takes the language passed in; a
                            // chapter with a language of its own keeps it.
                            if (c->lType() == 0)
                                c->setLType(language);
                            c->setParagraphsFromMeasurement(m, w, h, false);
                            if (done)
                                done(true);
                        });
}

// ---------------------------------------------------------------- the bridge

bool ZVRWebView::shouldStartLoadWithRequest(const QUrl &url, NavigationType type) {
    const QString scheme = url.scheme().toLower();
    // File navigations are allowed only for existing files inside the allowed folders, and never
    // through a clicked link.
    if (scheme == QLatin1String("file")) {
        // A link inside a chapter would put another file under the reader's page and chapter.
        if (type == NavigationType::LinkClicked)
            return false;
        const QString path = url.toLocalFile();
        return QFileInfo::exists(path) && isAllowedPath(path);
    }
    // The page reports a tapped or selected note underline. The menu list is rebuilt, and the
    // note's menu opens at the reported position.
    if (scheme == QLatin1String("selectspan")) {
        showSelectMenuController();
        showMenuBarForSpan(ZVRPageTexts::parametersWithString(url.query(QUrl::FullyEncoded)));
        return false;
    }
    // A numeric id names a note. The tap is passed to the delegate with the span's x and its top
    // within the page.
    if (scheme == QLatin1String("tapspan")) {
        const QMap<QString, QString> p =
            ZVRPageTexts::parametersWithString(url.query(QUrl::FullyEncoded));
        bool numeric = false;
        const int noteId = p.value(QStringLiteral("id")).toInt(&numeric);
        ZVRWebRefreshDelegate *d = m_delegate.get();
        if (!d)
            return false;
        if (!numeric) {
            // A span of the book's own mark-up, not a note: an ordinary tap.
            d->revertTapGesture(m_holdTapPoint);
            return false;
        }
        const int x = int(ZVRLayoutMath::integerValue(p.value(QStringLiteral("x"))));
        const int y = int(ZVRLayoutMath::integerValue(p.value(QStringLiteral("y"))));
        const int h = int(ZVRLayoutMath::integerValue(p.value(QStringLiteral("height"))));
        // The span's y and height are turned into a top within the page, using the page's vertical
        // offset and the page height.
        const int top = ZVRPageTexts::tapOffsetToTop(y, h, m_page ? m_page->pageOffsetH : 0.0f,
                                                     pageHeightPoints());
        d->tapSpan(noteId, x, top);
        return false;
    }
    if (scheme == QLatin1String("tapother")) {
        tapBesideNotes();
        return false;
    }
    // A new touch ends any note selection and hides the menu, so a menu for the old note cannot
    // linger.
    if (scheme == QLatin1String("touchstart")) {
        m_isSelectNote = false;
        showSelectMenuController();
        Q_EMIT menuHideRequested();
        return false;
    }
    // Web links and every other page: the page view shows book pages only.
    return false;
}

void ZVRWebView::onBridgeMessage(const QString &text) {
    // The yes-or-no answer is not needed for a message, only the handler's side effects.
    shouldStartLoadWithRequest(QUrl(text), NavigationType::Other);
}

void ZVRWebView::tapBesideNotes() {
    // A tap elsewhere dismisses a selection, as on a phone.
    evaluateScript(QStringLiteral("window.getSelection().removeAllRanges();"));
    // The delegate gets the last tap point the reading screen handed over, not a position read
    // from the page.
    if (ZVRWebRefreshDelegate *d = m_delegate.get())
        d->revertTapGesture(m_holdTapPoint);
}

bool ZVRWebView::pageTellsPress() const {
    // The page reports a press itself only when it can hear presses and the touch bridge is not
    // reporting that press for it.
    return pageHearsPresses() && !touchBridge()->programTellsPress();
}

void ZVRWebView::tapReleased() {
    // When the page cannot report the press, no note can be meant, and the release counts as a tap
    // beside the notes.
    if (!pageTellsPress()) {
        // No note of the page shown can be meant.
        tapBesideNotes();
        return;
    }
    touchBridge()->tapReleased();
}

// ---------------------------------------------------------------- the menu

void ZVRWebView::showSelectMenuController() {
    m_menuItems.clear();
    // The dictionary item is offered only for language type 2; the other four items are listed for
    // every language.
    if (m_langType == 2)
        m_menuItems << MenuItem{QStringLiteral("查词"), MenuAction::Dictionary};
    m_menuItems << MenuItem{QStringLiteral("分享"), MenuAction::Share}
                << MenuItem{QStringLiteral("搜索"), MenuAction::Search}
                << MenuItem{QStringLiteral("笔记"), MenuAction::CreateNote}
                << MenuItem{QStringLiteral("删除"), MenuAction::DeleteNote};
}

bool ZVRWebView::canPerformAction(MenuAction action) const {
    // DeleteNote and EditNote need a tapped note. CreateNote needs the page's last answer to
    // menuWillShow.
    switch (action) {
    case MenuAction::Dictionary:
    case MenuAction::Share:
    case MenuAction::Search:
        return true;
    case MenuAction::DeleteNote:
    case MenuAction::EditNote:
        return m_isSelectNote;
    case MenuAction::CreateNote:
        return m_canAddNote;
    }
    return false;
}

QList<ZVRWebView::MenuItem> ZVRWebView::visibleMenuItems() const {
    QList<MenuItem> out;
    for (const MenuItem &item : m_menuItems)
        if (canPerformAction(item.action))
            out << item;
    return out;
}

// The page is asked whether a note can be added, and done runs only after the answer is stored in
// m_canAddNote.
void ZVRWebView::menuWillShow(std::function<void()> done) {
    showAddNoteBtn([this, done = std::move(done)](bool canAdd) {
        m_canAddNote = canAdd;
        if (done)
            done();
    });
}

void ZVRWebView::menuWillDismiss() {
    m_isSelectNote = false;
}

void ZVRWebView::showSelectionMenuAt(const QRectF &rect) {
    // The visible items are chosen when the page's answer arrives, so CreateNote reflects the
    // current selection.
    menuWillShow([this, rect] { Q_EMIT menuRequested(rect, visibleMenuItems()); });
}

void ZVRWebView::showMenuBarForSpan(const QMap<QString, QString> &parameters) {
    setFocus();
    // From here until the menu closes or a new touch starts, actions work on the stored note
    // m_selectedNoteId rather than the page selection.
    m_isSelectNote = true;
    m_selectedNoteId = int(ZVRLayoutMath::integerValue(parameters.value(QStringLiteral("id"))));
    const double x = double(ZVRLayoutMath::integerValue(parameters.value(QStringLiteral("x"))));
    const double y = double(ZVRLayoutMath::integerValue(parameters.value(QStringLiteral("y"))));
    const int pageId = m_page ? m_page->pageId : 0;
    // The fallback rectangle moves y back by one page height per preceding page and drops the
    // fraction. A y of 2100 with page height 700 on page 2 gives a rectangle of 80 by 80 at (x,
    // 700).
    m_menuRect = QRectF(x, double(qint64(y - double(pageHeightPoints()) * pageId)), 80, 80);
    // The menu points at the note's underline as the page shows it; the arithmetic above only
    // when the page cannot say.
    evaluateJson(QStringLiteral("return window.zvr ? zvr.noteRect(%1) : null;")
                     .arg(platform::jsStringLiteral(QString::number(m_selectedNoteId))),
                 this, [this](bool ok, const QJsonValue &v) {
                     if (ok && v.isObject()) {
                         const QJsonObject o = v.toObject();
                         m_menuRect = QRectF(o.value("x").toDouble(), o.value("y").toDouble(),
                                             o.value("w").toDouble(), o.value("h").toDouble());
                     }
                     showSelectionMenuAt(m_menuRect);
                 });
}

void ZVRWebView::selectWordAndShowMenu(const QPointF &at) {
    // When the page finds no word at the point, no menu opens.
    evaluateJson(QStringLiteral("return window.zvr ? zvr.selectWordAt(%1, %2) : null;")
                     .arg(at.x())
                     .arg(at.y()),
                 this, [this](bool ok, const QJsonValue &v) {
                     if (!ok || !v.isObject())
                         return;
                     const QJsonObject o = v.toObject();
                     m_menuRect = QRectF(o.value("x").toDouble(), o.value("y").toDouble(),
                                         o.value("w").toDouble(), o.value("h").toDouble());
                     showSelectionMenuAt(m_menuRect);
                 });
}

void ZVRWebView::contextMenuEvent(QContextMenuEvent *event) {
    // The selection menu stands in for the platform's own commands (copy and the like): a right
    // click on a note's underline opens the note's menu, one on selected text the selection menu.
    event->accept();
    const QPoint at = event->pos();
    // A note under the pointer takes precedence. Its id, x and y are repacked as the parameters a
    // selectspan message carries, so both reach the note's menu by the same path.
    evaluateJson(
        QStringLiteral("return window.zvr ? zvr.noteAt(%1, %2) : null;").arg(at.x()).arg(at.y()),
        this, [this, at](bool ok, const QJsonValue &v) {
            if (ok && v.isObject()) {
                const QJsonObject o = v.toObject();
                showSelectMenuController();
                showMenuBarForSpan(
                    {{QStringLiteral("id"), o.value(QStringLiteral("id")).toString()},
                     {QStringLiteral("x"), QString::number(o.value("x").toInt())},
                     {QStringLiteral("y"), QString::number(o.value("y").toInt())}});
                return;
            }
            // With text selected, or a note already chosen, the menu opens at the selection's
            // rectangle. If the page cannot report one, it falls back to a 1-by-1 rectangle at the
            // pointer.
            if (!selectedText().isEmpty() || m_isSelectNote)
                showMenuForSelection(QRectF(QPointF(at), QSizeF(1, 1)));
            else
                selectWordAndShowMenu(QPointF(at)); // the word under the pointer
        });
}

// Without a fallback, as when a mouse selection ends, no menu opens if the page reports no
// selection rectangle.
void ZVRWebView::showMenuForSelection(std::optional<QRectF> fallback) {
    // The menu goes beside the selection's rectangle in the page.
    evaluateJson(QStringLiteral("return window.zvr ? zvr.selectionRect() : null;"), this,
                 [this, fallback](bool ok, const QJsonValue &v) {
                     if (!ok || !v.isObject()) {
                         if (fallback) {
                             m_menuRect = *fallback;
                             showSelectionMenuAt(m_menuRect);
                         }
                         return;
                     }
                     const QJsonObject o = v.toObject();
                     m_menuRect = QRectF(o.value("x").toDouble(), o.value("y").toDouble(),
                                         o.value("w").toDouble(), o.value("h").toDouble());
                     showSelectionMenuAt(m_menuRect);
                 });
}

void ZVRWebView::performMenuAction(MenuAction action) {
    // The check is repeated because the state may have changed between showing the menu and
    // choosing an item.
    if (!canPerformAction(action))
        return;
    switch (action) {
    case MenuAction::Dictionary:
        dictionarySelectedText();
        break;
    case MenuAction::Share:
        shareSelectedText();
        break;
    case MenuAction::Search:
        searchSelectedText();
        break;
    case MenuAction::CreateNote:
        createNote();
        break;
    case MenuAction::DeleteNote:
        deleteSelectNote();
        break;
    case MenuAction::EditNote:
        editSelectNote();
        break;
    }
    // Every action has asked the page for the selection by now, and scripts run in order: the
    // selection goes once they have read it, as it does when the menu is closed.
    clearSelection();
}

void ZVRWebView::selectShownText() {
    // Nothing is selected before set-up has finished or while a load is running.
    if (!m_setUp || isLoading())
        return;
    evaluateScript(QStringLiteral("if (window.zvr) zvr.selectShown();"));
}

void ZVRWebView::clearSelection() {
    evaluateScript(QStringLiteral("window.getSelection().removeAllRanges();"));
}

void ZVRWebView::showAddNoteBtn(std::function<void(bool)> done) {
    // The page answers 0 when the helpers are missing. A failed script also gives false, so
    // CreateNote stays hidden.
    evaluateJson(QStringLiteral("return window.zvr ? zvr.isAddNoteBtnCanShow() : 0;"), this,
                 [done = std::move(done)](bool ok, const QJsonValue &v) {
                     if (done)
                         done(ok && v.toInt() != 0);
                 });
}

// ---------------------------------------------------------------- menu actions

std::shared_ptr<ZVRNote> ZVRWebView::storedNote(int noteId) const {
    // Negative ids, such as -1 for no note, return null without asking the database.
    if (noteId < 0)
        return nullptr;
    return ZVRDBAction::sharedDBAction().selectNoteById(noteId);
}

void ZVRWebView::getSelectText(std::function<void(std::optional<QString>)> done) {
    readSelectText([done = std::move(done)](std::optional<QString> text, const QString &) {
        done(std::move(text));
    });
}

void ZVRWebView::readSelectText(
    std::function<void(std::optional<QString>, const QString &selection)> done) {
    // In note mode, the text is the note's selected string and its content joined by a separator,
    // and the raw selection passed on is empty. A note missing from the database gives nullopt.
    if (m_isSelectNote) {
        const std::shared_ptr<ZVRNote> note = storedNote(m_selectedNoteId);
        if (!note) {
            done(std::nullopt, QString());
            return;
        }
        done(QStringLiteral("%1————%2").arg(note->selectString, note->noteContent), QString());
        return;
    }
    evaluateJson(
        QStringLiteral("var s=window.getSelection();"
                       "return {sel: s.toString(), node: s.anchorNode ? "
                       "(s.anchorNode.textContent || '') : ''};"),
        this, [this, done = std::move(done)](bool ok, const QJsonValue &v) {
            const QJsonObject o = v.toObject();
            const QString sel = ok ? o.value(QStringLiteral("sel")).toString() : QString();
            // Language type 1 needs at least 5 characters and type 2 at least 6; other types have
            // no minimum. A 4-character selection in type 1 shows the alert and yields nullopt,
            // along with the selection as read.
            if ((m_langType == 1 && sel.size() < 5) || (m_langType == 2 && sel.size() < 6)) {
                showAlert(QStringLiteral("对不起，您选中的文字太少了"));
                done(std::nullopt, sel);
                return;
            }
            // The sentence is cut from the text of the node where the selection starts.
            done(ZVRPageTexts::sentenceForSharing(o.value(QStringLiteral("node")).toString(), sel,
                                                  m_langType),
                 sel);
        });
}

void ZVRWebView::shareSelectedText() {
    // The selection is read once: a sentence that cannot be cut from it falls back to the
    // selection as read, since the page's selection may be gone by the time the answer comes.
    readSelectText([this](std::optional<QString> text, const QString &selection) {
        // A selection that is too short, or a missing note, posts nothing.
        if (!text)
            return;
        const QString copy = ZVRPageTexts::shareTextFrom(*text);
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("gotoShareView"),
                                                           copy.isEmpty() ? selection : copy);
        setFocus();
    });
}

void ZVRWebView::dictionarySelectedText() {
    // The dictionary reads the page selection directly, without the length check or note mode.
    evaluateScript(QStringLiteral("window.getSelection().toString()"), this, [](const QVariant &v) {
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("findExplanation"),
                                                           v.toString());
    });
}

void ZVRWebView::searchSelectedText() {
    auto post = [this](const QString &text) {
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("gotoSearchView"), text);
        setFocus();
    };
    // In note mode the search uses the stored note's selected string, and an empty string is
    // posted if the note is missing.
    if (m_isSelectNote) {
        const std::shared_ptr<ZVRNote> note = storedNote(m_selectedNoteId);
        post(note ? note->selectString : QString());
        return;
    }
    evaluateScript(QStringLiteral("window.getSelection().toString()"), this,
                   [post](const QVariant &v) { post(v.toString()); });
}

void ZVRWebView::createNote() {
    // The note is built from the page's selection and is not stored here; the note screen receives
    // it with IsCreate true. It covers a single paragraph, so its start and end paragraph are the
    // same.
    evaluateJson(QStringLiteral("return window.zvr ? zvr.selection() : null;"), this,
                 [this](bool ok, const QJsonValue &v) {
                     if (!ok || !v.isObject())
                         return;
                     const QJsonObject o = v.toObject();
                     auto note = std::make_shared<ZVRNote>();
                     note->selectString = o.value(QStringLiteral("text")).toString();
                     // The chapter's number is its file's (the page's own mark-up does not
                     // name it reliably).
                     const auto chapter = m_chapter.lock();
                     // -1 when the chapter has already been released.
                     note->chapterID = chapter ? chapter->serverChapterId() : -1;
                     const qint64 paragraph = ZVRLayoutMath::integerValue(
                         o.value(QStringLiteral("paragraph")).toString());
                     note->startParagraphId = paragraph;
                     note->endParagraphId = paragraph;
                     note->bookID = m_book ? m_book->bookServerId : 0;
                     note->accountID = accountId();
                     note->startOffset = o.value(QStringLiteral("start")).toInt();
                     note->endOffset = o.value(QStringLiteral("end")).toInt();
                     note->chapterIndex = m_page ? m_page->chapterId : 0;
                     note->language = m_langType;
                     platform::NotificationCenter::defaultCenter().post(
                         QStringLiteral("gotoNoteView"), QVariant(),
                         QVariantMap{{QStringLiteral("Note"), QVariant::fromValue(note)},
                                     {QStringLiteral("IsCreate"), true}});
                 });
}

void ZVRWebView::deleteSelectNote() {
    // -1 means no note has been chosen, either never or since the last edit.
    if (m_selectedNoteId == -1)
        return;
    // A note the server knows is queued for deletion there before its row goes.
    ZVRNoteActions::deleteNote(m_selectedNoteId, m_book ? m_book->bookServerId : -1);
    // Redrawing from the database removes the deleted note's underline from the page.
    refreshView();
}

void ZVRWebView::editSelectNote() {
    if (m_selectedNoteId == -1)
        return;
    // The note is posted even when the lookup returned null.
    const std::shared_ptr<ZVRNote> note = storedNote(m_selectedNoteId);
    platform::NotificationCenter::defaultCenter().post(
        QStringLiteral("gotoNoteView"), QVariant(),
        QVariantMap{{QStringLiteral("Note"), QVariant::fromValue(note)},
                    {QStringLiteral("IsCreate"), false}});
    // The choice is cleared, so a second edit or delete without a new tap does nothing.
    m_selectedNoteId = -1;
}

void ZVRWebView::showAlert(const QString &message) {
    // The alert has no parent and is shown with a single button.
    auto *alert = new platform::ui::AlertView(QString(), message, nullptr, QStringLiteral("确定"));
    alert->show();
}

// ---------------------------------------------------------------- underlines

void ZVRWebView::drawNotes(const NoteList &all) {
    NoteList notes = all;
    QJsonArray groups;
    // Notes are grouped by paragraph, starting from the first note still in the list. The loop
    // ends when the list is empty or a group comes back empty.
    while (!notes.isEmpty()) {
        const NoteList group = ZVRPageTexts::getNotesInTheSameParagraph(notes.first(), notes);
        if (group.isEmpty())
            break;
        QJsonArray segs;
        for (const Segment &s : ZVRPageTexts::compareListByFirstList(group))
            segs.append(QJsonArray{s.noteId, s.start, s.end});
        groups.append(
            QJsonObject{{QStringLiteral("p"), QString::number(group.first()->startParagraphId)},
                        {QStringLiteral("s"), segs}});
    }
    // Compact JSON is valid JavaScript, so the array goes into the call as a literal.
    const QString json = QString::fromUtf8(QJsonDocument(groups).toJson(QJsonDocument::Compact));
    evaluateScript(QStringLiteral("window.zvr && zvr.drawNotes(%1);").arg(json));
}

void ZVRWebView::showWebNotes() {
    showNotes();
}

void ZVRWebView::showNotes() {
    // Without a book and a page, no underlines are drawn.
    if (!m_book || !m_page)
        return;
    const NoteList notes = ZVRDBAction::sharedDBAction().selectNotesByBookID(
        m_book->bookServerId, accountId(), m_page->chapterId, m_langType);
    // An empty result draws nothing, and any underlines already on the page stay.
    if (!notes.isEmpty())
        drawNotes(notes);
}

void ZVRWebView::removeNotes() {
    evaluateScript(QStringLiteral("window.zvr && zvr.removeNotes();"));
}

void ZVRWebView::refreshView() {
    // The old underlines are removed first, so notes that were deleted or changed are not left
    // drawn.
    removeNotes();
    showNotes();
}
