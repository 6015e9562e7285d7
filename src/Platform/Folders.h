#pragma once

#include <QString>

namespace platform {

// The program's folders. Everything the program writes lives under one root: the
// documents folder (database, user defaults) and the caches folder (books, downloads).
// The environment variable ZEVRIN_HOME moves the root (tests use a temporary folder).
// Folders are created on first use with mode 0700.
class Folders {
public:
    static QString root();
    static QString documents();
    static QString caches();
    // Creates `path` with all missing parents (each new one 0700). Returns false on failure.
    static bool ensure(const QString &path);
    // Test hook: forget the cached root so the next call reads ZEVRIN_HOME again.
    static void reset();
    // Writes `data` to `path` through a temporary file and a rename; the file gets
    // mode 0600 when `privateFile` is set.
    static bool writeFileAtomically(const QString &path, const QByteArray &data,
                                    bool privateFile = false);
};

} // namespace platform
