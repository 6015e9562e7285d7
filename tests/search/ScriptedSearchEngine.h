#pragma once

// A search engine whose answers the test decides, and a small edition of chapters whose plain
// texts and page counts the test sets, for the search logic without the web engine.

#include "Logic/Reading/ZVRSearchEngine.h"
#include "Models/Layout/ZVRChapter.h"
#include "Models/Layout/ZVRLayoutMath.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRPage.h"

#include <QFileInfo>
#include <QList>
#include <QSizeF>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

namespace searchtest {

class ScriptedSearchEngine : public ZVRSearchEngine {
public:
    struct Pending {
        Request request;
        Done done;
    };
    explicit ScriptedSearchEngine(const QSizeF &size) : m_size(size) {}

    QSizeF viewSize() const override { return m_size; }
    void search(const Request &request, Done done) override {
        requests.append(request);
        if (held) {
            pending.push_back(Pending{request, std::move(done)});
            return;
        }
        // Answers come from the event loop, as the web engine's do.
        const Outcome o = answer ? answer(request) : Outcome{};
        QTimer::singleShot(0, [done = std::move(done), o] { done(o); });
    }
    // Answers the oldest held request.
    bool completeNext() {
        if (pending.empty())
            return false;
        Pending p = std::move(pending.front());
        pending.pop_front();
        p.done(answer ? answer(p.request) : Outcome{});
        return true;
    }
    QStringList requestedNames() const {
        QStringList out;
        for (const auto &r : requests)
            out.append(QFileInfo(r.pagePath).fileName());
        return out;
    }

    std::function<Outcome(const Request &)> answer;
    bool held = false;
    QList<Request> requests;
    std::deque<Pending> pending;

private:
    QSizeF m_size;
};

// Makes scripted engines and remembers them.
struct Engines {
    std::function<ZVRSearchEngine::Outcome(const ZVRSearchEngine::Request &)> answer;
    bool held = false;
    QList<std::weak_ptr<ScriptedSearchEngine>> made;
    QList<QSizeF> sizes;

    ZVRSearchEngine::Factory factory() {
        return [this](const QSizeF &size) {
            auto e = std::make_shared<ScriptedSearchEngine>(size);
            e->answer = answer;
            e->held = held;
            made.append(e);
            sizes.append(size);
            return std::shared_ptr<ZVRSearchEngine>(e);
        };
    }
    std::shared_ptr<ScriptedSearchEngine> last() const {
        return made.isEmpty() ? nullptr : made.last().lock();
    }
};

// An answer of the search script with hits at the given flow offsets (x 0), each with the
// neighbouring text "hit <n>".
inline ZVRSearchEngine::Outcome hitsAt(const QList<int> &offsets) {
    ZVRSearchEngine::Outcome o;
    o.ok = true;
    QStringList entries;
    for (int i = 0; i < offsets.size(); ++i)
        entries << QStringLiteral("0,") + QString::number(offsets.at(i)) +
                       QStringLiteral(",hit%20") + QString::number(i);
    o.count = int(offsets.size());
    o.results = entries.join(u';');
    return o;
}

// An edition whose chapter i is "c.<1000 + i>.html" with the given plain text and page count;
// its page list holds every chapter's pages in order.
inline std::shared_ptr<ZVRBookEdition> edition(const QStringList &texts, const QList<int> &pages,
                                               float pageHeight, const QString &folder) {
    auto e = ZVRBookEdition::initWithLanguageType(1);
    for (int i = 0; i < texts.size(); ++i) {
        auto c = ZVRChapter::initWithPath(QStringLiteral("%1/c.%2.html").arg(folder).arg(1000 + i),
                                          QString(), i, 7);
        c->setBasePath(folder);
        c->setText(texts.at(i));
        ZVRLayoutMath::Measurement m;
        m.ok = true;
        m.scrollWidth = 320.0 * pages.value(i, 1);
        c->webViewDidFinishLoad(m, 320, pageHeight, false);
        e->chapters.append(c);
        e->pageArray.append(c->pageArray());
    }
    return e;
}

} // namespace searchtest
