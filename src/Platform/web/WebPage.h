/*
 * Declares the engine page that leaves every navigation choice to a callable set by its owner and
 * logs the page's script errors.
 */
#pragma once

#include "Platform/ui/LayerGuard.h"

#include <QWebEnginePage>

#include <functional>

namespace platform {

// The page behind `WebView`: hands every navigation decision to its view.
class WebPage : public QWebEnginePage {
    Q_OBJECT
public:
    using Decider = std::function<bool(const QUrl &, NavigationType, bool)>;

    WebPage(QWebEngineProfile *profile, QObject *parent);
    // Replaces any earlier decider. While it is empty, every navigation the engine asks about is
    // refused.
    void setDecider(Decider decider) { m_decider = std::move(decider); }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;

private:
    // Called synchronously from inside the engine, so it must return at once.
    Decider m_decider;
};

} // namespace platform
