#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRecursiveMutex>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The one connection to the local database "Zevrin.sqlite" in the documents folder.
//
// Every statement is prepared with its values bound as parameters. All statements run under one
// lock, the reading of their rows included, so the store may be used from any thread; work that
// must not interleave with other statements (select, then update or insert) goes through
// runAsUnit(), which also makes it all-or-nothing.
class ZVRDataBase {
public:
    // A row as a dictionary: column name (as the result reports it) to the value as text.
    // NULL columns are left out.
    using Row = QHash<QString, QString>;

    // A view of the current row of a running query, for readers that build records directly.
    // Values convert like text would (a NULL or absent column reads as 0 or the null text).
    class RowView {
    public:
        bool has(const char *column) const;
        QString text(const char *column) const;
        qint64 integer(const char *column) const;
        double real(const char *column) const;

    private:
        friend class ZVRDataBase;
        RowView(sqlite3_stmt *statement, const std::vector<QByteArray> &names)
            : m_statement(statement), m_names(names) {}
        int index(const char *column) const;
        sqlite3_stmt *m_statement;
        const std::vector<QByteArray> &m_names;
        // Where the next column is looked for first: readers read the columns of every row in
        // one order, mostly the statement's own, so the next one is usually the one after.
        mutable size_t m_next = 0;
    };

    // The one instance; the first call opens the database (copying the template into place
    // when there is no file yet).
    static ZVRDataBase &share();
    // Test hook: closes the connection and drops the instance; the next share() opens afresh
    // under the current documents folder.
    static void reset();
    // The program quits: the connection, if one is open, is closed (nothing is opened for it).
    static void closeShared();

    static QString databasePath();

    // Runs one statement that returns no rows. True on success.
    bool updateDB(const QString &statement, const QVariantList &values = {});
    // Runs one statement that returns no rows once for each list of values, prepared once
    // (many rows of one table). Stops at the first failure; true when every run succeeded. Call
    // it inside runAsUnit for all or nothing.
    bool updateDBRows(const QString &statement, const QList<QVariantList> &rows);
    // Runs one query; its rows in order. A statement that fails gives an empty list.
    QList<Row> queryDB(const QString &statement, const QVariantList &values = {});
    // Runs one query and hands each row to `reader` in order. False when the statement failed.
    bool queryEach(const QString &statement, const QVariantList &values,
                   const std::function<void(const RowView &)> &reader);

    // Runs `work` as one unit: no other statement interleaves, and when `work` returns false (or a
    // statement inside fails to commit) every change it made is undone. Units may nest.
    bool runAsUnit(const std::function<bool()> &work);

    bool isOpen() const;
    void close();

    ~ZVRDataBase();

private:
    ZVRDataBase();
    void open();
    sqlite3_stmt *prepare(const QString &statement, const QVariantList &values);
    void logFailure(const char *what, const QString &statement) const;

    mutable QRecursiveMutex m_mutex;
    sqlite3 *m_db = nullptr;
    QString m_path;
    int m_unitDepth = 0;
};
