#pragma once

#include "Models/Layout/ZVRLayoutMath.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

// An off-screen page that lays a chapter out in fixed-width columns and measures it. A layout
// engine holds one web view; chapters of one pagination run share the engine of their driver
// instead of each making its own (a view costs about 29 MB).
//
// Requests are served one at a time, in order. `done` is called once per request, later, on the
// main thread, and never after the engine is gone. A request whose load and measuring have not
// ended after kLayoutTimeoutMs (a page of deeply nested mark-up can keep the web engine busy for
// minutes) is answered as failed ("layout timed out"), and the engine goes on with the next
// request in a fresh view.
class ZVRLayoutEngine {
public:
    struct Request {
        QString pagePath;          // the chapter's page file
        QString basePath;          // the folder the page's relative links resolve against
        QByteArray html;           // the page as read (Base64-decoded for the sample book)
        bool htmlIsFile = true;    // `html` is the page file's content unchanged
        QString allowedRoot;       // every file the page loads must lie inside this folder
        QString preScript;         // evaluated in the page before measuring (may be empty)
        bool withChildren = false; // measure every body child, not just the scroll width
    };
    using Done = std::function<void(const ZVRLayoutMath::Measurement &)>;
    using Factory = std::function<std::shared_ptr<ZVRLayoutEngine>(const QSizeF &)>;

    // The bound on one request's load and measuring, in milliseconds of real time (a QTimer).
    // Generous on purpose: a slow or busy machine takes well over 20 s for a chapter of a few
    // megabytes, and a chapter wrongly given up is a chapter the reader cannot read.
    static constexpr int kLayoutTimeoutMs = 60000;

    ZVRLayoutEngine();
    virtual ~ZVRLayoutEngine();
    ZVRLayoutEngine(const ZVRLayoutEngine &) = delete;
    ZVRLayoutEngine &operator=(const ZVRLayoutEngine &) = delete;

    virtual QSizeF viewSize() const = 0;
    virtual void layout(const Request &request, Done done) = 0;

    // A new engine of the given view size: what a test installed, else the default (the web
    // engine, installed by the views layer at start). Without either, an engine whose every
    // layout fails.
    static std::shared_ptr<ZVRLayoutEngine> create(const QSizeF &size);
    // Installs a factory (tests); an empty one restores the default.
    static void setFactory(Factory factory);
    // Installs the default factory (ZVRWebLayoutEngine::install, at start).
    static void setDefaultFactory(Factory factory);
    // Engines alive in the process (each holds one view).
    static int liveCount();
};
