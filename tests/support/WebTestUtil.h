#pragma once

#include <QJsonValue>
#include <QPoint>
#include <QString>
#include <QVariant>

#include <functional>

namespace platform {
class WebView;
}

namespace zvrtest {

// Helpers for tests on the real web engine (test code only: they wait in local event loops).

// Runs the event loop until `done` answers true (false after `timeoutMs`). It checks every
// 20 ms and keeps events flowing between checks (QTest::qWaitFor sleeps between passes, which
// makes the many short round trips to the web engine slow).
bool waitUntil(const std::function<bool()> &done, int timeoutMs);

// Waits until `view` reports the end of load `loadId`; gives the load's outcome (false on
// time-out too).
bool waitForLoad(platform::WebView &view, quint64 loadId, int timeoutMs = 15000);
// Loads HTML text (or a file) and waits for it.
bool loadHtmlAndWait(platform::WebView &view, const QString &html, const QUrl &baseUrl);
bool loadFileAndWait(platform::WebView &view, const QString &path);

// Evaluates a script in the view's application world and waits for its result.
QVariant runScript(platform::WebView &view, const QString &script, int timeoutMs = 10000);
// evaluateJson() and wait; an invalid QJsonValue (Undefined) when the script threw.
QJsonValue runJson(platform::WebView &view, const QString &functionBody, int timeoutMs = 10000);

// Centre of the first element matching a CSS selector, in view coordinates ((-1,-1) if none).
QPoint elementCenter(platform::WebView &view, const QString &selector);

// Mouse input as a user gives it: events go to the view's focus proxy, with timestamps so that
// separate clicks never count as double clicks. `holdMs` is a real wait between press and release.
void mousePress(platform::WebView &view, QPoint pos);
void mouseRelease(platform::WebView &view, QPoint pos);
void click(platform::WebView &view, QPoint pos, int holdMs = 30);

// Selects text with a DOM range in the page: from character `start` to `end` of the text node
// path given as a selector of its element (first text node child).
bool selectText(platform::WebView &view, const QString &selector, int start, int end);
bool selectAcross(platform::WebView &view, const QString &startSelector, int start,
                  const QString &endSelector, int end);

} // namespace zvrtest
