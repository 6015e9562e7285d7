#include "Platform/ui/Window.h"

#include "Platform/Screen.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Platform/ui/ViewController.h"
#include "Platform/ui/ViewHelpers.h"

#include <QApplication>
#include <QHideEvent>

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
    KeyboardFocus::install();
}

bool Window::focusNextPrevChild(bool next) {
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
