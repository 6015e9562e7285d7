/*
 * Keeps the sandbox store's process-wide settings in one static record that every static member
 * reads and writes, and builds the store's services on it. loadCatalogue turns the configured JSON
 * catalogue into products; signReceipt and verifyReceipt wrap a payload with a hex HMAC-SHA256
 * under the receipt key and check it back. userFolder and stateFilePath name where transactions
 * live, and takeOverEarlierState merges a transactions file from the documents folder into that
 * place before the queue loads. reset clears the policy, confirmation and restore failure and
 * destroys the default payment queue, leaving the configuration as it was.
 */
#include "Platform/SandboxStore.h"

#include "Platform/Folders.h"
#include "Platform/Log.h"
#include "Platform/PaymentQueue.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QSet>
#include <QStandardPaths>

namespace platform {

namespace {

// One record for every setting; its defaults are the Ask policy, fail code 0, no confirmation and
// no restore failure, which reset puts back while leaving the configuration.
struct StoreSettings {
    SandboxStore::Configuration configuration;
    SandboxStore::Policy policy = SandboxStore::Policy::Ask;
    int failCode = 0;
    PaymentConfirmation *confirmation = nullptr;
    std::optional<int> restoreFailure;
};

// Function-local static: created on first use and shared by every call, so all SandboxStore
// members see the same settings.
StoreSettings &settings() {
    static StoreSettings s;
    return s;
}

// The JSON object a file holds; none when it cannot be read or holds something else.
std::optional<QJsonObject> readJsonObject(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

// Lower-case hexadecimal text of the 32-byte HMAC-SHA256, so 64 characters; verifyReceipt compares
// against this same form.
QByteArray hmacHex(const QByteArray &data, const QByteArray &key) {
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256).toHex();
}

} // namespace

void SandboxStore::configure(const Configuration &configuration) {
    settings().configuration = configuration;
}

const SandboxStore::Configuration &SandboxStore::configuration() {
    return settings().configuration;
}

bool SandboxStore::isConfigured() {
    const Configuration &c = settings().configuration;
    // Only these two fields are checked; the others may be empty.
    return !c.catalogueFile.isEmpty() && !c.receiptKey.isEmpty();
}

void SandboxStore::setPolicy(Policy policy, int failCode) {
    settings().policy = policy;
    settings().failCode = failCode;
}

SandboxStore::Policy SandboxStore::policy() {
    return settings().policy;
}

int SandboxStore::failCode() {
    return settings().failCode;
}

void SandboxStore::setConfirmation(PaymentConfirmation *confirmation) {
    settings().confirmation = confirmation;
}

PaymentConfirmation *SandboxStore::confirmation() {
    return settings().confirmation;
}

void SandboxStore::setRestoreFailure(std::optional<int> code) {
    settings().restoreFailure = code;
}

std::optional<int> SandboxStore::restoreFailure() {
    return settings().restoreFailure;
}

std::optional<QList<Product>> SandboxStore::loadCatalogue() {
    const QString path = settings().configuration.catalogueFile;
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ZVRLOG(QStringLiteral("the store's catalogue %1 cannot be read").arg(path));
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // A parse error and valid JSON that is not an object (an array, say) both give none, which
    // differs from an empty product list.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        ZVRLOG(QStringLiteral("the store's catalogue %1 is not a JSON object").arg(path));
        return std::nullopt;
    }
    QList<Product> products;
    // A missing or non-array "products" value gives an empty list, which is still returned as a
    // readable catalogue.
    for (const QJsonValue &v : doc.object().value(QStringLiteral("products")).toArray()) {
        const QJsonObject o = v.toObject();
        Product p;
        p.productIdentifier = o.value(QStringLiteral("productIdentifier")).toString();
        // Entries without an identifier are dropped, non-object entries included since toObject
        // gives them an empty object; a missing price reads as 0.
        if (p.productIdentifier.isEmpty())
            continue;
        p.localizedTitle = o.value(QStringLiteral("localizedTitle")).toString();
        p.localizedDescription = o.value(QStringLiteral("localizedDescription")).toString();
        p.price = o.value(QStringLiteral("price")).toDouble();
        products.append(p);
    }
    return products;
}

QByteArray SandboxStore::signReceipt(const QJsonObject &payload) {
    // The compact bytes signed here are the very text stored as the payload string, so
    // verifyReceipt recomputes the HMAC over the same bytes without re-serialising.
    const QByteArray text = QJsonDocument(payload).toJson(QJsonDocument::Compact);
    const QByteArray signature = hmacHex(text, settings().configuration.receiptKey);
    return QJsonDocument(QJsonObject{{QStringLiteral("payload"), QString::fromUtf8(text)},
                                     {QStringLiteral("signature"), QString::fromLatin1(signature)}})
        .toJson(QJsonDocument::Compact);
}

std::optional<QJsonObject> SandboxStore::verifyReceipt(const QByteArray &receipt) {
    const QByteArray key = settings().configuration.receiptKey;
    // With no key nothing verifies, so an unconfigured store accepts no receipt.
    if (key.isEmpty())
        return std::nullopt;
    // Bad JSON or a non-object gives an empty object here; its empty payload is refused below.
    const QJsonObject outer = QJsonDocument::fromJson(receipt).object();
    const QByteArray payload = outer.value(QStringLiteral("payload")).toString().toUtf8();
    const QByteArray signature = outer.value(QStringLiteral("signature")).toString().toLatin1();
    const QByteArray expected = hmacHex(payload, key);
    // A signature of any length other than the expected 64 characters is refused before the loop,
    // which indexes both arrays up to the expected size.
    if (payload.isEmpty() || signature.size() != expected.size())
        return std::nullopt;
    int diff = 0;
    // Every byte is compared and the differences are OR-ed together with no early exit, so the
    // loop runs the same length whichever byte differs first.
    for (int i = 0; i < expected.size(); ++i)
        diff |= expected[i] ^ signature[i];
    if (diff != 0)
        return std::nullopt;
    // The payload is parsed only after the signature matches; a signed payload that is not an
    // object still gives none.
    const QJsonDocument doc = QJsonDocument::fromJson(payload);
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

QString SandboxStore::userFolder() {
    const QString configured = settings().configuration.userFolder;
    if (!configured.isEmpty())
        return QDir::cleanPath(configured);
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // When Qt gives no writable data location, the home folder's .local/share is used instead.
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/zevrin-sandbox-store");
}

QString SandboxStore::stateFilePath() {
    return userFolder() + QStringLiteral("/transactions.json");
}

void SandboxStore::takeOverEarlierState() {
    const QString earlier = Folders::documents() + QStringLiteral("/StoreKit/transactions.json");
    if (!QFile::exists(earlier))
        return;
    // A file that does not read is left where it is, and so is the earlier one.
    const std::optional<QJsonObject> earlierState = readJsonObject(earlier);
    // A missing current file counts as an empty object, so the earlier file is simply moved; a
    // current file that exists but does not read stops the take-over.
    std::optional<QJsonObject> current =
        QFile::exists(stateFilePath()) ? readJsonObject(stateFilePath()) : QJsonObject();
    if (!earlierState || !current) {
        ZVRLOG(QStringLiteral("the store's earlier transactions cannot be taken over"));
        return;
    }
    const QJsonObject &earlierRoot = *earlierState;
    QJsonObject &root = *current;
    // Every entry of both, told apart by transaction identifier; the current file's entry wins.
    for (const QString &key : {QStringLiteral("transactions"), QStringLiteral("purchases")}) {
        QJsonArray merged = root.value(key).toArray();
        QSet<QString> known;
        // Current entries are all kept in their order; earlier ones are appended after them,
        // skipped only when their transaction_id is already among the current ones.
        for (const QJsonValue &v : std::as_const(merged))
            known.insert(v.toObject().value(QStringLiteral("transaction_id")).toString());
        for (const QJsonValue &v : earlierRoot.value(key).toArray())
            if (!known.contains(v.toObject().value(QStringLiteral("transaction_id")).toString()))
                merged.append(v);
        root.insert(key, merged);
    }
    const QString counter = QStringLiteral("nextTransaction");
    // The counter is compared as decimal text: earlier "12" against current "9" keeps "12"; a
    // value that is not such text counts as 0.
    if (earlierRoot.value(counter).toString().toLongLong() >
        root.value(counter).toString().toLongLong())
        root.insert(counter, earlierRoot.value(counter));
    // The earlier file is removed only after the merged one is written, so a failed write leaves
    // both files as they were and a later call tries again.
    if (!Folders::writeFileAtomically(stateFilePath(),
                                      QJsonDocument(root).toJson(QJsonDocument::Compact), true)) {
        ZVRLOG(QStringLiteral("the store's earlier transactions could not be taken over"));
        return;
    }
    QFile::remove(earlier);
    // rmdir removes only an empty folder, so StoreKit stays when anything else is left in it.
    QDir(Folders::documents()).rmdir(QStringLiteral("StoreKit"));
    ZVRLOG(QStringLiteral("the store's transactions moved to the user's store folder"));
}

void SandboxStore::addPastPurchase(const QString &productIdentifier) {
    PaymentQueue::defaultQueue().addPastPurchase(productIdentifier);
}

void SandboxStore::reset() {
    PaymentQueue::destroyDefaultQueue();
    settings().policy = Policy::Ask;
    settings().failCode = 0;
    settings().confirmation = nullptr;
    settings().restoreFailure.reset();
}

} // namespace platform
