/*
 * Drives a platform::WebView from test code by spinning local event loops until a load, a script
 * result or a condition arrives, or a time-out ends the wait. The script helpers keep their
 * results in shared state, so a callback that comes after a time-out still writes to a live
 * object. elementCenter and selectAcross build on runJson, sending short scripts with escaped
 * selectors. The mouse helpers send synthetic left-button events straight to the view's focus
 * proxy, each stamped by nextTimestamp.
 */
#include "support/WebTestUtil.h"

#include "Platform/web/ScriptText.h"
#include "Platform/web/WebView.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>

namespace zvrtest {

bool waitUntil(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // qWait keeps delivering events during the 20 ms, so web engine replies can change what
        // done() sees.
        QTest::qWait(20);
    }
    return true;
}

bool waitForLoad(platform::WebView &view, quint64 loadId, int timeoutMs) {
    // The state is -1 while unknown, then 1 for success or 0 for failure; a time-out leaves -1,
    // which reads as false.
    auto done = std::make_shared<int>(-1);
    QEventLoop loop;
    // The loop is the connection's context, so the lambda's reference to it is never used once the
    // loop is destroyed.
    auto c = QObject::connect(&view, &platform::WebView::pageLoadFinished, &loop,
                              [&, done](quint64 id, bool ok) {
                                  if (id == loadId) {
                                      *done = ok ? 1 : 0;
                                      loop.quit();
                                  }
                              });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // The load may have ended before the connection existed; when the view is idle and its current
    // load is loadId, the signal will not come again, so the load counts as finished.
    if (view.isLoading() || view.currentLoadId() != loadId)
        loop.exec();
    else
        *done = 1; // already finished
    QObject::disconnect(c);
    return *done == 1;
}

bool loadHtmlAndWait(platform::WebView &view, const QString &html, const QUrl &baseUrl) {
    return waitForLoad(view, view.loadHtml(html, baseUrl));
}

bool loadFileAndWait(platform::WebView &view, const QString &path) {
    return waitForLoad(view, view.loadFile(path));
}

QVariant runScript(platform::WebView &view, const QString &script, int timeoutMs) {
    auto result = std::make_shared<QVariant>();
    auto finished = std::make_shared<bool>(false);
    QEventLoop loop;
    QPointer<QEventLoop> guard(&loop);
    // The shared result and flag outlive this frame, and the QPointer turns null once the loop is
    // gone, so a reply after the time-out touches nothing freed.
    view.evaluateScript(script, [result, finished, guard](const QVariant &v) {
        *result = v;
        *finished = true;
        if (guard)
            guard->quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // The callback may already have run during evaluateScript; then no loop is needed. On time-out
    // the result stays an invalid QVariant.
    if (!*finished)
        loop.exec();
    return *result;
}

QJsonValue runJson(platform::WebView &view, const QString &functionBody, int timeoutMs) {
    auto result = std::make_shared<QJsonValue>(QJsonValue::Undefined);
    auto finished = std::make_shared<bool>(false);
    QEventLoop loop;
    QPointer<QEventLoop> guard(&loop);
    view.evaluateJson(functionBody, &view, [result, finished, guard](bool ok, const QJsonValue &v) {
        *result = ok ? v : QJsonValue(QJsonValue::Undefined);
        *finished = true;
        if (guard)
            guard->quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!*finished)
        loop.exec();
    return *result;
}

QPoint elementCenter(platform::WebView &view, const QString &selector) {
    // The selector goes through jsStringLiteral so quotes in it cannot break the script. The first
    // client rect is the first line box of a wrapped inline element, with the bounding box as
    // fallback.
    const QJsonValue v =
        runJson(view, QStringLiteral("var e=document.querySelector(%1); if(!e) return null;"
                                     "var r=e.getClientRects()[0]||e.getBoundingClientRect();"
                                     "return {x:r.left+r.width/2, y:r.top+r.height/2};")
                          .arg(platform::jsStringLiteral(selector)));
    if (!v.isObject())
        return QPoint(-1, -1);
    // Fractional coordinates are truncated toward zero, so 10.9 becomes 10.
    return QPoint(int(v.toObject().value("x").toDouble()), int(v.toObject().value("y").toDouble()));
}

namespace {
ulong nextTimestamp() {
    // Strictly increasing and far apart, so no two clicks look like a double click.
    static ulong last = 0;
    // Only the low 31 bits of the millisecond clock are kept, so the value fits in ulong on every
    // platform.
    const ulong now = ulong(QDateTime::currentMSecsSinceEpoch() & 0x7fffffff);
    // Each stamp is at least 1000 ms after the last. For example, last 5000 and now 5010 give
    // 6000, even when real time barely moved.
    last = qMax(now, last + 1000);
    return last;
}

void sendMouse(platform::WebView &view, QEvent::Type type, QPoint pos) {
    // Events go to the focus proxy when there is one, since that widget receives real input.
    QWidget *target = view.focusProxy() ? view.focusProxy() : &view;
    const QPointF local(pos);
    const QPointF global = target->mapToGlobal(local);
    // A press reports the left button as held, while a release reports no buttons held, as real
    // input does.
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, local, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
    event.setTimestamp(nextTimestamp());
    // sendEvent delivers synchronously, so the event is handled before this returns.
    QCoreApplication::sendEvent(target, &event);
}
} // namespace

void mousePress(platform::WebView &view, QPoint pos) {
    sendMouse(view, QEvent::MouseButtonPress, pos);
}

void mouseRelease(platform::WebView &view, QPoint pos) {
    sendMouse(view, QEvent::MouseButtonRelease, pos);
}

void click(platform::WebView &view, QPoint pos, int holdMs) {
    mousePress(view, pos);
    QTest::qWait(holdMs);
    mouseRelease(view, pos);
}

bool selectText(platform::WebView &view, const QString &selector, int start, int end) {
    return selectAcross(view, selector, start, selector, end);
}

bool selectAcross(platform::WebView &view, const QString &startSelector, int start,
                  const QString &endSelector, int end) {
    // Each end uses the first text node under its element, found by a tree walker. A missing
    // element or text node returns false, and an offset past the text length makes setStart or
    // setEnd throw, which runJson turns into Undefined and toBool into false.
    const QJsonValue v = runJson(
        view,
        QStringLiteral(
            "function textNode(e){var w=document.createTreeWalker(e,NodeFilter.SHOW_TEXT);"
            "return w.nextNode();}"
            "var a=document.querySelector(%1), b=document.querySelector(%2);"
            "if(!a||!b) return false; var ta=textNode(a), tb=textNode(b); if(!ta||!tb) return "
            "false;"
            "var r=document.createRange(); r.setStart(ta,%3); r.setEnd(tb,%4);"
            "var s=window.getSelection(); s.removeAllRanges(); s.addRange(r); return true;")
            .arg(platform::jsStringLiteral(startSelector), platform::jsStringLiteral(endSelector))
            .arg(start)
            .arg(end));
    return v.toBool();
}

} // namespace zvrtest
