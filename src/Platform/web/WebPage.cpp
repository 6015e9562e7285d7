/*
 * Passes every navigation the engine asks about to the decider its owner installed, refusing all
 * of them while none is set, and writes the page's script errors to the program's log.
 */
#include "Platform/web/WebPage.h"

#include "Platform/Log.h"

namespace platform {

WebPage::WebPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent) {}

bool WebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) {
    // Never wait for anything here: the engine is blocked until this returns.
    return m_decider ? m_decider(url, type, isMainFrame) : false;
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                       int lineNumber, const QString &sourceID) {
    // Warnings and informational messages are dropped; only errors reach the log, with their
    // source and line.
    if (level == ErrorMessageLevel)
        ZVRLOG(QStringLiteral("page script error %1:%2: %3")
                   .arg(sourceID)
                   .arg(lineNumber)
                   .arg(message));
}

} // namespace platform
