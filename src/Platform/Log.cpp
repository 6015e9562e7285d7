/*
 * Writes redacted diagnostic lines to stderr and holds two process-wide switches, one for all
 * logging and one for the debug level. The debug switch starts from the environment and can be
 * changed later. logLine checks the logging switch before it does any work. It then cuts the
 * source path down to its last part and runs the message through redact, which masks the Cookie
 * header first, then quoted JSON secret values, then key=value secrets.
 */
#include "Platform/Log.h"

#include <QRegularExpression>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {
std::atomic<bool> g_enabled{true};

// Any non-empty value other than "0" turns debug on, so "1" or "yes" enable it and an unset
// variable or "0" does not; it is read once, when g_debug is initialised.
bool debugFromEnvironment() {
    const QByteArray value = qgetenv("ZEVRIN_DEBUG");
    return !value.isEmpty() && value != "0";
}
std::atomic<bool> g_debug{debugFromEnvironment()};

// Key names whose values are secrets: passwords, session ids, receipts, the order ids that
// travel with receipts, and every token.
const QString kSecretKey = QStringLiteral(
    R"((?:[A-Za-z_]*password[A-Za-z_]*|sessionid|jsessionid|receipt_?data|order_?id|[A-Za-z_]*token[A-Za-z_]*|access_?token[A-Za-z_]*))");
} // namespace

QString redact(const QString &text) {
    // The patterns are compiled on the first call only. A secret key in quotes, then a colon, then
    // either a quoted string (escaped quotes allowed) or a bare run up to a comma, brace or space;
    // {"password":"a\"b"} becomes {"password":"***"}.
    static const QRegularExpression jsonValue(
        QStringLiteral(R"(("%1"\s*:\s*)("(?:[^"\\]|\\.)*"|[^,}\s]+))").arg(kSecretKey),
        QRegularExpression::CaseInsensitiveOption);
    // Query-string or form style pairs: the value runs to the next &, ;, comma, space or quote, so
    // "token=abc&x=1" becomes "token=***&x=1".
    static const QRegularExpression assignment(
        QStringLiteral(R"((\b%1\s*=\s*)([^&;,\s"]+))").arg(kSecretKey),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cookieHeader(QStringLiteral(R"((\bcookie\s*:\s*)([^\r\n]+))"),
                                                 QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    // The cookie pass masks everything to the end of its line, so the later passes find nothing
    // left there.
    out.replace(cookieHeader, QStringLiteral("\\1***"));
    out.replace(jsonValue, QStringLiteral("\\1\"***\""));
    out.replace(assignment, QStringLiteral("\\1***"));
    return out;
}

void logLine(const char *file, int line, const QString &message) {
    // Checked before formatting, so a disabled log pays for no redaction.
    if (!g_enabled.load())
        return;
    // Only '/' is looked for, so a path written with backslashes is printed whole.
    const char *name = std::strrchr(file, '/');
    name = name ? name + 1 : file;
    const QByteArray text = QStringLiteral("<%1:(%2)> %3")
                                .arg(QString::fromUtf8(name))
                                .arg(line)
                                .arg(redact(message))
                                .toUtf8();
    std::fprintf(stderr, "%s\n", text.constData());
}

void setLoggingEnabled(bool enabled) {
    g_enabled.store(enabled);
}

bool isDebugLogging() {
    return g_debug.load();
}

void setDebugLogging(bool enabled) {
    g_debug.store(enabled);
}

} // namespace platform
