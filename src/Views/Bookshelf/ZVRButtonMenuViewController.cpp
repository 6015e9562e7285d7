/*
 * Builds a bottom menu of buttons over a dimmed full-screen layer, slides it in and out, and
 * passes button touches to a weakly held delegate. loadView makes a transparent root, and
 * viewDidLoad adds the dim layer, the picture-backed panel over the lower third and a scroll view
 * inside the panel. renderButtons then fills the scroll view from m_buttonTitles. Changing the
 * titles or the cancel index re-renders only once the view exists. showInView attaches the root to
 * a host and animates the panel up; hide animates it down and detaches the root, so showInView can
 * be called again.
 */
#include "Views/Bookshelf/ZVRButtonMenuViewController.h"

#include "Platform/ui/Animation.h"
#include "Platform/ui/Font.h"

#include <QEvent>
#include <QMouseEvent>

using namespace platform::ui;

namespace {
// The dimmed layer: it takes every touch, so nothing under the menu reacts.
class ModalView : public View {
public:
    using View::View;

protected:
    // Accepting the press stops Qt from passing it on to parent widgets, so neither the menu's
    // root nor the host under it sees the touch.
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override { e->accept(); }
};

} // namespace

ZVRButtonMenuViewController::ZVRButtonMenuViewController(const QStringList &buttonTitles,
                                                         QObject *parent)
    : ViewController(parent) {
    setButtonTitles(buttonTitles);
}

void ZVRButtonMenuViewController::setButtonTitles(const QStringList &titles) {
    m_buttonTitles = titles;
    if (isViewLoaded())
        renderButtons();
}

void ZVRButtonMenuViewController::setCancelButtonIndex(int index) {
    // Accepted values run from -1 to the title count minus one; anything else is ignored and the
    // old index stays. With three titles, 2 is taken and 3 is not.
    if (index < -1 || index >= int(m_buttonTitles.size()))
        return;
    m_cancelButtonIndex = index;
    if (isViewLoaded())
        renderButtons();
}

qreal ZVRButtonMenuViewController::buttonWidth() const {
    return m_buttonWrapper ? m_buttonWrapper->contentSize().width() : 0;
}

QList<Button *> ZVRButtonMenuViewController::buttons() const {
    QList<Button *> out;
    for (const auto &b : m_buttons)
        if (b)
            out.append(b);
    return out;
}

void ZVRButtonMenuViewController::loadView() {
    auto *v = new View();
    v->setObjectName(QStringLiteral("ZVRButtonMenuViewController"));
    v->setBackgroundColor(Qt::transparent);
    setFrame(v, QRectF(0, 0, 320, 568));
    setView(v);
}

void ZVRButtonMenuViewController::viewDidLoad() {
    QWidget *v = view();
    const qreal H = v->height(), W = v->width();
    m_modalView = new ModalView(v);
    m_modalView->setObjectName(QStringLiteral("modalView"));
    m_modalView->setBackgroundColor(QColor(0, 0, 0, 153)); // black at alpha 0.6
    m_modalView->setFrame(QRectF(0, 0, W, H));
    m_buttonView = new ModalView(v);
    m_buttonView->setObjectName(QStringLiteral("buttonView"));
    m_buttonView->setBackgroundPattern(Image::named(QStringLiteral("delectbackground.png")));
    // The panel covers a third of the height plus one point. For H = 568 it is 190.33 high with
    // its top at 378.67, so m_bottomMargin = 568 − 569 = −1 and the panel reaches one point past
    // the bottom. layoutForSize keeps that −1 for every later size.
    m_panelHeight = H / 3 + 1;
    m_bottomMargin = 0;
    m_buttonView->setFrame(QRectF(0, H - H / 3, W, m_panelHeight));
    m_bottomMargin = H - (H - H / 3 + m_panelHeight);
    m_buttonWrapper = new ScrollView(m_buttonView);
    m_buttonWrapper->setObjectName(QStringLiteral("buttonWrapper"));
    m_buttonWrapper->setFrame(QRectF(0, 0, W, m_panelHeight));
    // The panel keeps its height and bottom margin when the menu's view changes size.
    onResize(v, this, [this, v] { layoutForSize(v->size()); });
    renderButtons();
}

void ZVRButtonMenuViewController::layoutForSize(const QSizeF &size) {
    if (!m_modalView || !m_buttonView)
        return;
    setFrame(m_modalView, QRectF(0, 0, size.width(), size.height()));
    setFrame(m_buttonView, QRectF(0, size.height() - m_bottomMargin - m_panelHeight, size.width(),
                                  m_panelHeight));
    setFrame(m_buttonWrapper, QRectF(0, 0, size.width(), m_panelHeight));
}

void ZVRButtonMenuViewController::renderButtons() {
    if (!m_buttonWrapper)
        return;
    for (const auto &b : m_buttons)
        if (b)
            b->deleteLater();
    m_buttons.clear();
    const qreal width = frame(m_buttonView).width();
    m_buttonWrapper->setContentSize(QSizeF(width, m_buttonTitles.size() * buttonHeight()));
    const qreal contentWidth = m_buttonWrapper->contentSize().width();
    for (int i = 0; i < m_buttonTitles.size(); ++i) {
        // y = 45i + 30 + 15i = 30 + 60i, so buttons start 30 points down and each one is 60 points
        // lower, leaving 15-point gaps. With two titles they sit at 30 and 90.
        const qreal y = i * buttonHeight() + verticalSpacingBetweenButtons() +
                        i * 0.5 * verticalSpacingBetweenButtons();
        auto *b = new Button(QRectF(0, y, contentWidth, buttonHeight()));
        b->setObjectName(QStringLiteral("menuButton%1").arg(i));
        b->setTitle(m_buttonTitles.at(i));
        b->setTitleColor(Qt::white);
        b->setTitleColor(Qt::darkGray, StateHighlighted);
        b->setTitleFont(Font::boldSystemFont(17));
        // The tag is the value the delegate receives: 1 for the first button and 2 for every other
        // one, so all buttons after the first report the same value.
        b->setTag(i == 0 ? 1 : 2);
        if (i == 0) {
            b->setBackgroundImage(Image::named(QStringLiteral("bookshelfRed.png")));
        } else {
            b->setBackgroundImage(Image::named(QStringLiteral("bookshelfBlack.png")));
            b->setBackgroundImage(Image::named(QStringLiteral("bookshelfRed.png")),
                                  StateHighlighted);
        }
        connect(b, &Button::touchUpInside, this, [this, b]() { buttonTapped(b); });
        m_buttonWrapper->addContentSubview(b);
        m_buttons.append(b);
    }
}

void ZVRButtonMenuViewController::buttonTapped(Button *button) {
    if (auto *d = m_delegate.get())
        d->buttonMenuViewController(this, unsigned(button->tag()));
}

void ZVRButtonMenuViewController::showInView(QWidget *target) {
    if (!target)
        return;
    QWidget *v = view();
    // Over the given view's superview; a view without one is covered itself.
    QWidget *host = target->parentWidget() ? target->parentWidget() : target;
    // The dim layer starts fully transparent and the panel starts one panel-height below its
    // place, so the animation fades the layer in and slides the panel up.
    setAlpha(m_modalView, 0);
    v->setParent(host);
    setFrame(v, QRectF(0, 0, host->width(), host->height()));
    v->show();
    v->raise();
    m_shrunkView = target;
    const QRectF panel = frame(m_buttonView);
    setFrame(m_buttonView, panel.translated(0, panel.height()));
    // The completion can run after the menu has been destroyed; the QPointer makes it do nothing
    // then.
    QPointer<ZVRButtonMenuViewController> self(this);
    Animation::animate(
        0.3,
        [this, panel]() {
            setAlpha(m_modalView, 1);
            setFrame(m_buttonView, panel);
        },
        [self](bool) {
            if (self)
                self->m_visible = true;
        });
}

void ZVRButtonMenuViewController::hide() {
    if (!isViewLoaded())
        return;
    QPointer<ZVRButtonMenuViewController> self(this);
    // The on-screen frame is remembered so the completion can put the panel back, and the next
    // showInView offsets it from there.
    const QRectF panel = frame(m_buttonView);
    Animation::animate(
        0.3,
        [this, panel]() {
            setAlpha(m_modalView, 0);
            setFrame(m_buttonView, panel.translated(0, panel.height()));
        },
        [self, panel](bool) {
            if (!self)
                return;
            QWidget *v = self->view();
            // Back in place for the next showing, then off screen.
            setFrame(self->m_buttonView, panel);
            v->hide();
            v->setParent(nullptr);
            // visible() stays true during the 0.3 s slide-out, and after showInView it becomes
            // true only when the slide-in ends.
            self->m_visible = false;
        });
}
