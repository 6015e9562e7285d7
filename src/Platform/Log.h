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

// The debug level (every request and reply body) is off unless the environment variable
// ZEVRIN_DEBUG is set to something other than "0" when the program starts; tests may turn it.
bool isDebugLogging();
void setDebugLogging(bool enabled);

} // namespace platform

// The one log macro of the program: errors and what a person needs to know.
#define ZVRLOG(message) ::platform::logLine(__FILE__, __LINE__, (message))
// The debug level: written only while it is on (the message is not even made otherwise).
#define ZVRDEBUG(message)                                                                          \
    do {                                                                                           \
        if (::platform::isDebugLogging())                                                          \
            ::platform::logLine(__FILE__, __LINE__, (message));                                    \
    } while (false)
