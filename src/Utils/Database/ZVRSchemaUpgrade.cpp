#include "Utils/Database/ZVRSchemaUpgrade.h"

using namespace zvrstore;

namespace {

bool hasColumn(const QString &table, const QString &column) {
    bool found = false;
    db().queryEach(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table},
                   [&](const Row &r) {
                       if (r.text("name").compare(column, Qt::CaseInsensitive) == 0)
                           found = true;
                   });
    return found;
}

} // namespace

void ZVRSchemaUpgrade::startMergeData() {
    // The result of each updateDB is ignored, so a failed step does not stop the steps after it.
    ZVRDataBase &d = db();
    if (!hasColumn(QStringLiteral("ZVRBookState"), QStringLiteral("paragraphSchedule")))
        d.updateDB(QStringLiteral("ALTER TABLE ZVRBookState ADD COLUMN paragraphSchedule double"));
    if (!hasColumn(QStringLiteral("ZVRBookMark"), QStringLiteral("paragraphOffset")))
        d.updateDB(QStringLiteral("ALTER TABLE ZVRBookMark ADD COLUMN paragraphOffset double"));
    // ZVRNote and ZVRDeleteNote are created from this one column list, so a deleted note keeps the
    // same shape as a live one.
    const QString noteColumns = QStringLiteral(
        "(NoteID integer NOT NULL PRIMARY KEY AUTOINCREMENT, BookID varchar NOT NULL, "
        "AccountID varchar NOT NULL, ChapterID varchar, ChapterIndex integer, "
        "StartParagraphID varchar, EndParagraphID varchar, SelectString varchar, "
        "NoteContent varchar, ModifyTime varchar, StartOffset integer, EndOffset integer, "
        "LanguageType integer, NoteStatus integer, NoteServerId integer)");
    d.updateDB(QStringLiteral("CREATE TABLE IF NOT EXISTS ZVRNote ") + noteColumns);
    d.updateDB(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS ZVRPURCHASEDATA (PurchaseDataId integer NOT NULL PRIMARY KEY "
        "AUTOINCREMENT, OrderId varchar NOT NULL, Receipt varchar, Status integer, "
        "AccountId varchar NOT NULL, ProductId varchar)"));
    // How often the web service refused a kept receipt: kept with the row across restarts.
    if (!hasColumn(QStringLiteral("ZVRPURCHASEDATA"), QStringLiteral("Refusals")))
        d.updateDB(QStringLiteral(
            "ALTER TABLE ZVRPURCHASEDATA ADD COLUMN Refusals integer NOT NULL DEFAULT 0"));
    // BookId is UNIQUE, so a second row for the same book is refused.
    d.updateDB(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS ZVRBookPrice (BookId varchar NOT NULL UNIQUE, PriceRMB "
        "varchar, PriceUSD varchar, DiscountType integer, DiscountPriceRMB varchar, "
        "DiscountPriceUSD varchar)"));
    d.updateDB(QStringLiteral("CREATE TABLE IF NOT EXISTS ZVRDeleteNote ") + noteColumns);
}
