#include "Platform/web/TouchBridge.h"

#include <QUrlQuery>

namespace platform {

namespace {
QString numberText(const QVariant &v) {
    // Offsets are integers in the page; keep the integer part of anything else.
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? QString::number(qint64(d)) : QStringLiteral("0");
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
} // namespace

TouchBridge::TouchBridge(QObject *parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kLongPressMs);
    connect(&m_timer, &QTimer::timeout, this, &TouchBridge::fireLongPress);
}

void TouchBridge::reset() {
    m_timer.stop();
    m_tap = false;
    m_hasSpan = false;
    m_span.clear();
}

void TouchBridge::pointer(const QString &kind, const QVariantMap &span) {
    if (kind == QLatin1String("down")) {
        m_timer.stop();
        m_tap = true;
        m_hasSpan = span.value(QStringLiteral("span")).toBool();
        m_span = m_hasSpan ? span : QVariantMap();
        Q_EMIT message(QStringLiteral("touchstart://touchstart?"));
        m_timer.start();
    } else if (kind == QLatin1String("up")) {
        m_timer.stop();
        if (m_tap) {
            m_tap = false;
            if (!m_hasSpan) {
                Q_EMIT message(QStringLiteral("tapother://tapother"));
            } else {
                const QVariantMap s = m_span;
                m_hasSpan = false;
                m_span.clear();
                Q_EMIT message(
                    bridgeUrl(QStringLiteral("tapspan"), QStringLiteral("selectSpan"),
                              {{QStringLiteral("id"), s.value("id").toString()},
                               {QStringLiteral("x"), numberText(s.value("x"))},
                               {QStringLiteral("y"), numberText(s.value("y"))},
                               {QStringLiteral("height"), numberText(s.value("height"))}},
                              true));
            }
        }
        m_hasSpan = false;
        m_span.clear();
    } else if (kind == QLatin1String("move") || kind == QLatin1String("cancel")) {
        m_timer.stop();
        m_tap = false;
    }
}

void TouchBridge::fireLongPress() {
    m_tap = false;
    if (!m_hasSpan)
        return;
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
