/*
 * Runs the screens laid over the reading page of its host view controller: the in-book search,
 * built once and reused for later searches; the end-of-book card; and the reaction panel opened
 * from that card. The host's own work comes in through the Host hooks, which are called only when
 * set: loading a chapter's page, numbering search results, turning the page-turn recognizers on or
 * off, giving the page the keyboard, and going back to the shelf. The card turns the recognizers
 * off while it shows, and its disappearance turns them back on.
 */
#include "Views/Reading/ZVRReadingOverlays.h"

#include "Logic/Reading/ZVRSearchReadingModel.h"
#include "Models/ZVRBook.h"
#include "Platform/Screen.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Platform/ui/ViewController.h"
#include "Platform/ui/ViewHelpers.h"
#include "Views/Reading/ZVRReactionToBook.h"

ZVRReadingOverlays::ZVRReadingOverlays(platform::ui::ViewController *host, Host hooks,
                                       QObject *parent)
    : QObject(parent), m_host(host), m_hooks(std::move(hooks)) {}

ZVRReadingOverlays::~ZVRReadingOverlays() {
    // The search screen is made without a parent, so this object deletes it; a QPointer that was
    // already cleared gives null, and deleting null does nothing.
    delete m_search.data();
}

void ZVRReadingOverlays::presentSearch(const std::shared_ptr<ZVRBookEdition> &edition, int lang,
                                       const QString &bookTitle, const QString &text) {
    if (!m_host || !edition)
        return;
    // Only the first search builds the screen; later ones reset its title, edition, language and
    // text on the same one.
    if (!m_search) {
        m_search = new ZVRSearchReadingViewController();
        m_search->setModalPresentationStyle(
            platform::ui::ModalPresentationStyle::OverCurrentContext);
        // The whole window, as every full-window screen: there is no status bar above it.
        platform::ui::setFrame(m_search->view(), QRectF(0, 0, 320, platform::Screen::height()));
        m_search->model()->results()->setPageNumbering(m_hooks.pageNumberAt);
    }
    m_search->setBookTitleText(bookTitle);
    m_search->setCurrentBookEdition(edition);
    m_host->presentViewController(m_search, true);
    m_search->setCurrentLang(lang);
    m_search->setDelegate(this);
    m_search->setReadingVC(m_host);
    m_search->setSearchText(text);
}

void ZVRReadingOverlays::loadSpine(int chapterIndex, int pageIndex,
                                   const std::shared_ptr<ZVRSearchResult> &) {
    // A chosen result hides the search before the host loads the page; the result object itself
    // goes unused.
    if (m_search)
        m_search->hideSearchReadingView();
    if (m_hooks.loadSpine)
        m_hooks.loadSpine(chapterIndex, pageIndex);
}

void ZVRReadingOverlays::presentLastView(const std::shared_ptr<ZVRBook> &book) {
    // One overlay at a time: another turn past the end while it shows changes nothing.
    if (!m_host || lastViewShown())
        return;
    m_book = book;
    QWidget *root = m_host->view();
    m_lastView = new ZVRLastView(QRectF(QPointF(0, 0), root->size()), root);
    m_lastView->setDelegate(this);
    m_lastView->show();
    m_lastView->raise();
    if (m_hooks.setRecognizersActive)
        m_hooks.setRecognizersActive(false);
}

void ZVRReadingOverlays::reactionAfterReading() {
    if (!m_host)
        return;
    QWidget *root = m_host->view();
    // With no book, server id 0 is asked for; a null return (network down) leaves nothing shown.
    m_reaction = ZVRReactionToBook::initWithBookId(m_book ? m_book->bookServerId : 0, m_book,
                                                   QRectF(QPointF(0, 0), root->size()), root);
    if (m_reaction) {
        m_reaction->show();
        m_reaction->raise();
        // The card and the page under the panel are out of the keyboard's reach; the keys go
        // to the panel (Escape closes it, Tab goes round its own controls).
        m_reaction->setFocusPolicy(Qt::ClickFocus);
        platform::ui::KeyboardFocus::coverUnder(m_reaction);
        // The panel's back button destroys it, and the page then takes the keyboard back.
        connect(m_reaction, &QObject::destroyed, this, [this] {
            if (m_hooks.pageTakesKeyboard)
                m_hooks.pageTakesKeyboard();
        });
    }
}

bool ZVRReadingOverlays::lastViewShown() const {
    // A cleared pointer, a card with no parent or a hidden card all count as not shown.
    return m_lastView && m_lastView->parentWidget() && m_lastView->isVisible();
}

bool ZVRReadingOverlays::closeTopOverlay() {
    // The panel lies above the card, so Escape closes the panel first and a second press dismisses
    // the card; false when neither shows.
    if (m_reaction && m_reaction->parentWidget() && m_reaction->isVisible()) {
        m_reaction->back();
        return true;
    }
    if (!lastViewShown())
        return false;
    m_lastView->dismiss();
    return true;
}

void ZVRReadingOverlays::backToShelf() {
    if (m_hooks.backToShelf)
        m_hooks.backToShelf();
}

void ZVRReadingOverlays::lastViewDidDisappear() {
    if (m_hooks.setRecognizersActive)
        m_hooks.setRecognizersActive(true);
    if (m_hooks.pageTakesKeyboard)
        m_hooks.pageTakesKeyboard();
}
