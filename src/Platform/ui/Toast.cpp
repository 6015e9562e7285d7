#include "Platform/ui/Toast.h"

#include "Platform/Clock.h"
#include "Platform/Device.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/Window.h"

#include <QPointer>

namespace platform::ui {

namespace {
struct State {
    QList<QPointer<Label>> bubbles;
    QStringList visible;
    QStringList history;
};

State &state() {
    static State s;
    return s;
}
} // namespace

int Toast::durationMs() {
    return platform::Device::preferredLanguage().startsWith(QLatin1String("zh-Hans")) ? 2000 : 3000;
}

void Toast::show(const QString &text, QWidget *host) {
    State &s = state();
    s.history.append(text);
    s.visible.append(text);
    QWidget *h = host ? host : Window::overlayHost();
    QPointer<Label> bubble;
    if (h) {
        bubble = new Label(h);
        bubble->setObjectName(QStringLiteral("toast"));
        bubble->setFont(Font::systemFont(14));
        bubble->setTextColor(Qt::white);
        bubble->setBackgroundColor(QColor(0, 0, 0, 190));
        bubble->setCornerRadius(8);
        bubble->setNumberOfLines(0);
        bubble->setLineBreakMode(LineBreakMode::WordWrap);
        bubble->setTextAlignment(Qt::AlignHCenter);
        bubble->setText(text);
        const qreal maxW = h->width() - 60;
        const QSizeF size = Label::sizeWithFont(text, bubble->font(), QSizeF(maxW - 20, 0));
        const qreal w = size.width() + 24, ht = size.height() + 16;
        bubble->setFrame(QRectF((h->width() - w) / 2, h->height() * 0.75 - ht / 2, w, ht));
        bubble->raise();
        bubble->show();
        s.bubbles.append(bubble);
    }
    QObject *context = bubble ? static_cast<QObject *>(bubble.data()) : nullptr;
    auto *timer = new Timer(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &Timer::timeout, [bubble, text, timer]() {
        State &st = state();
        st.visible.removeOne(text);
        if (bubble) {
            st.bubbles.removeAll(bubble);
            bubble->hide();
            bubble->deleteLater();
        } else {
            timer->deleteLater();
        }
    });
    timer->start(durationMs());
}

QStringList Toast::visibleTexts() {
    return state().visible;
}
QStringList Toast::history() {
    return state().history;
}

void Toast::reset() {
    State &s = state();
    for (const auto &b : s.bubbles)
        if (b)
            b->deleteLater();
    s.bubbles.clear();
    s.visible.clear();
    s.history.clear();
}

} // namespace platform::ui
