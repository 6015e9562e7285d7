/*
 * Parses string-table text of entries "key" = "value"; into a hash and serves lookups from the
 * table in the application's resources. parse alternates skipSpaceAndComments with readQuoted, so
 * whitespace and comments may stand between any two tokens; an entry that breaks anywhere is
 * dropped up to the end of its line and parsing resumes there. localizedString parses the resource
 * once and falls back to the key.
 */
#include "Platform/Strings.h"

#include <QFile>
#include <QHash>

namespace platform {

namespace {

// Reads one quoted text starting at `i` (on the opening quote); advances past the closing one.
bool readQuoted(const QString &text, qsizetype &i, QString *out) {
    if (i >= text.size() || text.at(i) != u'"')
        return false;
    ++i;
    QString value;
    while (i < text.size()) {
        const QChar c = text.at(i++);
        if (c == u'"') {
            *out = value;
            return true;
        }
        if (c == u'\\' && i < text.size()) {
            const QChar e = text.at(i++);
            if (e == u'n')
                value += u'\n';
            else if (e == u't')
                value += u'\t';
            else
                value += e;
            continue;
        }
        value += c;
    }
    // Reaching the end with no closing quote fails and leaves out untouched.
    return false;
}

void skipSpaceAndComments(const QString &text, qsizetype &i) {
    while (i < text.size()) {
        if (text.at(i).isSpace()) {
            ++i;
        } else if (text.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? text.size() : end + 2;
        } else if (text.mid(i, 2) == QLatin1String("//")) {
            const qsizetype end = text.indexOf(u'\n', i);
            i = end < 0 ? text.size() : end + 1;
        } else {
            return;
        }
    }
}

} // namespace

QHash<QString, QString> Strings::parse(const QString &text) {
    QHash<QString, QString> table;
    qsizetype i = 0;
    while (true) {
        skipSpaceAndComments(text, i);
        if (i >= text.size())
            break;
        QString key, value;
        bool ok = readQuoted(text, i, &key);
        if (ok) {
            skipSpaceAndComments(text, i);
            ok = i < text.size() && text.at(i) == u'=';
            ++i;
        }
        if (ok) {
            skipSpaceAndComments(text, i);
            ok = readQuoted(text, i, &value);
        }
        if (ok) {
            skipSpaceAndComments(text, i);
            ok = i < text.size() && text.at(i) == u';';
        }
        if (ok) {
            // A repeated key keeps its last value.
            table.insert(key, value);
            ++i;
            continue;
        }
        // A malformed entry: skip to the end of its line.
        const qsizetype end = text.indexOf(u'\n', i);
        // With no newline left, the rest of the text is given up.
        if (end < 0)
            break;
        i = end + 1;
    }
    return table;
}

QString Strings::localizedString(const QString &key) {
    // Built on the first call only; an unreadable resource gives an empty table, so every key
    // comes back unchanged.
    static const QHash<QString, QString> table = [] {
        QFile f(QStringLiteral(":/strings/Localizable.strings"));
        if (!f.open(QIODevice::ReadOnly))
            return QHash<QString, QString>();
        return parse(QString::fromUtf8(f.readAll()));
    }();
    return table.value(key, key);
}

} // namespace platform
