#pragma once

#include "Utils/ZVRLayoutEngine.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <deque>
#include <memory>

class QTemporaryFile;
class QTimer;
class QWebEngineView;
class ZVRLayoutInterceptor;

// The layout engine on a hidden web view of the page size. Book pages are inert: their own
// scripts never run (JavaScript is off for the page; our measuring script runs in an
// application world of its own) and every request the page makes is refused unless it is a
// file inside the open edition's folder.
class ZVRWebLayoutEngine : public QObject, public ZVRLayoutEngine {
    Q_OBJECT
public:
    explicit ZVRWebLayoutEngine(const QSizeF &size);
    ~ZVRWebLayoutEngine() override;

    QSizeF viewSize() const override { return m_size; }
    void layout(const Request &request, Done done) override;

    // A load that has not finished after this long counts as failed.
    static constexpr int kLoadTimeoutMs = 30000;

private:
    struct Job {
        Request request;
        Done done;
    };
    void startNext();
    void onLoadFinished(bool ok);
    void finish(const ZVRLayoutMath::Measurement &m);

    QSizeF m_size;
    std::unique_ptr<QWebEngineView> m_view;
    std::unique_ptr<ZVRLayoutInterceptor> m_interceptor;
    std::unique_ptr<QTemporaryFile> m_tempPage;
    QTimer *m_watchdog = nullptr;
    std::deque<Job> m_queue;
    bool m_busy = false;
    bool m_measuring = false;
    QUrl m_expectedUrl;
};
