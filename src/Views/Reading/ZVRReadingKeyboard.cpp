#include "Views/Reading/ZVRReadingKeyboard.h"

#include "Logic/Reading/ZVRReadingKeys.h"
#include "Logic/Reading/ZVRReadingMath.h"
#include "Logic/Reading/ZVRReadingSession.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Views/Reading/ZVRBottomViewController.h"
#include "Views/Reading/ZVRReadingOverlays.h"
#include "Views/Reading/ZVRReadingViewController.h"

#include <QApplication>
#include <QKeyEvent>

ZVRReadingKeyboard::ZVRReadingKeyboard(ZVRReadingViewController &screen) : m_screen(screen) {}

void ZVRReadingKeyboard::focusChanged(QWidget *now) {
    platform::ui::ViewController *over = m_screen.presentedViewController();
    if (now && over && over->isViewLoaded() && over->view()->isAncestorOf(now))
        m_keysOver = now;
}

void ZVRReadingKeyboard::keepKeysOffThePage(QObject *watched) {
    // The page (the web engine's own widgets among it) taking the keyboard back while a screen
    // it presented lies over it (the sharing screen, the dictionary, the search): the keys go
    // to that screen. Focus events reach the web view's private objects too: the object is only
    // compared with the application's focus widget.
    QWidget *focus = QApplication::focusWidget();
    if (!focus || watched != static_cast<QObject *>(focus) || !m_screen.isViewLoaded() ||
        !(focus == m_screen.view() || m_screen.view()->isAncestorOf(focus)))
        return;
    platform::ui::ViewController *over = m_screen.presentedViewController();
    if (!over || !over->isViewLoaded() || !over->view()->isVisible())
        return;
    QWidget *last = m_keysOver;
    QWidget *to =
        last && last->isVisible() && over->view()->isAncestorOf(last) ? last : over->view();
    if (to != focus)
        to->setFocus(Qt::OtherFocusReason);
}

bool ZVRReadingKeyboard::keyPressed(QWidget *w, QKeyEvent *k) {
    using namespace ZVRReadingKeys;
    State s;
    s.firstReadShown = m_screen.m_btnRead != nullptr;
    s.overlayShown = m_screen.m_overlays->lastViewShown();
    s.drawerOpen =
        m_screen.m_bottomViewController && m_screen.m_bottomViewController->pushedAside();
    s.barsShown = !m_screen.m_session->menuHidden();
    s.turnsPages = m_screen.m_session->recognizersActive();
    s.selection = m_screen.m_content && m_screen.m_content->hasSelection();
    s.onControl = platform::ui::KeyboardFocus::isTarget(w) && w != m_screen.m_btnRead;
    const Action a = action(k->key(), k->modifiers(), s);
    switch (a) {
    case Action::PassOn:
        return false;
    case Action::Swallow:
        break;
    case Action::DismissFirstRead:
        if (!k->isAutoRepeat())
            m_screen.m_session->removeRead();
        break;
    case Action::CloseOverlay:
        if (!k->isAutoRepeat())
            m_screen.m_overlays->closeTopOverlay();
        break;
    case Action::CloseDrawer:
        // What "目录" pressed again does: the page comes back, the bars stay.
        m_screen.m_bottomViewController->menuSelected(0);
        break;
    case Action::HideBars:
        m_screen.triggerMenu(std::nullopt);
        break;
    case Action::ToggleBars:
        if (!k->isAutoRepeat())
            m_screen.m_session->applyTapZone(ZVRReadingMath::kMiddleTapX);
        break;
    case Action::ClearSelection:
        // As a click beside the selection does.
        if (m_screen.m_content)
            m_screen.m_content->clearSelection();
        break;
    case Action::SelectPage:
        if (m_screen.m_content)
            m_screen.m_content->selectShownText();
        break;
    case Action::NextPage:
        m_screen.m_session->gotoNextPage();
        break;
    case Action::PrevPage:
        m_screen.m_session->gotoPrevPage();
        break;
    case Action::FocusNext:
    case Action::FocusPrev:
        focusNextControl(a == Action::FocusNext);
        break;
    }
    return true;
}

void ZVRReadingKeyboard::focusNextControl(bool next) {
    // Round the controls over the page, as Tab goes; the page (which shows no outline) and
    // whatever is no control are passed over.
    QWidget *start = platform::ui::KeyboardFocus::focusWidgetOf(m_screen.view());
    for (int guard = 0; guard < 200; ++guard) {
        if (!platform::ui::KeyboardFocus::moveFocus(m_screen.view(), next))
            break;
        QWidget *now = platform::ui::KeyboardFocus::focusWidgetOf(m_screen.view());
        if (platform::ui::KeyboardFocus::isTarget(now) && m_screen.view()->isAncestorOf(now))
            return;
        if (now == start)
            break;
    }
    // Nothing to reach: the page keeps the keyboard.
    m_screen.takeKeyboard();
}

void ZVRReadingKeyboard::takeKeyboardFromHiddenControls() {
    // A control that slid away with the bars or the drawer gives the keyboard back to the page.
    if (!m_screen.isViewLoaded())
        return;
    QWidget *fw = platform::ui::KeyboardFocus::focusWidgetOf(m_screen.view());
    if (!fw || !m_screen.view()->isAncestorOf(fw) || m_screen.isOnPage(fw))
        return;
    const bool inBars = (m_screen.m_topView && m_screen.m_topView->isAncestorOf(fw)) ||
                        (m_screen.m_bottomView && m_screen.m_bottomView->isAncestorOf(fw)) ||
                        (m_screen.m_trialView && m_screen.m_trialView->isAncestorOf(fw));
    const bool inDrawer = m_screen.m_bottomViewController &&
                          m_screen.m_bottomViewController->contentView &&
                          m_screen.m_bottomViewController->contentView->isAncestorOf(fw);
    if ((inBars && m_screen.m_session->menuHidden()) ||
        (inDrawer && !m_screen.m_session->pushedToRight()))
        m_screen.takeKeyboard();
}
