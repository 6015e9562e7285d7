/*
 * Wraps one process-wide SQLite connection. share() creates the instance under a global mutex, and
 * the constructor opens the file: it first copies a bundled template into place when no file
 * exists, and adds the template's tables to a database that lacks them. Each public operation
 * takes the instance's recursive mutex and gets its statement from prepare(), which checks the
 * value count and binds every value as a parameter; the operation then steps the statement to its
 * end and finalizes it. Query rows reach a reader through RowView, which finds columns by name, or
 * are gathered as text dictionaries. runAsUnit() runs a callback inside a savepoint named after
 * its depth.
 */
#include "Utils/ZVRDataBase.h"

#include "Platform/Folders.h"
#include "Platform/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <cstring>
#include <memory>
#include <sqlite3.h>

namespace {
// Guards creating, resetting and closing the shared instance; statements themselves run under the
// instance's own recursive mutex.
QMutex g_dataBaseMutex;
std::unique_ptr<ZVRDataBase> g_dataBase;

// Qt resource path of the bundled database that seeds a new install.
const char *const kTemplateResource = ":/database/Zevrin.sqlite";

// Puts the template in place: the resource is written under a temporary name, made private and
// writable, and only then renamed to `path`, so a failed copy never leaves an empty or partial
// database behind.
bool installTemplate(const QString &path) {
    QFile resource(QString::fromLatin1(kTemplateResource));
    if (!resource.open(QIODevice::ReadOnly)) {
        ZVRLOG(QStringLiteral("database template missing"));
        return false;
    }
    // An empty resource counts as missing, so no zero-byte file is ever written.
    const QByteArray data = resource.readAll();
    if (data.isEmpty() || !platform::Folders::writeFileAtomically(path, data, true)) {
        ZVRLOG(QStringLiteral("database template could not be copied"));
        return false;
    }
    return true;
}

// The name goes in as a bound parameter. A statement that fails to prepare counts as not found,
// and finalizing the null statement left in that case does nothing.
bool hasTable(sqlite3 *db, const char *name) {
    sqlite3_stmt *st = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", -1,
                           &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
        found = sqlite3_step(st) == SQLITE_ROW;
    }
    sqlite3_finalize(st);
    return found;
}

// A database without the template's tables (an empty file left by an interrupted first start)
// gets them, and their rows, from the template; whatever the file already holds stays.
void restoreTemplateTables(sqlite3 *db, const QString &path) {
    // The template is copied beside the database under a fixed suffix. A copy left by an earlier
    // run is removed first, so installTemplate writes a fresh one.
    const QString templateCopy = path + QStringLiteral(".template");
    QFile::remove(templateCopy);
    if (!installTemplate(templateCopy))
        return;
    // The path goes into SQL as a single-quoted literal, so each quote in it is doubled: /a/b's/x
    // becomes '/a/b''s/x'.
    const QByteArray attach = "ATTACH DATABASE " + QByteArray("'") +
                              QFile::encodeName(templateCopy).replace("'", "''") + "' AS tpl";
    if (sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr) == SQLITE_OK) {
        // All missing tables are created and filled in one transaction, so a failure partway
        // leaves none of them behind.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        bool ok = true;
        sqlite3_stmt *st = nullptr;
        // Names and definitions are collected, and the listing statement is finalized, before any
        // table is created.
        std::vector<std::pair<QByteArray, QByteArray>> tables;
        // Internal tables such as sqlite_sequence are left out; SQLite manages those itself.
        if (sqlite3_prepare_v2(db,
                               "SELECT name, sql FROM tpl.sqlite_master WHERE type = 'table' "
                               "AND name NOT LIKE 'sqlite_%'",
                               -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                tables.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                                    reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
        }
        sqlite3_finalize(st);
        for (const auto &[name, sql] : tables) {
            // A table the database already has is kept as it is, rows included.
            if (hasTable(db, name.constData()))
                continue;
            // The name is double-quoted with inner quotes doubled: my"t becomes "my""t".
            const QByteArray quoted = "\"" + QByteArray(name).replace("\"", "\"\"") + "\"";
            // The template's own CREATE statement is reused, so the new table's columns match the
            // template's in order and SELECT * copies straight across. Once ok is false, the &&
            // skips every later statement.
            ok = ok && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
            const QByteArray copy = "INSERT INTO main." + quoted + " SELECT * FROM tpl." + quoted;
            ok = ok && sqlite3_exec(db, copy.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
        // The template is detached in either outcome, before its copy is deleted below.
        sqlite3_exec(db, "DETACH DATABASE tpl", nullptr, nullptr, nullptr);
        if (!ok)
            ZVRLOG(QStringLiteral("database tables could not be restored from the template"));
    }
    QFile::remove(templateCopy);
}

// Binds one value. A text or blob is copied by SQLite unless `keep` is given: then its bytes
// stay in `*keep`, which the caller keeps until the statement has run.
int bindValue(sqlite3_stmt *statement, int index, const QVariant &value,
              QByteArray *keep = nullptr) {
    if (!value.isValid() || value.isNull()) {
        // A null text is still a text: the empty one.
        if (value.metaType().id() == QMetaType::QString)
            return sqlite3_bind_text(statement, index, "", 0, SQLITE_STATIC);
        return sqlite3_bind_null(statement, index);
    }
    // Integers of every width, bool included, are stored as 64-bit integers; true binds as 1.
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    // Unsigned wide types are read through toULongLong so the full unsigned value is taken before
    // the cast to SQLite's signed type.
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(statement, index,
                                  static_cast<sqlite3_int64>(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QByteArray: {
        QByteArray bytes = value.toByteArray();
        if (keep)
            *keep = std::move(bytes);
        // b is either the caller-kept bytes, bound without a copy, or the local, which
        // SQLITE_TRANSIENT makes SQLite copy before the local is destroyed on return.
        const QByteArray &b = keep ? *keep : bytes;
        return sqlite3_bind_blob(statement, index, b.constData(), int(b.size()),
                                 keep ? SQLITE_STATIC : SQLITE_TRANSIENT);
    }
    // Any other type binds as the UTF-8 text of QVariant::toString().
    default: {
        QByteArray text = value.toString().toUtf8();
        if (keep)
            *keep = std::move(text);
        const QByteArray &t = keep ? *keep : text;
        return sqlite3_bind_text(statement, index, t.constData(), int(t.size()),
                                 keep ? SQLITE_STATIC : SQLITE_TRANSIENT);
    }
    }
}

// A NULL column gives the null QString. The byte count is read after the text so it measures the
// UTF-8 form just produced, which keeps embedded NUL bytes.
QString columnText(sqlite3_stmt *statement, int i) {
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, i));
    if (!text)
        return QString();
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, i));
}
} // namespace

// ---- RowView ----

int ZVRDataBase::RowView::index(const char *column) const {
    // The search is circular and starts at m_next. With columns id, title, size, reading title and
    // then size finds each on the first comparison, because each hit moves m_next past it. The
    // wrap still finds any column, and an unknown name costs one full pass and gives -1.
    const size_t count = m_names.size();
    for (size_t n = 0; n < count; ++n) {
        const size_t i = (m_next + n) % count;
        if (std::strcmp(m_names[i].constData(), column) == 0) {
            m_next = i + 1;
            return int(i);
        }
    }
    return -1;
}

// An absent column and a NULL value both give false.
bool ZVRDataBase::RowView::has(const char *column) const {
    const int i = index(column);
    return i >= 0 && sqlite3_column_type(m_statement, i) != SQLITE_NULL;
}

QString ZVRDataBase::RowView::text(const char *column) const {
    const int i = index(column);
    return i < 0 ? QString() : columnText(m_statement, i);
}

qint64 ZVRDataBase::RowView::integer(const char *column) const {
    const int i = index(column);
    if (i < 0)
        return 0;
    // A real column reads as its integer part, a text as its leading number.
    if (sqlite3_column_type(m_statement, i) == SQLITE_FLOAT)
        return static_cast<qint64>(sqlite3_column_double(m_statement, i));
    return sqlite3_column_int64(m_statement, i);
}

// An absent column gives 0.0.
double ZVRDataBase::RowView::real(const char *column) const {
    const int i = index(column);
    return i < 0 ? 0.0 : sqlite3_column_double(m_statement, i);
}

// ---- ZVRDataBase ----

ZVRDataBase &ZVRDataBase::share() {
    // The instance is created on first use and lives until reset().
    QMutexLocker lock(&g_dataBaseMutex);
    if (!g_dataBase)
        g_dataBase.reset(new ZVRDataBase());
    return *g_dataBase;
}

// Destroying the instance closes its connection through the destructor.
void ZVRDataBase::reset() {
    QMutexLocker lock(&g_dataBaseMutex);
    g_dataBase.reset();
}

// The instance stays in place. Because open() runs only in the constructor, any statement after
// this fails in prepare() with "not open".
void ZVRDataBase::closeShared() {
    QMutexLocker lock(&g_dataBaseMutex);
    if (g_dataBase)
        g_dataBase->close();
}

QString ZVRDataBase::databasePath() {
    return platform::Folders::documents() + QStringLiteral("/Zevrin.sqlite");
}

// A failed open leaves m_db null, and every statement on this instance then fails until reset()
// makes a new one.
ZVRDataBase::ZVRDataBase() : m_path(databasePath()) {
    open();
}

ZVRDataBase::~ZVRDataBase() {
    close();
}

void ZVRDataBase::open() {
    QMutexLocker lock(&m_mutex);
    if (!QFileInfo::exists(m_path))
        installTemplate(m_path);
    // Never create the file here: without the template there would be an empty database that
    // the next start would keep. Opening then fails and the next start tries the copy again.
    sqlite3 *db = nullptr;
    const QByteArray path = QFile::encodeName(m_path);
    const int rc = sqlite3_open_v2(path.constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still hand back a handle, so it is closed here.
        sqlite3_close(db);
        ZVRLOG(QStringLiteral("数据库打开失败"));
        return;
    }
    // The file is limited to owner read and write.
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A statement waits up to five seconds for a lock held elsewhere before it reports busy.
    sqlite3_busy_timeout(db, 5000);
    // Write-ahead logging: a crash or a full disk never leaves a half-written database, and a
    // statement commits without waiting for the disk each time.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                 nullptr);
    // ZVRBook serves as the marker table. The restore runs on the local handle before the handle
    // is stored in m_db.
    if (!hasTable(db, "ZVRBook"))
        restoreTemplateTables(db, m_path);
    m_db = db;
}

bool ZVRDataBase::isOpen() const {
    QMutexLocker lock(&m_mutex);
    return m_db != nullptr;
}

void ZVRDataBase::close() {
    QMutexLocker lock(&m_mutex);
    if (m_db) {
        // Every statement here is finalized before its call returns, so closing does not wait on
        // open statements.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void ZVRDataBase::logFailure(const char *what, const QString &statement) const {
    // Only the statement's shape is logged; the values are bound and never appear in it.
    ZVRLOG(QStringLiteral("%1 failed (%2): %3")
               .arg(QLatin1String(what),
                    m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("not open"),
                    statement.simplified()));
}

// Callers hold m_mutex. The result is a statement the caller finalizes, or nullptr after logging.
// A statement with two ? placeholders and three values fails here, before anything runs.
sqlite3_stmt *ZVRDataBase::prepare(const QString &statement, const QVariantList &values) {
    if (!m_db) {
        logFailure("prepare", statement);
        return nullptr;
    }
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = statement.toUtf8();
    if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        logFailure("prepare", statement);
        sqlite3_finalize(stmt);
        return nullptr;
    }
    if (sqlite3_bind_parameter_count(stmt) != values.size()) {
        ZVRLOG(QStringLiteral("wrong number of values for: %1").arg(statement.simplified()));
        sqlite3_finalize(stmt);
        return nullptr;
    }
    for (int i = 0; i < values.size(); ++i) {
        if (bindValue(stmt, i + 1, values.at(i)) != SQLITE_OK) {
            logFailure("bind", statement);
            sqlite3_finalize(stmt);
            return nullptr;
        }
    }
    return stmt;
}

bool ZVRDataBase::updateDB(const QString &statement, const QVariantList &values) {
    QMutexLocker lock(&m_mutex);
    sqlite3_stmt *stmt = prepare(statement, values);
    if (!stmt)
        return false;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    const bool ok = rc == SQLITE_DONE;
    if (!ok)
        logFailure("statement", statement);
    sqlite3_finalize(stmt);
    return ok;
}

// An empty list succeeds without touching the database, even when it is closed.
bool ZVRDataBase::updateDBRows(const QString &statement, const QList<QVariantList> &rows) {
    if (rows.isEmpty())
        return true;
    QMutexLocker lock(&m_mutex);
    // The first row is bound by prepare(), where SQLite copies the texts; later rows are bound
    // into texts below.
    sqlite3_stmt *stmt = prepare(statement, rows.first());
    if (!stmt)
        return false;
    bool ok = true;
    // Every value of a row is bound again (the count is checked), so nothing is cleared between
    // rows; the texts of the row being run stay here rather than being copied by SQLite.
    std::vector<QByteArray> texts(size_t(rows.first().size()));
    for (qsizetype r = 0; r < rows.size() && ok; ++r) {
        if (r > 0) {
            sqlite3_reset(stmt);
            const QVariantList &values = rows.at(r);
            if (values.size() != sqlite3_bind_parameter_count(stmt)) {
                ZVRLOG(
                    QStringLiteral("wrong number of values for: %1").arg(statement.simplified()));
                ok = false;
                break;
            }
            for (int i = 0; i < values.size() && ok; ++i)
                ok = bindValue(stmt, i + 1, values.at(i), &texts[size_t(i)]) == SQLITE_OK;
            if (!ok) {
                logFailure("bind", statement);
                break;
            }
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        ok = rc == SQLITE_DONE;
        if (!ok)
            logFailure("statement", statement);
    }
    sqlite3_finalize(stmt);
    return ok;
}

// Column names are copied once, before stepping. The RowView refers to this vector and to the
// statement, so a reader must not keep it past its call.
bool ZVRDataBase::queryEach(const QString &statement, const QVariantList &values,
                            const std::function<void(const RowView &)> &reader) {
    QMutexLocker lock(&m_mutex);
    sqlite3_stmt *stmt = prepare(statement, values);
    if (!stmt)
        return false;
    const int count = sqlite3_column_count(stmt);
    std::vector<QByteArray> names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names.emplace_back(sqlite3_column_name(stmt, i));
    const RowView row(stmt, names);
    int rc;
    // The lock is held while the reader runs. Because it is recursive, the reader may run further
    // statements from the same thread.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        reader(row);
    const bool ok = rc == SQLITE_DONE;
    if (!ok)
        logFailure("query", statement);
    sqlite3_finalize(stmt);
    return ok;
}

// NULL columns are omitted and others are stored as text, so a REAL 2.5 reads "2.5". When two
// columns share a name, the later one's value is kept.
QList<ZVRDataBase::Row> ZVRDataBase::queryDB(const QString &statement, const QVariantList &values) {
    QList<Row> rows;
    // Taken before queryEach so building the list and running the query form one locked span; the
    // recursive mutex allows the inner lock.
    QMutexLocker lock(&m_mutex);
    queryEach(statement, values, [&rows](const RowView &view) {
        Row row;
        for (size_t i = 0; i < view.m_names.size(); ++i) {
            if (sqlite3_column_type(view.m_statement, int(i)) == SQLITE_NULL)
                continue;
            row.insert(QString::fromUtf8(view.m_names[i]), columnText(view.m_statement, int(i)));
        }
        rows.append(row);
    });
    return rows;
}

// Savepoint names carry the depth: an outer unit uses unit0 and one nested in it uses unit1, so
// ROLLBACK TO undoes only the innermost. A top-level SAVEPOINT opens a transaction that its
// RELEASE commits.
bool ZVRDataBase::runAsUnit(const std::function<bool()> &work) {
    QMutexLocker lock(&m_mutex);
    if (!m_db)
        return false;
    const QString name = QStringLiteral("unit%1").arg(m_unitDepth);
    if (!updateDB(QStringLiteral("SAVEPOINT ") + name))
        return false;
    ++m_unitDepth;
    bool ok = false;
    // An exception counts as failure, so the rollback below still runs.
    try {
        ok = work();
    } catch (...) {
        ok = false;
    }
    --m_unitDepth;
    if (!ok) {
        // ROLLBACK TO keeps the savepoint open, so RELEASE follows to remove it from the stack.
        updateDB(QStringLiteral("ROLLBACK TO ") + name);
        updateDB(QStringLiteral("RELEASE ") + name);
        return false;
    }
    // A top-level RELEASE is the commit; if it fails, the changes are rolled back and the unit
    // reports failure.
    if (!updateDB(QStringLiteral("RELEASE ") + name)) {
        updateDB(QStringLiteral("ROLLBACK TO ") + name);
        updateDB(QStringLiteral("RELEASE ") + name);
        return false;
    }
    return true;
}
