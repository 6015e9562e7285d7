#pragma once

#include <QString>

namespace platform {

// Masks secrets (passwords, session ids, receipts, tokens, the Cookie header) in text
// that is about to be logged.
QString redact(const QString &text);

// Writes "<file:(line)> message" to the log, redacted. `file` may be a full path; only its
// name is written.
void logLine(const char *file, int line, const QString &message);

// Turns logging off or on (tests that provoke many failures may quiet it).
void setLoggingEnabled(bool enabled);

} // namespace platform

// The one log macro of the program.
#define ZVRLOG(message) ::platform::logLine(__FILE__, __LINE__, (message))
