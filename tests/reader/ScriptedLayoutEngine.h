#pragma once

#include "Models/Layout/ZVRLayoutEngine.h"

#include <QFileInfo>
#include <QList>

#include <deque>
#include <functional>
#include <memory>

// A layout engine whose answers the test decides: every request waits until the test completes
// it (completeNext), or, in automatic mode, is answered from `answer` on the next call of
// completeAll(). Stands in for the web engine where a test steers timing (holds, stops).
class ScriptedLayoutEngine : public ZVRLayoutEngine {
public:
    struct Pending {
        Request request;
        Done done;
    };
    explicit ScriptedLayoutEngine(const QSizeF &size) : m_size(size) {}

    QSizeF viewSize() const override { return m_size; }
    void layout(const Request &request, Done done) override {
        requests.append(request);
        pending.push_back(Pending{request, std::move(done)});
    }

    // Answers the oldest request. Returns false when none is waiting.
    bool completeNext() {
        if (pending.empty())
            return false;
        Pending p = std::move(pending.front());
        pending.pop_front();
        p.done(answer ? answer(p.request) : ZVRLayoutMath::Measurement{});
        return true;
    }
    // Answers requests until none is waiting (each answer may start the next request).
    int completeAll(int limit = 1000) {
        int n = 0;
        while (n < limit && completeNext())
            ++n;
        return n;
    }

    // The chapter file names of the requests, in order ("c.3.html", ...).
    QStringList requestedNames() const {
        QStringList out;
        for (const auto &r : requests)
            out.append(QFileInfo(r.pagePath).fileName());
        return out;
    }

    std::function<ZVRLayoutMath::Measurement(const Request &)> answer;
    QList<Request> requests;
    std::deque<Pending> pending;

private:
    QSizeF m_size;
};

// Installs a factory that makes scripted engines and remembers them, for one test.
class ScriptedEngines {
public:
    ScriptedEngines() {
        ZVRLayoutEngine::setFactory([this](const QSizeF &size) {
            auto e = std::make_shared<ScriptedLayoutEngine>(size);
            e->answer = answer;
            engines.append(e);
            return e;
        });
    }
    ~ScriptedEngines() { ZVRLayoutEngine::setFactory({}); }
    ScriptedEngines(const ScriptedEngines &) = delete;
    ScriptedEngines &operator=(const ScriptedEngines &) = delete;

    std::function<ZVRLayoutMath::Measurement(const ZVRLayoutEngine::Request &)> answer;
    QList<std::shared_ptr<ScriptedLayoutEngine>> engines;
};
