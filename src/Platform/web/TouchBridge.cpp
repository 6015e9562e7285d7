#include "Platform/web/TouchBridge.h"

#include "Platform/Clock.h"

#include <QUrlQuery>

#include <utility>

namespace platform {

namespace {
QString numberText(const QVariant &v) {
    // Offsets are integers in the page; keep the integer part of anything else.
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && d > -1e9 && d < 1e9 ? QString::number(qint64(d)) : QStringLiteral("0");
}

QString bridgeUrl(const QString &scheme, const QString &host,
                  const QList<QPair<QString, QString>> &pairs, bool questionMark) {
    QString text = scheme + QStringLiteral("://") + host;
    if (questionMark || !pairs.isEmpty()) {
        text += u'?';
        QStringList parts;
        for (const auto &p : pairs)
            parts << p.first + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(p.second));
        text += parts.join(u'&');
    }
    return text;
}

double finiteNumber(const QVariant &v) {
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && d > -1e6 && d < 1e6 ? d : 0.0;
}
} // namespace

TouchBridge::TouchBridge(QObject *parent)
    : QObject(parent), m_longPress(new platform::Timer(this)),
      m_tapTimer(new platform::Timer(this)) {
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(kLongPressMs);
    m_tapTimer->setSingleShot(true);
    connect(m_longPress, &platform::Timer::timeout, this, &TouchBridge::fireLongPress);
    connect(m_tapTimer, &platform::Timer::timeout, this, &TouchBridge::fireTap);
}

TouchBridge::~TouchBridge() = default;

void TouchBridge::setLongPressInterval(int ms) {
    m_longPress->setInterval(ms);
}

int TouchBridge::longPressInterval() const {
    return m_longPress->interval();
}

void TouchBridge::buttonPressed(bool pageHears) {
    m_buttonUp = false;
    m_tapReleased = false;
    m_owner = pageHears ? Owner::Page : Owner::Program;
    m_dropNextDown = !pageHears;
}

void TouchBridge::reset() {
    if (m_owner == Owner::Page) {
        // The page goes before it told the end of the press: its last words on it (from the
        // page that goes, or its start reaching the new one) are dropped.
        m_owner = Owner::Program;
        if (m_pageDown)
            m_dropping = true;
        else
            m_dropNextDown = true;
        if (m_buttonUp && std::exchange(m_tapReleased, false))
            Q_EMIT tapCutOff();
    }
    m_pageDown = false;
    m_longPress->stop();
    // A finished tap beside the notes still counts when the page is loaded under it (a turn
    // that loads its page only now): it names nothing of the old document. A tap on a note
    // names a span of the old document and is dropped.
    if (!m_pendingTap.startsWith(QLatin1String("tapother:"))) {
        m_tapTimer->stop();
        m_pendingTap.clear();
    }
    m_tap = false;
    m_hasSpan = false;
    m_span.clear();
    m_downOnText = false;
}

void TouchBridge::pointer(const QString &kind, const QVariantMap &info) {
    const bool down = kind == QLatin1String("down");
    if (down && std::exchange(m_dropNextDown, false)) {
        m_dropping = true;
        return;
    }
    if (m_dropping) {
        // Dropped until the press ends (or the page's next press starts).
        if (down)
            m_dropping = false;
        else {
            if (kind == QLatin1String("up") || kind == QLatin1String("cancel"))
                m_dropping = false;
            return;
        }
    }
    if (down) {
        m_pageDown = true;
        // A second press while a tap waits makes a double click: the tap is dropped.
        m_tapTimer->stop();
        m_pendingTap.clear();
        m_longPress->stop();
        m_tap = true;
        m_hasSpan = info.value(QStringLiteral("span")).toBool();
        m_span = m_hasSpan ? info : QVariantMap();
        m_downOnText = info.value(QStringLiteral("onText")).toBool();
        m_downAt = QPointF(finiteNumber(info.value(QStringLiteral("cx"))),
                           finiteNumber(info.value(QStringLiteral("cy"))));
        Q_EMIT message(QStringLiteral("touchstart://touchstart?"));
        m_longPress->start();
    } else if (kind == QLatin1String("up")) {
        m_pageDown = false;
        if (m_owner == Owner::Page)
            m_owner = Owner::None;
        m_longPress->stop();
        const bool selected = info.value(QStringLiteral("selection")).toBool();
        const bool wasTap = m_tap;
        const QVariantMap s = m_span;
        const bool onSpan = m_hasSpan;
        m_tap = false;
        m_hasSpan = false;
        m_span.clear();
        if (selected) {
            Q_EMIT selectionFinished();
            return;
        }
        if (!wasTap) {
            // A drag that started on text selects (or drags) it and is never a swipe.
            const double dx = finiteNumber(info.value(QStringLiteral("dx")));
            const double dy = finiteNumber(info.value(QStringLiteral("dy")));
            if ((dx != 0 || dy != 0) && !info.value(QStringLiteral("onText")).toBool())
                Q_EMIT swiped(dx, dy);
            return;
        }
        m_pendingTap = onSpan
                           ? bridgeUrl(QStringLiteral("tapspan"), QStringLiteral("selectSpan"),
                                       {{QStringLiteral("id"), s.value("id").toString()},
                                        {QStringLiteral("x"), numberText(s.value("x"))},
                                        {QStringLiteral("y"), numberText(s.value("y"))},
                                        {QStringLiteral("height"), numberText(s.value("height"))}},
                                       true)
                           : QStringLiteral("tapother://tapother");
        if (m_tapDelay <= 0)
            fireTap();
        else
            m_tapTimer->start(m_tapDelay);
    } else if (kind == QLatin1String("move") || kind == QLatin1String("cancel")) {
        m_longPress->stop();
        m_tap = false;
        if (kind == QLatin1String("cancel")) {
            m_pageDown = false;
            if (m_owner == Owner::Page)
                m_owner = Owner::None;
        }
    }
}

void TouchBridge::fireTap() {
    const QString tap = std::exchange(m_pendingTap, QString());
    if (!tap.isEmpty())
        Q_EMIT message(tap);
}

void TouchBridge::fireLongPress() {
    if (m_buttonUp)
        return;
    m_tap = false;
    if (!m_hasSpan) {
        if (std::exchange(m_downOnText, false))
            Q_EMIT longPressedOnText(m_downAt);
        return;
    }
    const QVariantMap s = m_span;
    m_hasSpan = false;
    m_span.clear();
    Q_EMIT longPressed();
    Q_EMIT message(bridgeUrl(QStringLiteral("selectspan"), QStringLiteral("selectSpan"),
                             {{QStringLiteral("id"), s.value("id").toString()},
                              {QStringLiteral("x"), numberText(s.value("x"))},
                              {QStringLiteral("y"), numberText(s.value("y"))}},
                             true));
}

} // namespace platform
