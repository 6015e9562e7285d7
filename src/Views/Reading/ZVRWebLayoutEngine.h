#pragma once

#include "Models/Layout/ZVRLayoutEngine.h"

#include <QObject>

#include <deque>
#include <memory>

class QTimer;

namespace platform {
class WebView;
}

// The layout engine on the program's web view, hidden and sized to the page. Book pages are
// inert: their own scripts never run (our measuring script runs in an application world of its
// own) and the page may load files only from inside the open edition's folder.
class ZVRWebLayoutEngine : public QObject, public ZVRLayoutEngine {
    Q_OBJECT
public:
    explicit ZVRWebLayoutEngine(const QSizeF &size);
    ~ZVRWebLayoutEngine() override;

    // Makes this engine the default of ZVRLayoutEngine::create (done at start by the application
    // delegate and the test environment).
    static void install();

    QSizeF viewSize() const override { return m_size; }
    void layout(const Request &request, Done done) override;

    // The view pages are measured in now (a timed-out request leaves it for a fresh one).
    platform::WebView *view() const { return m_view.get(); }
    // The bound on one request (kLayoutTimeoutMs unless changed; tests shorten it).
    int timeoutMs() const { return m_timeoutMs; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

Q_SIGNALS:
    // The page tried to go elsewhere by itself (a refresh, a link) and was kept where it is.
    void navigationRefused(const QUrl &url);

private:
    struct Job {
        Request request;
        Done done;
    };
    void makeView();
    void startNext();
    void startLoad();
    void timedOut();
    void onLoadFinished(quint64 loadId, bool ok);
    void finish(const ZVRLayoutMath::Measurement &m);

    QSizeF m_size;
    std::unique_ptr<platform::WebView> m_view;
    QTimer *m_watchdog = nullptr;
    std::deque<Job> m_queue;
    bool m_busy = false;
    bool m_measuring = false;
    bool m_retried = false; // the current request's load has been started a second time
    quint64 m_loadId = 0;
    quint64 m_job = 0; // counts the requests started, across views
    int m_timeoutMs = kLayoutTimeoutMs;
};
