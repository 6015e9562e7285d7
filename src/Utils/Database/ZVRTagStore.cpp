/*
 * Saves, lists and clears tags in ZVRTag, and looks up a word's Chinese text in englishDict.
 */
#include "Utils/Database/ZVRTagStore.h"

#include "Models/ZVRTag.h"

using namespace zvrstore;

bool ZVRTagStore::deleteAllTag() {
    return db().updateDB(QStringLiteral("DELETE FROM ZVRTag"));
}

// tagID is bound through its toString form.
bool ZVRTagStore::saveTag(const ZVRTag &tag) {
    return db().updateDB(QStringLiteral("INSERT INTO ZVRTag (tagID, tagName) VALUES (?,?)"),
                         {tag.tagID.toString(), orEmpty(tag.tagName)});
}

QList<std::shared_ptr<ZVRTag>> ZVRTagStore::queryAllTag() {
    // If a row has no tagID column, the record keeps its default tagID.
    return queryList(QStringLiteral("SELECT * FROM ZVRTag"), {}, [](const Row &r) {
        auto t = std::make_shared<ZVRTag>();
        if (r.has("tagID"))
            t->tagID = r.integer("tagID");
        t->tagName = r.text("tagName");
        return t;
    });
}

// The first matching row gives the text. With no match, queryFirst returns a default, null
// QString.
QString ZVRTagStore::translateWords(const QString &word) {
    return queryFirst(QStringLiteral("SELECT chinese FROM englishDict WHERE word = ?"),
                      {orEmpty(word)}, [](const Row &r) { return r.text("chinese"); });
}
