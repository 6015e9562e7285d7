/*
 * Saves and reads an account's reading settings (font size, brightness, night mode) in the
 * ZVRAccount table, by account id.
 */
#include "Utils/Database/ZVRAccountStore.h"

#include "Models/ZVRAccount.h"

using namespace zvrstore;

namespace {

// Builds a fresh account from a row; only these four columns are read, so every other field of the
// account keeps its default.
std::shared_ptr<ZVRAccount> readAccount(const Row &r) {
    auto account = std::make_shared<ZVRAccount>();
    account->accountID = r.text("accountID");
    account->fontSize = int(r.integer("fontSize"));
    account->brightness = float(r.real("brightness"));
    account->nightMode = int(r.integer("nightMode"));
    return account;
}

} // namespace

// Writes all four settings in one statement; a row it conflicts with is replaced whole rather than
// merged.
bool ZVRAccountStore::saveAccount(const ZVRAccount &a) {
    return db().updateDB(QStringLiteral("INSERT OR REPLACE INTO ZVRAccount (accountID, fontSize, "
                                        "brightness, nightMode) VALUES (?,?,?,?)"),
                         {orEmpty(a.accountID), a.fontSize, double(a.brightness), a.nightMode});
}

// The id goes through orEmpty as on save, so a lookup builds its key the way saveAccount stored
// it.
std::shared_ptr<ZVRAccount> ZVRAccountStore::queryAccountByAccountID(const QString &accountId) {
    // A row without a font size counts as no row.
    return queryFirst(QStringLiteral("SELECT * FROM ZVRAccount WHERE accountID = ? AND "
                                     "fontSize IS NOT NULL AND fontSize <> ''"),
                      {orEmpty(accountId)}, readAccount);
}
