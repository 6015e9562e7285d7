/*
 * Loads the search script from the resources once, runs it in the page of a given web view, then
 * reads the match count and the results text back as an Outcome through one asynchronous JSON
 * evaluation.
 */
#include "Views/Reading/searching/SearchWebView.h"

#include "Platform/Log.h"
#include "Platform/web/ScriptText.h"
#include "Platform/web/WebView.h"

#include <QFile>
#include <QJsonObject>

namespace SearchWebView {

QString scriptSource() {
    // The resource is read on the first call only; a missing resource is logged once and kept as
    // an empty text, so later calls return it empty without opening the file again.
    static const QString source = [] {
        QFile f(QStringLiteral(":/scripts/SearchWebView.js"));
        if (!f.open(QIODevice::ReadOnly)) {
            ZVRLOG(QStringLiteral("the search script is missing"));
            return QString();
        }
        return QString::fromUtf8(f.readAll());
    }();
    return source;
}

void highlightAllOccurencesOfString(platform::WebView &view, const QString &query, QObject *context,
                                    std::function<void(const Outcome &)> done) {
    // The script is evaluated before every search, so its search function and variables are
    // defined in whatever page the view holds now, even one loaded after an earlier search.
    view.evaluateScript(scriptSource());
    // Number(...) || 0 turns a missing or non-numeric count into 0, and String() always hands back
    // text, even when `results` is undefined.
    const QString call =
        QStringLiteral(
            "MyApp_HighlightAllOccurencesOfString(%1);\n"
            "return {count: Number(MyApp_SearchResultCount) || 0, results: String(results)};")
            .arg(platform::jsStringLiteral(query));
    view.evaluateJson(call, context, [done = std::move(done)](bool ok, const QJsonValue &value) {
        // A failed evaluation or a value that is not an object reaches `done` with the defaults:
        // ok false, count 0, empty results.
        Outcome o;
        if (ok && value.isObject()) {
            const QJsonObject obj = value.toObject();
            o.ok = true;
            o.count = obj.value(QStringLiteral("count")).toInt();
            o.results = obj.value(QStringLiteral("results")).toString();
        }
        if (done)
            done(o);
    });
}

} // namespace SearchWebView
