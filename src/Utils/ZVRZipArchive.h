#pragma once

#include <QString>
#include <QStringList>

// Safe extraction of zip archives that come from outside (downloaded books and the editions
// inside them).
//
// Every entry is checked before anything is written: names that are absolute, that climb out
// with "..", that are symbolic links or that would land outside the target are refused, and so
// are encrypted entries. The number of entries and the total uncompressed size are capped; the
// size is checked against the headers first and again while inflating, counting the bytes that
// really come out. An entry that unpacks to more than 100 times its packed size, once past
// 1 MiB, is refused the same way (a few kilobytes of zeros must not fill the disk). Entries are
// written into a private staging folder beside the target and moved into the target only when the
// whole archive came out well, so a refused or broken archive leaves the target as it was and
// nothing behind.
//
// Stateless apart from the default limits; safe to call from any thread.
class ZVRZipArchive {
public:
    enum class Error {
        None,
        ArchiveMissing, // no file at the archive path
        NotAnArchive,   // the file does not open as a zip archive
        UnsafeEntry,    // absolute name, "..", link, or a path outside the target
        EncryptedEntry, // password-protected entries are not supported
        TooManyEntries, // more entries than Limits::maxEntries
        TooLarge,       // more uncompressed bytes than Limits::maxTotalBytes
        TooCompressed,  // an entry past Limits::ratioFloorBytes beyond Limits::maxRatio
        CorruptEntry,   // an entry that does not inflate or fails its checksum
        WriteFailed,    // the target or a file in it could not be written
    };

    struct Limits {
        qint64 maxEntries = 10000;
        qint64 maxTotalBytes = qint64(1) << 30; // 1 GiB
        // An entry may unpack to at most `maxRatio` times its packed size once it is larger
        // than `ratioFloorBytes`; small entries (a short page of spaces) may pack better.
        qint64 maxRatio = 100;
        qint64 ratioFloorBytes = qint64(1) << 20; // 1 MiB
    };

    struct Result {
        Error error = Error::None;
        QString entry;     // the entry name the error is about (may be empty)
        QString message;   // a readable description of the error (empty on success)
        QStringList files; // relative paths of the files written, in archive order
        qint64 bytes = 0;  // uncompressed bytes written
        bool ok() const { return error == Error::None; }
    };

    // Extracts `archivePath` into `targetDir` (created when missing), overwriting files of the
    // same names. A refused or damaged archive leaves the target as it was.
    static Result extract(const QString &archivePath, const QString &targetDir);
    static Result extract(const QString &archivePath, const QString &targetDir,
                          const Limits &limits);

    // True when the file exists and opens as a zip archive.
    static bool canOpen(const QString &archivePath);

    // The limits used when none are given. Tests lower them to provoke the caps cheaply.
    static Limits defaultLimits();
    static void setDefaultLimits(const Limits &limits);
    static void resetDefaultLimits();

    // Checks one entry name: returns the cleaned relative path, or a null string when the name
    // is unsafe (empty, absolute, a drive letter, or a ".." component with either separator).
    static QString safeRelativePath(const QString &entryName);

    static QString errorText(Error error);
};
