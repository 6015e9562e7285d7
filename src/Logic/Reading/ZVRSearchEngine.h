#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

// An off-screen page in which the in-book search looks for a text: it loads one chapter under
// the edition's style sheet (so the chapter flows into page columns as on screen), runs the
// search script "SearchWebView" with the query and hands back what the script left: the hit
// count and the `results` text ("x,top,escaped text" entries joined by ";").
//
// One engine holds one view and serves its searches one at a time, in order. `done` is called
// once per search, later, on the main thread, and never after the engine is gone. The web
// engine's implementation lives in the views layer (ZVRWebSearchEngine); tests use their own.
class ZVRSearchEngine {
public:
    struct Request {
        QString pagePath;       // the chapter's page file
        QString basePath;       // the folder the page's relative links resolve against
        QByteArray html;        // the page as read (Base64-decoded for the sample book)
        bool htmlIsFile = true; // `html` is the page file's content unchanged
        QString allowedRoot;    // every file the page loads must lie inside this folder
        QString query;          // the text to look for
    };
    struct Outcome {
        bool ok = false; // false: the page did not load or the script failed
        int count = 0;   // MyApp_SearchResultCount
        QString results; // the script's `results` text
        QString error;
    };
    using Done = std::function<void(const Outcome &)>;
    using Factory = std::function<std::shared_ptr<ZVRSearchEngine>(const QSizeF &)>;

    ZVRSearchEngine();
    virtual ~ZVRSearchEngine();
    ZVRSearchEngine(const ZVRSearchEngine &) = delete;
    ZVRSearchEngine &operator=(const ZVRSearchEngine &) = delete;

    // The view's size: the page width and the page height.
    virtual QSizeF viewSize() const = 0;
    virtual void search(const Request &request, Done done) = 0;

    // Engines alive in the process (each holds one view).
    static int liveCount();
};
