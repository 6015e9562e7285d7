#pragma once

#include "Logic/Reading/ZVRSearchEngine.h"

#include <QObject>

#include <deque>
#include <memory>

class QTimer;

namespace platform {
class WebView;
}

// The search engine on the program's web view: one hidden view of the page size, reused for
// every chapter of a search. Book pages stay inert (their own scripts never run; the search
// script runs in the application world) and may load files only from inside the open edition.
class ZVRWebSearchEngine : public QObject, public ZVRSearchEngine {
    Q_OBJECT
public:
    explicit ZVRWebSearchEngine(const QSizeF &size);
    ~ZVRWebSearchEngine() override;

    // A factory for ZVRSearchResultsModel: an engine released from inside its own report goes
    // with the event loop's next turn, one released anywhere else at once (with its view).
    static Factory factory();
    // Whether a search's outcome is being reported now.
    bool isReporting() const { return m_reporting > 0; }

    QSizeF viewSize() const override { return m_size; }
    void search(const Request &request, Done done) override;
    platform::WebView *view() const { return m_view.get(); }

    // A load that has not finished after this long counts as failed.
    static constexpr int kLoadTimeoutMs = 30000;

private:
    struct Job {
        Request request;
        Done done;
        bool startedAgain = false; // searched again after its engine process ended
    };
    void startNext();
    void onLoadFinished(quint64 loadId, bool ok);
    void finish(const Outcome &outcome);

    QSizeF m_size;
    std::unique_ptr<platform::WebView> m_view;
    QTimer *m_watchdog = nullptr;
    std::deque<Job> m_queue;
    bool m_busy = false;
    bool m_searching = false;
    int m_reporting = 0;
    quint64 m_loadId = 0;
    quint64 m_run = 0; // counts the chapters started, a chapter started again included
};
