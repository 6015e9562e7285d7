#pragma once

// A search engine for the reading tests that finds a text in a chapter as the scripted layout
// lays the chapter out: a hit at the top of every paragraph whose text holds the query (case
// ignored), in the chapter's own flow (no spacer), as the search script reports its hits. No web
// engine.

#include "Logic/Reading/ZVRSearchEngine.h"

#include "ScriptedLayout.h"

#include <QStringList>
#include <QTimer>

#include <memory>

namespace readingtest {

class ScriptedSearch : public ZVRSearchEngine {
public:
    explicit ScriptedSearch(const QSizeF &size) : m_size(size) {}
    QSizeF viewSize() const override { return m_size; }
    void search(const Request &r, Done done) override {
        const QByteArray html = pageOf(r);
        const auto m =
            measure(QString::fromUtf8(html), QString(), m_size.width(), m_size.height(), true);
        Outcome o;
        o.ok = !html.isEmpty();
        QStringList entries;
        for (const auto &c : m.children)
            if (c.innerText.contains(r.query, Qt::CaseInsensitive))
                entries << QStringLiteral("0,%1,%2").arg(int(c.offsetTop)).arg(escape(c.innerText));
        o.count = int(entries.size());
        o.results = entries.join(u';');
        // Answered on the next turn of the event loop, and never once the engine is gone.
        QTimer::singleShot(0, [alive = std::weak_ptr<int>(m_alive), done = std::move(done), o] {
            if (!alive.expired())
                done(o);
        });
    }

    // The script's escape() form: letters and digits as they are, "%XX" below 256, "%uXXXX" else.
    static QString escape(const QString &text) {
        QString out;
        for (const QChar ch : text) {
            const ushort u = ch.unicode();
            if (u < 128 && ch.isLetterOrNumber())
                out += ch;
            else if (u < 256)
                out += u'%' + QString::number(u, 16).rightJustified(2, u'0').toUpper();
            else
                out +=
                    QStringLiteral("%u") + QString::number(u, 16).rightJustified(4, u'0').toUpper();
        }
        return out;
    }

private:
    QSizeF m_size;
    std::shared_ptr<int> m_alive = std::make_shared<int>();
};

} // namespace readingtest
