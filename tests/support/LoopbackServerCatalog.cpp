// The category paths of the loopback web service: the category tree, answered from the server's
// state, and the demo catalogue's categories (short and long names, full, paged and empty ones).
// The books of a category and the searches inside one are answered by the book list
// ("/SearchService.svc/GetBookList" with "catalogId").
#include "support/LoopbackServerState.h"
#include "support/LoopbackStoreCatalogue.h"

#include <QJsonArray>

#include <functional>

namespace zvrtest {

std::optional<QJsonObject> LoopbackServer::State::answerCatalog(const QString &path,
                                                                const QJsonObject &) {
    if (path != QLatin1String("/SearchService.svc/GetCatalog"))
        return std::nullopt;
    // Children in the order they were added; a category whose parent is missing is left out.
    std::function<QJsonArray(int, int)> children = [&](int parent, int depth) {
        QJsonArray out;
        if (depth > 16)
            return out;
        for (const Catalog &c : std::as_const(catalogs))
            if (c.parentId == parent && c.id != parent)
                out.append(QJsonObject{
                    {"id", c.id}, {"name", c.name}, {"subcatalogs", children(c.id, depth + 1)}});
        return out;
    };
    QJsonObject r{{"errorCode", 0}};
    r["catalogTree"] = children(0, 0);
    return r;
}

void LoopbackServer::addDemoCategories() {
    // Two top-level categories as the category tab shows them: seven children in the first
    // (three rows of the grid), short (at most four characters) and long names in the second.
    addCatalog(1, QStringLiteral("文学"));
    addCatalog(11, QStringLiteral("小说"), 1);
    addCatalog(12, QStringLiteral("散文"), 1);
    addCatalog(13, QStringLiteral("诗歌"), 1);
    addCatalog(14, QStringLiteral("戏剧"), 1); // empty
    addCatalog(15, QStringLiteral("人物传记"), 1);
    addCatalog(16, QStringLiteral("童话"), 1);
    addCatalog(17, QStringLiteral("侦探推理"), 1);
    addCatalog(2, QStringLiteral("语言学习"));
    addCatalog(21, QStringLiteral("英语入门"), 2);
    addCatalog(22, QStringLiteral("双语经典阅读"), 2);
    addCatalog(23, QStringLiteral("商务英语"), 2); // empty
    addCatalog(24, QStringLiteral("考试"), 2);
    addCatalog(25, QStringLiteral("英美文学名著选读"), 2);
    addCatalog(26, QStringLiteral("TOEFL"), 2);
    addCatalog(27, QStringLiteral("口语"), 2); // empty

    // The shop window's books join further categories (12 of them in "英美文学名著选读", so that
    // it pages: nine, then three).
    using namespace StoreCatalogue;
    std::lock_guard lock(m_mutex);
    const auto join = [this](qint64 id, int catalog) {
        if (m_state->books.contains(id) && !m_state->books[id].catalogIds.contains(catalog))
            m_state->books[id].catalogIds.append(catalog);
    };
    for (int i = 0; i < BookCount; ++i) {
        const qint64 id = bookId(i);
        if (i % 5 == 0)
            join(id, 15);
        if (i % 8 == 3)
            join(id, 16);
        if (i % 6 == 1)
            join(id, 17);
        if (i % 9 == 2)
            join(id, 24);
        if (i < 12)
            join(id, 25);
        if (i % 10 == 4)
            join(id, 26);
    }
    join(1001, 16);
}

} // namespace zvrtest
