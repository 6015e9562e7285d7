/*
 * A full-size overlay on a host view: a dark rounded box holding a spinner with a title and
 * wrapped details, or a custom view. The static helpers find HUDs among the host's direct children
 * and skip those already hiding, so a HUD is never hidden twice. layoutSubviews and paintEvent
 * each measure the labels with Label::sizeWithFont, one to place them and the other to size the
 * box. hide marks the HUD, optionally fades it out, then hides it and deletes it later.
 */
#include "Platform/ui/ProgressHUD.h"

#include "Platform/Clock.h"
#include "Platform/ui/ActivityIndicatorView.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/Label.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace platform::ui {

ProgressHUD::ProgressHUD(QWidget *host) : View(host) {
    setObjectName(QStringLiteral("progressHUD"));
    m_spinner = new ActivityIndicatorView(ActivityIndicatorView::Style::WhiteLarge, this);
    m_spinner->startAnimating();
    m_label = new Label(this);
    m_label->setTextColor(Qt::white);
    m_label->setFont(Font::boldSystemFont(16));
    m_label->setTextAlignment(Qt::AlignHCenter);
    m_details = new Label(this);
    m_details->setTextColor(Qt::white);
    m_details->setFont(Font::boldSystemFont(12));
    m_details->setTextAlignment(Qt::AlignHCenter);
    m_details->setNumberOfLines(0);
    m_details->setLineBreakMode(LineBreakMode::WordWrap);
}

ProgressHUD *ProgressHUD::showHUDAddedTo(QWidget *view, bool animated) {
    if (!view)
        return nullptr;
    auto *hud = new ProgressHUD(view);
    // Covers the host at its current size.
    hud->setFrame(QRectF(0, 0, view->width(), view->height()));
    hud->raise();
    // Fades in only when animations are not instant.
    if (animated && !Animation::isInstant()) {
        hud->setAlpha(0);
        hud->show();
        Animation::animate(0.3, [hud]() { hud->setAlpha(1); });
    } else {
        hud->show();
    }
    return hud;
}

QList<ProgressHUD *> ProgressHUD::allHUDsForView(QWidget *view) {
    QList<ProgressHUD *> out;
    if (!view)
        return out;
    for (QObject *o : view->children()) {
        // Only direct children count; HUDs already hiding are left out.
        if (auto *h = qobject_cast<ProgressHUD *>(o); h && !h->m_hiding)
            out.append(h);
    }
    return out;
}

bool ProgressHUD::hideHUDForView(QWidget *view, bool animated) {
    const auto list = allHUDsForView(view);
    if (list.isEmpty())
        return false;
    // Hides the last one in the host's child list.
    list.last()->hide(animated);
    return true;
}

int ProgressHUD::hideAllHUDsForView(QWidget *view, bool animated) {
    const auto list = allHUDsForView(view);
    for (ProgressHUD *h : list)
        h->hide(animated);
    // Returns the number of HUDs told to hide.
    return int(list.size());
}

void ProgressHUD::setLabelText(const QString &text) {
    m_label->setText(text);
    // A new text can change the label's height, so the layout is redone.
    layoutSubviews();
    update();
}

QString ProgressHUD::labelText() const {
    return m_label->text();
}

void ProgressHUD::setDetailsLabelText(const QString &text) {
    m_details->setText(text);
    layoutSubviews();
    update();
}

void ProgressHUD::setMode(Mode mode) {
    m_mode = mode;
    m_spinner->setVisible(mode == Mode::Indeterminate);
    m_label->setVisible(mode != Mode::CustomView);
    m_details->setVisible(mode != Mode::CustomView);
    if (m_custom)
        m_custom->setVisible(mode == Mode::CustomView);
    layoutSubviews();
    update();
}

void ProgressHUD::setCustomView(QWidget *view) {
    // A different view replaces the old one, which is deleted later; setting the same view again
    // keeps it.
    if (m_custom && m_custom != view)
        m_custom->deleteLater();
    m_custom = view;
    if (view) {
        view->setParent(this);
        view->setVisible(m_mode == Mode::CustomView);
    }
    layoutSubviews();
    update();
}

void ProgressHUD::setOpacity(qreal opacity) {
    m_opacity = qBound<qreal>(0, opacity, 1);
    update();
}

void ProgressHUD::setPassesTouches(bool passes) {
    // When set, clicks reach whatever lies beneath the HUD.
    setAttribute(Qt::WA_TransparentForMouseEvents, passes);
}

void ProgressHUD::hide(bool animated) {
    // A second call does nothing; the flag also takes the HUD out of allHUDsForView.
    if (m_hiding)
        return;
    m_hiding = true;
    QPointer<ProgressHUD> self(this);
    auto done = [self](bool) {
        if (self) {
            // The base QWidget::hide is called by name, since hide(bool) would recurse.
            self->QWidget::hide();
            self->deleteLater();
        }
    };
    if (animated)
        Animation::animate(
            0.3, [this]() { setAlpha(0); }, done);
    else
        done(true);
}

void ProgressHUD::hide(bool animated, double afterSeconds) {
    QPointer<ProgressHUD> self(this);
    // The delay is converted to milliseconds, e.g. 1.5 s becomes 1500; the QPointer skips a HUD
    // deleted before the timer fires.
    Timer::singleShot(int(afterSeconds * 1000), this, [self, animated]() {
        if (self)
            self->hide(animated);
    });
}

void ProgressHUD::layoutSubviews() {
    const qreal W = width(), H = height();
    if (m_mode == Mode::CustomView) {
        if (m_custom) {
            const QSizeF s = m_custom->size();
            m_custom->setGeometry(
                QRectF((W - s.width()) / 2, (H - s.height()) / 2, s.width(), s.height()).toRect());
        }
        return;
    }
    const bool spin = m_mode == Mode::Indeterminate;
    const QSizeF ls = Label::sizeWithFont(m_label->text(), m_label->font(), QSizeF(W - 80, 0));
    const QSizeF ds = Label::sizeWithFont(m_details->text(), m_details->font(), QSizeF(W - 80, 0));
    // Height of the block: a 37-point spinner, each non-empty label plus its gap. For example,
    // spinner, 20-point label and no details give 37 + 28 = 65, centred vertically.
    const qreal contentH = (spin ? 37 : 0) + (ls.height() > 0 ? ls.height() + 8 : 0) +
                           (ds.height() > 0 ? ds.height() + 4 : 0);
    qreal y = (H - contentH) / 2;
    if (spin) {
        m_spinner->setFrame(QRectF((W - 37) / 2, y, 37, 37));
        // 37 for the spinner plus an 8-point gap.
        y += 45;
    }
    m_label->setFrame(QRectF(40, y, W - 80, ls.height()));
    // The details sit 4 points below the title.
    y += ls.height() + 4;
    m_details->setFrame(QRectF(40, y, W - 80, ds.height()));
}

void ProgressHUD::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    qreal boxW = 100, boxH = 100;
    if (m_mode == Mode::CustomView) {
        // The box hugs the custom view with a margin.
        const QSizeF s = m_custom ? QSizeF(m_custom->size()) : QSizeF();
        QPainterPath path;
        // The box extends 20 points beyond the custom view on every side.
        const QRectF box((width() - s.width()) / 2 - 20, (height() - s.height()) / 2 - 20,
                         s.width() + 40, s.height() + 40);
        path.addRoundedRect(box, 10, 10);
        p.fillPath(path, QColor(0, 0, 0, int(m_opacity * 255)));
        return;
    }
    const QSizeF ls =
        Label::sizeWithFont(m_label->text(), m_label->font(), QSizeF(width() - 80, 0));
    const QSizeF ds =
        Label::sizeWithFont(m_details->text(), m_details->font(), QSizeF(width() - 80, 0));
    // At least 100 wide, otherwise the widest label plus 20 on each side.
    boxW = qMax(boxW, qMax(ls.width(), ds.width()) + 40);
    // Text mode fits the labels plus 40. Other modes keep at least 100 and grow for the spinner
    // and labels, e.g. 37 + 20 + 15 + 52 = 124.
    if (m_mode == Mode::Text)
        boxH = ls.height() + ds.height() + 40;
    else if (ls.height() > 0 || ds.height() > 0)
        boxH = qMax<qreal>(100, 37 + ls.height() + ds.height() + 52);
    QPainterPath path;
    path.addRoundedRect(QRectF((width() - boxW) / 2, (height() - boxH) / 2, boxW, boxH), 10, 10);
    p.fillPath(path, QColor(0, 0, 0, int(m_opacity * 255)));
}

void ProgressHUD::mousePressEvent(QMouseEvent *e) {
    // Accepted presses and releases are not passed on to the host.
    e->accept();
}
void ProgressHUD::mouseReleaseEvent(QMouseEvent *e) {
    e->accept();
}

} // namespace platform::ui
