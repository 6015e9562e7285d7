/*
 * The in-book search screen: the controller builds its views and mirrors a ZVRSearchReadingModel
 * into them. The model holds the state; its changed signal drives redraw, which shows or hides
 * each part from the model's flags and shows the waiting overlay while a search runs. Search bar
 * buttons and Escape go to the model, whose signals ask to drop the keyboard, close the screen or
 * open a place in the book, the last handed on to the delegate. Colours are applied each time the
 * screen appears, by day or by night.
 */
#include "Views/Reading/searching/ZVRSearchReadingViewController.h"

#include "Logic/Reading/ZVRSearchReadingModel.h"
#include "Platform/Screen.h"
#include "Platform/ui/ActivityIndicatorView.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/View.h"
#include "Views/Reading/ZVRReadingColors.h"
#include "Views/Reading/searching/ZVRSearchResultsViewController.h"
#include "Views/Reading/searching/ZVRWebSearchEngine.h"

#include <QApplication>
#include <QShortcut>

using namespace platform::ui;

// The model is parented to this controller, and the results controller works on the model's
// results object, so both share the same list.
ZVRSearchReadingViewController::ZVRSearchReadingViewController(QObject *parent)
    : ViewController(parent), m_model(new ZVRSearchReadingModel(this)) {
    m_results = new ZVRSearchResultsViewController(m_model->results(), this);
    // Chapters are searched in the program's web view unless another engine is set.
    m_model->results()->setEngineFactory(ZVRWebSearchEngine::factory());
    connect(m_model, &ZVRSearchReadingModel::changed, this,
            &ZVRSearchReadingViewController::redraw);
    connect(m_model, &ZVRSearchReadingModel::keyboardDismissed, this, [this] {
        if (m_searchBar)
            m_searchBar->resignFirstResponder();
        // The screen keeps the keys (Escape leaves it).
        if (isViewLoaded() && view()->isVisible())
            view()->setFocus(Qt::OtherFocusReason);
    });
    connect(m_model, &ZVRSearchReadingModel::dismissRequested, this,
            [this] { dismissViewController(true); });
    connect(m_model, &ZVRSearchReadingModel::loadSpine, this,
            &ZVRSearchReadingViewController::forwardLoadSpine);
}

ZVRSearchReadingViewController::~ZVRSearchReadingViewController() = default;

void ZVRSearchReadingViewController::viewWillAppear(bool animated) {
    // Colours are applied on every appearance, so a day or night change made while the screen was
    // hidden shows at once.
    ViewController::viewWillAppear(animated);
    applyColors();
}

void ZVRSearchReadingViewController::applyColors() {
    // Before the views exist there is nothing to colour; viewDidLoad sets the day colours itself.
    if (!isViewLoaded())
        return;
    // By day the screen's own colours; by night those of the page it searches.
    const ZVRReadingColors c = ZVRReadingColors::current();
    const QColor brown = c.pick(rgb(83, 71, 65), c.text);
    const QColor light = c.pick(rgb(153, 134, 117), c.secondaryText);
    if (auto *root = qobject_cast<View *>(view()))
        root->setBackgroundColor(c.pick(rgb(246, 242, 230), c.background));
    m_searchBar->setBackgroundImage(c.picture(QStringLiteral("searchBarBg.png")));
    // By day the default palette replaces any night palette left from an earlier appearance.
    m_searchBar->setPalette(c.night ? c.palette() : QPalette());
    // The field draws with a style sheet, which takes no palette from the bar: its own, so
    // the typed text and the placeholder read on the field by night.
    if (QWidget *field = m_searchBar->textField()) {
        const QPalette desktop = QApplication::palette(field);
        field->setPalette(c.night ? c.palette(desktop) : desktop);
    }
    m_searchBar->cancelButton()->setTitleColor(light);
    m_bookTitle->setTextColor(brown);
    m_resultTitle->setTextColor(light);
    m_hint->setTextColor(light);
    // The no-result label is reached as the panel's child because no member keeps it.
    if (auto *none = m_noResult->findChild<Label *>())
        none->setTextColor(brown);
    m_resultLine->setImage(c.picture(QStringLiteral("cut-line.png")));
    m_results->setColors(c);
}

void ZVRSearchReadingViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // Opened to type a text (no text chosen on the page) the search field takes the keys;
    // opened with a text, the screen does (Escape leaves it).
    if (m_searchBar && m_model->searchText().isEmpty())
        m_searchBar->becomeFirstResponder();
    else
        view()->setFocus(Qt::OtherFocusReason);
}

void ZVRSearchReadingViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    // The reading screen under it takes the keys back (its arrows turn the pages); the search
    // bar that held them is gone with this screen.
    if (m_readingVC && m_readingVC->isViewLoaded() && m_readingVC->view()->isVisible())
        m_readingVC->view()->setFocus(Qt::OtherFocusReason);
}

void ZVRSearchReadingViewController::loadView() {
    // The whole window (there is no status bar to leave room for).
    const qreal h = platform::Screen::height();
    auto *root = new View(QRectF(0, 0, 320, h));
    root->setObjectName(QStringLiteral("searchReadingView"));
    // Strong focus lets the root take the keys, which the Escape shortcut needs, since it fires
    // only while the focus is within the root.
    root->setFocusPolicy(Qt::StrongFocus);
    root->setBackgroundColor(rgb(246, 242, 230));
    setView(root);
}

void ZVRSearchReadingViewController::viewDidLoad() {
    QWidget *root = view();
    const qreal h = frame(root).height();
    const QColor brown = rgb(83, 71, 65);

    m_searchBar = new SearchBar(QRectF(0, 0, 320, 44), root);
    m_searchBar->setBackgroundImage(Image::named(QStringLiteral("searchBarBg.png")));
    m_searchBar->setShowsCancelButton(true);
    m_searchBar->cancelButton()->setTitleColor(rgb(153, 134, 117));
    m_searchBar->setPlaceholder(QStringLiteral("搜索本书"));
    m_searchBar->setDelegate(this);
    // Escape leaves the search as "取消" does.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), root);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this,
            [this] { searchBarCancelButtonClicked(m_searchBar); });

    m_bookTitle = new Label(QRectF(15, 52, 290, 22), root);
    m_bookTitle->setObjectName(QStringLiteral("bookTitle"));
    m_bookTitle->setFont(Font::boldSystemFont(15));
    m_bookTitle->setTextColor(brown);

    m_resultTitle = new Label(QRectF(15, 82, 290, 20), root);
    m_resultTitle->setObjectName(QStringLiteral("resultTitle"));
    m_resultTitle->setFont(Font::systemFont(12));
    m_resultTitle->setTextColor(rgb(153, 134, 117));
    m_resultLine = new ImageView(root);
    m_resultLine->setObjectName(QStringLiteral("resultLine"));
    m_resultLine->setFrame(QRectF(15, 108, 290, 2));
    m_resultLine->setImageNamed(QStringLiteral("cut-line.png"));

    QWidget *table = m_results->view();
    table->setParent(root);
    // The table runs from y 115 and stops 20 points above the bottom: with a height of 480 it
    // spans 115 to 460.
    setFrame(table, QRectF(0, 115, 320, h - 135));
    table->show();
    // Added as a child controller only once its view is placed in the root.
    addChildViewController(m_results);

    m_hint = new Label(QRectF(20, 150, 280, 40), root);
    m_hint->setObjectName(QStringLiteral("hintLabel"));
    m_hint->setFont(Font::systemFont(13));
    m_hint->setTextColor(rgb(153, 134, 117));
    m_hint->setTextAlignment(Qt::AlignHCenter);
    m_hint->setNumberOfLines(2);
    m_hint->setText(QStringLiteral("输入关键词，在本书中查找"));

    // Shares the table's top at y 115; redraw shows it or the table as the model says.
    m_noResult = new View(QRectF(0, 115, 320, 120), root);
    m_noResult->setObjectName(QStringLiteral("noResultView"));
    auto *none = new Label(QRectF(20, 40, 280, 24), m_noResult);
    none->setFont(Font::systemFont(14));
    none->setTextColor(brown);
    none->setTextAlignment(Qt::AlignHCenter);
    none->setText(QStringLiteral("没有找到相关内容"));

    // The dimming view with its indicator and label covers everything under the search bar
    // while a search runs.
    m_dimming = new View(QRectF(0, 44, 320, platform::Screen::height() - 64), root);
    m_dimming->setObjectName(QStringLiteral("dimmingView"));
    m_dimming->setBackgroundColor(QColor(0, 0, 0));
    m_dimming->setAlpha(0.6);
    // Created after the dimming view so that they sit above it; redraw raises all three again
    // before each wait.
    m_indicator = new ActivityIndicatorView(ActivityIndicatorView::Style::WhiteLarge, root);
    m_indicator->setObjectName(QStringLiteral("activityIndicator"));
    m_indicator->setFrame(QRectF(150, 160, 20, 20));
    m_waitingLabel = new Label(QRectF(100, 200, 120, 20), root);
    m_waitingLabel->setObjectName(QStringLiteral("waitingLabel"));
    m_waitingLabel->setFont(Font::systemFont(12));
    m_waitingLabel->setTextColor(Qt::white);
    m_waitingLabel->setTextAlignment(Qt::AlignHCenter);
    m_waitingLabel->setText(ZVRSearchReadingModel::waitingText());
    // The new views take whatever the model already holds.
    redraw();
}

void ZVRSearchReadingViewController::redraw() {
    if (!isViewLoaded())
        return;
    // The field is set only when it differs, so echoing the text already typed does not rewrite
    // it.
    if (m_searchBar->text() != m_model->searchText())
        m_searchBar->setText(m_model->searchText());
    m_bookTitle->setText(m_model->bookTitle());
    m_resultTitle->setText(m_model->resultTitle());
    m_resultTitle->setHidden(!m_model->resultTitleVisible());
    m_resultLine->setHidden(!m_model->resultTitleVisible());
    m_hint->setHidden(!m_model->hintVisible());
    m_noResult->setHidden(!m_model->noResultVisible());
    m_results->view()->setHidden(!m_model->tableVisible());
    const bool waiting = m_model->waiting();
    m_dimming->setHidden(!waiting);
    m_waitingLabel->setHidden(!waiting);
    if (waiting) {
        // Raised in this order so the overlay covers the table and panels, and the indicator and
        // its label stay above the dimming.
        m_dimming->raise();
        m_indicator->raise();
        m_waitingLabel->raise();
        m_indicator->startAnimating();
    } else {
        // The indicator has no hide call of its own here; it is only stopped.
        m_indicator->stopAnimating();
    }
}

void ZVRSearchReadingViewController::setCurrentBookEdition(
    const std::shared_ptr<ZVRBookEdition> &edition) {
    m_model->setCurrentBookEdition(edition);
}

void ZVRSearchReadingViewController::setCurrentLang(int lang) {
    m_model->setCurrentLang(lang);
}

void ZVRSearchReadingViewController::setBookTitleText(const QString &title) {
    // Asking for the view loads it first, so the redraw the model's change triggers reaches built
    // views.
    view();
    m_model->setBookTitle(title);
}

void ZVRSearchReadingViewController::setSearchText(const QString &text) {
    // The view is loaded first for the same reason as setBookTitleText.
    view();
    m_model->setSearchText(text);
}

void ZVRSearchReadingViewController::hideSearchReadingView() {
    // The keyboard is dropped before the screen is dismissed.
    if (m_searchBar)
        m_searchBar->resignFirstResponder();
    dismissViewController(true);
}

void ZVRSearchReadingViewController::searchBarSearchButtonClicked(SearchBar *sb) {
    m_model->searchBarSearchButtonClicked(sb->text());
}

void ZVRSearchReadingViewController::searchBarCancelButtonClicked(SearchBar *) {
    // The model decides what cancelling does; a close comes back through its dismissRequested
    // signal.
    m_model->searchBarCancelButtonClicked();
}

void ZVRSearchReadingViewController::forwardLoadSpine(
    int chapterIndex, int pageIndex, const std::shared_ptr<ZVRSearchResult> &result) {
    // With no delegate set, the request to open the chapter and page is dropped.
    if (auto *d = m_delegate.get())
        d->loadSpine(chapterIndex, pageIndex, result);
}
