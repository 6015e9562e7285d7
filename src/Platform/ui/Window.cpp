#include "Platform/ui/Window.h"

#include "Platform/Screen.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Platform/ui/TabOrder.h"
#include "Platform/ui/ViewController.h"
#include "Platform/ui/ViewHelpers.h"

#include <QApplication>
#include <QHideEvent>
#include <QQuickWidget>

namespace platform::ui {

namespace {
QPointer<Window> g_key;
}

Window::Window(QWidget *parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Zevrin Reader"));
    setFixedSize(platform::Screen::width(), platform::Screen::height());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    if (!g_key)
        g_key = this;
    // Web views draw through the scene graph into textures that their window composes, and a
    // window composes so only on a native window made for it. Qt makes a shown window's native
    // window anew when the first such view joins it: the window flickers, its id changes, and a
    // window manager's close message sent in that moment is lost. A hidden view of that kind,
    // there before the window is first shown, has the native window made right from the start,
    // for every web view that comes and goes. It draws nothing and takes no input.
    m_compositionAnchor = new QQuickWidget(this);
    m_compositionAnchor->setObjectName(QStringLiteral("compositionAnchor"));
    m_compositionAnchor->setFocusPolicy(Qt::NoFocus);
    m_compositionAnchor->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_compositionAnchor->setGeometry(0, 0, 0, 0);
    m_compositionAnchor->hide();
    KeyboardFocus::install();
}

bool Window::focusNextPrevChild(bool next) {
    // The screens that follow their layout have their stops put in reading order first.
    orderTabStops(this);
    return KeyboardFocus::focusNextPrevChild(this, next);
}

Window::~Window() {
    if (m_root && m_rootAppeared) {
        m_root->beginAppearanceTransition(false, false);
        m_root->endAppearanceTransition();
    }
    if (m_root && m_root->isViewLoaded() && m_root->view()->parentWidget() == this) {
        m_root->view()->hide();
        m_root->view()->setParent(nullptr);
    }
}

void Window::setRootViewController(ViewController *vc) {
    if (m_root == vc)
        return;
    if (m_root) {
        if (m_rootAppeared) {
            m_root->beginAppearanceTransition(false, false);
            m_root->endAppearanceTransition();
        }
        if (m_root->isViewLoaded()) {
            m_root->view()->hide();
            m_root->view()->setParent(nullptr);
        }
    }
    m_root = vc;
    m_rootAppeared = false;
    if (!vc)
        return;
    if (!vc->parent())
        vc->setParent(this);
    QWidget *v = vc->view();
    v->setParent(this);
    ui::setFrame(v, QRectF(0, 0, width(), height()));
    v->show();
    if (isVisible()) {
        vc->beginAppearanceTransition(true, false);
        vc->endAppearanceTransition();
        m_rootAppeared = true;
    }
}

void Window::makeKeyAndVisible() {
    g_key = this;
    show();
}

Window *Window::keyWindow() {
    return g_key;
}

QWidget *Window::overlayHost() {
    if (g_key && g_key->isVisible())
        return g_key;
    if (QWidget *w = QApplication::activeWindow())
        return w;
    return g_key;
}

void Window::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    g_key = this;
    if (m_root && !m_rootAppeared) {
        m_rootAppeared = true;
        m_root->beginAppearanceTransition(true, false);
        m_root->endAppearanceTransition();
    }
}

void Window::hideEvent(QHideEvent *e) {
    QWidget::hideEvent(e);
    if (m_root && m_rootAppeared && !e->spontaneous()) {
        m_rootAppeared = false;
        m_root->beginAppearanceTransition(false, false);
        m_root->endAppearanceTransition();
    }
}

void Window::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    if (m_root && m_root->isViewLoaded() && m_root->view()->parentWidget() == this)
        ui::setFrame(m_root->view(), QRectF(0, 0, width(), height()));
}

} // namespace platform::ui
