#pragma once

#include <QString>

#include <functional>

class QObject;

namespace platform {
class WebView;
}

// The in-book search on the program's web view: the script resource "SearchWebView" (type "js")
// evaluated in the page's application world, then its search function called with the query.
namespace SearchWebView {

// The script resource read as UTF-8 text (empty when it is missing).
QString scriptSource();

// What the search left in the page.
struct Outcome {
    bool ok = false; // false: the script failed
    int count = 0;   // MyApp_SearchResultCount
    QString results; // the `results` text
};

// Runs MyApp_HighlightAllOccurencesOfString with `query` in the page loaded in `view` and reads
// MyApp_SearchResultCount and `results`. The query goes in as a JSON string literal: quotes,
// backslashes, line breaks and "</script>" in it are searched for, never run. `done` comes
// later, unless `context` is gone by then.
void highlightAllOccurencesOfString(platform::WebView &view, const QString &query, QObject *context,
                                    std::function<void(const Outcome &)> done);

} // namespace SearchWebView
