/*
 * Unpacks a zip archive in two passes with minizip. The first pass reads every entry header from
 * the central directory and writes nothing. It refuses unsafe names, links, encrypted entries, and
 * counts, sizes or ratios past the limits. The second pass walks the entries again in the same
 * order and inflates each into a hidden temporary folder beside the target, checking the bytes
 * that really come out. Only when every entry succeeds does moveInto merge the staged tree into
 * the target. The two-argument extract takes its limits from process-wide atomics, which
 * defaultLimits reads and setDefaultLimits overwrites.
 */
#include "Utils/ZVRZipArchive.h"

#include "Platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <minizip/unzip.h>

#include <atomic>
#include <limits>
#include <memory>
#include <vector>

namespace {

// The compiled-in Limits defaults; resetDefaultLimits copies this object back into the atomics
// below.
const ZVRZipArchive::Limits kBuiltInLimits;
// Each field is its own atomic, read and written one at a time by defaultLimits and
// setDefaultLimits.
std::atomic<qint64> g_maxEntries{kBuiltInLimits.maxEntries};
std::atomic<qint64> g_maxTotalBytes{kBuiltInLimits.maxTotalBytes};
std::atomic<qint64> g_maxRatio{kBuiltInLimits.maxRatio};
std::atomic<qint64> g_ratioFloorBytes{kBuiltInLimits.ratioFloorBytes};

// POSIX file-type bits (the S_IFMT mask with the S_IFLNK and S_IFDIR values), matched against the
// upper 16 bits of an entry's external attributes, where Unix zip tools keep the file mode.
constexpr unsigned long kTypeMask = 0170000;
constexpr unsigned long kTypeLink = 0120000;
constexpr unsigned long kTypeDir = 0040000;
// Inflation goes through one 64 KiB buffer that is reused for every entry.
constexpr qsizetype kChunk = 64 * 1024;

// Written files and created folders are owner-only.
const QFileDevice::Permissions kFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
const QFileDevice::Permissions kDirMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Deleter for the unique_ptr, so every return path out of extract closes the archive; a null
// handle from a failed open is skipped.
struct UnzCloser {
    void operator()(void *file) const {
        if (file)
            unzClose(file);
    }
};
using UnzHandle = std::unique_ptr<void, UnzCloser>;

// encodeName gives the 8-bit file name that minizip's char path expects; the handle is null when
// the file does not open as a zip.
UnzHandle openArchive(const QString &path) {
    const QByteArray encoded = QFile::encodeName(path);
    return UnzHandle(unzOpen64(encoded.constData()));
}

// One entry as checked in the first pass; the second pass works from these records and does not
// reread the headers.
struct EntryInfo {
    QString name;
    QString relative; // cleaned relative path; empty for the archive root
    bool isDir = false;
    qint64 declaredSize = 0;
    qint64 packedSize = 0; // as declared, but never more than the archive file holds
};

// Whether `unpacked` bytes out of `packed` bytes exceed the allowed ratio.
bool beyondRatio(qint64 unpacked, qint64 packed, const ZVRZipArchive::Limits &limits) {
    // Small outputs are exempt. With the defaults, 2 MiB out of 10 KiB packed is past the 1 MiB
    // floor and 10240 × 100 = 1,024,000 < 2,097,152, so it is refused; 2 MiB out of 30 KiB
    // (3,072,000) passes.
    if (unpacked <= limits.ratioFloorBytes)
        return false;
    // packed * maxRatio cannot overflow for any file a disk holds; stay safe all the same.
    if (packed > std::numeric_limits<qint64>::max() / qMax<qint64>(limits.maxRatio, 1))
        return false;
    return unpacked > packed * limits.maxRatio;
}

ZVRZipArchive::Result failure(ZVRZipArchive::Error error, const QString &entry,
                              const QString &detail = QString()) {
    // The message is errorText, then the entry in quotes, then the detail in parentheses, e.g.
    // `The archive holds a damaged entry: "a.txt"`.
    ZVRZipArchive::Result r;
    r.error = error;
    r.entry = entry;
    r.message = ZVRZipArchive::errorText(error);
    if (!entry.isEmpty())
        r.message += QStringLiteral(": \"%1\"").arg(entry);
    if (!detail.isEmpty())
        r.message += QStringLiteral(" (%1)").arg(detail);
    return r;
}

// Reads the current entry's header. Returns false when the central directory is damaged.
bool readCurrentInfo(void *zip, unz_file_info64 &info, QString &name) {
    // The first call passes no buffer and only learns size_filename. The second fills a buffer one
    // byte longer, for the terminator, and truncate then drops that byte. Names are always decoded
    // as UTF-8.
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    QByteArray raw(static_cast<qsizetype>(info.size_filename) + 1, '\0');
    if (unzGetCurrentFileInfo64(zip, &info, raw.data(), static_cast<uLong>(raw.size()), nullptr, 0,
                                nullptr, 0) != UNZ_OK)
        return false;
    raw.truncate(static_cast<qsizetype>(info.size_filename));
    name = QString::fromUtf8(raw);
    return true;
}

bool ensureDir(const QString &path) {
    QFileInfo fi(path);
    // An existing real folder is kept as is; a link is not taken for one, and mkpath decides what
    // happens to it.
    if (fi.isDir() && !fi.isSymLink())
        return true;
    if (!QDir().mkpath(path))
        return false;
    // Only the last folder gets kDirMode; parents that mkpath creates keep the default mode.
    QFile::setPermissions(path, kDirMode);
    return true;
}

bool isInside(const QString &path, const QString &root) {
    // Strictly inside: the root itself does not count, and the separator keeps "/a/bc" from
    // counting as inside "/a/b".
    return path.startsWith(root + QLatin1Char('/'));
}

// Moves everything in `from` into `to`, replacing what is there under the same names and
// merging folders.
bool moveInto(const QString &from, const QString &to) {
    if (!ensureDir(to))
        return false;
    const QFileInfoList items = QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                         QDir::Hidden | QDir::System);
    // Hidden and system items are listed too, so nothing staged is left behind.
    for (const QFileInfo &item : items) {
        const QString dest = to + QLatin1Char('/') + item.fileName();
        const QFileInfo existing(dest);
        // A folder that exists on both sides is merged recursively instead of replaced.
        if (item.isDir() && existing.isDir() && !existing.isSymLink()) {
            if (!moveInto(item.filePath(), dest))
                return false;
            continue;
        }
        // Whatever sits at dest (a file, a link or a folder) is removed first, so the rename lands
        // on a free name; a link is removed itself, not followed.
        if (existing.isSymLink() || existing.isFile()) {
            if (!QFile::remove(dest))
                return false;
        } else if (existing.isDir()) {
            if (!QDir(dest).removeRecursively())
                return false;
        }
        if (!QDir().rename(item.filePath(), dest))
            return false;
    }
    return true;
}

} // namespace

QString ZVRZipArchive::errorText(Error error) {
    switch (error) {
    case Error::None:
        return QString();
    case Error::ArchiveMissing:
        return QStringLiteral("The archive does not exist");
    case Error::NotAnArchive:
        return QStringLiteral("The file is not a readable zip archive");
    case Error::UnsafeEntry:
        return QStringLiteral("The archive holds an entry that may not be unpacked");
    case Error::EncryptedEntry:
        return QStringLiteral("The archive holds an encrypted entry");
    case Error::TooManyEntries:
        return QStringLiteral("The archive holds too many entries");
    case Error::TooLarge:
        return QStringLiteral("The archive unpacks to more data than allowed");
    case Error::TooCompressed:
        return QStringLiteral("The archive holds an entry that unpacks to far more than it packs");
    case Error::CorruptEntry:
        return QStringLiteral("The archive holds a damaged entry");
    case Error::WriteFailed:
        return QStringLiteral("The unpacked files could not be written");
    }
    // Reached only for a value outside the listed enumerators.
    return QString();
}

ZVRZipArchive::Limits ZVRZipArchive::defaultLimits() {
    Limits l;
    // A snapshot: later setDefaultLimits calls do not change the Limits returned here.
    l.maxEntries = g_maxEntries.load();
    l.maxTotalBytes = g_maxTotalBytes.load();
    l.maxRatio = g_maxRatio.load();
    l.ratioFloorBytes = g_ratioFloorBytes.load();
    return l;
}

void ZVRZipArchive::setDefaultLimits(const Limits &limits) {
    g_maxEntries.store(limits.maxEntries);
    g_maxTotalBytes.store(limits.maxTotalBytes);
    g_maxRatio.store(limits.maxRatio);
    g_ratioFloorBytes.store(limits.ratioFloorBytes);
}

void ZVRZipArchive::resetDefaultLimits() {
    setDefaultLimits(kBuiltInLimits);
}

QString ZVRZipArchive::safeRelativePath(const QString &entryName) {
    // Refused: empty names, NUL, and a leading "/" or "\\"; the next test also refuses
    // drive-letter names such as "C:x".
    if (entryName.isEmpty() || entryName.contains(QChar(0)))
        return QString();
    if (entryName.startsWith(QLatin1Char('/')) || entryName.startsWith(QLatin1Char('\\')))
        return QString();
    if (entryName.size() >= 2 && entryName.at(1) == QLatin1Char(':') && entryName.at(0).isLetter())
        return QString();
    // ".." is refused whichever separator the maker of the archive used.
    QString unified = entryName;
    unified.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Only this check splits on backslashes. The cleaned result below splits on '/' alone, so a
    // backslash stays inside a component, e.g. "a\\b" comes back as "a\\b".
    const QStringList checked = unified.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : checked) {
        if (part == QLatin1String(".."))
            return QString();
    }
    // Empty and "." components are dropped: "./a//b/" becomes "a/b", and "./" becomes the empty
    // string, which means the archive root.
    QStringList parts;
    for (const QString &part : entryName.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part != QLatin1String("."))
            parts << part;
    }
    QString result = parts.join(QLatin1Char('/'));
    // A null string marks refusal, so an empty join is turned into a non-null empty string that
    // callers read as the root.
    if (result.isNull())
        result = QLatin1String("");
    return result;
}

bool ZVRZipArchive::canOpen(const QString &archivePath) {
    if (!QFileInfo(archivePath).isFile())
        return false;
    // The temporary handle closes the archive as soon as the test is done.
    return openArchive(archivePath) != nullptr;
}

ZVRZipArchive::Result ZVRZipArchive::extract(const QString &archivePath, const QString &targetDir) {
    return extract(archivePath, targetDir, defaultLimits());
}

ZVRZipArchive::Result ZVRZipArchive::extract(const QString &archivePath, const QString &targetDir,
                                             const Limits &limits) {
    // Every early return comes out of this lambda, so the failure log below covers each path
    // exactly once.
    Result result = [&]() -> Result {
        if (!QFileInfo(archivePath).isFile())
            return failure(Error::ArchiveMissing, QString(), archivePath);
        UnzHandle zip = openArchive(archivePath);
        if (!zip)
            return failure(Error::NotAnArchive, QString(), archivePath);
        // The archive's size on disk, used to clamp each entry's claimed packed size.
        const qint64 archiveBytes = QFileInfo(archivePath).size();

        // First pass: the central directory only. Nothing is written unless every entry
        // passes and the declared sizes fit.
        unz_global_info64 global{};
        if (unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK)
            return failure(Error::NotAnArchive, QString(), archivePath);
        // The header's own count is checked first; the loop checks again against the entries it
        // actually walks.
        if (static_cast<qint64>(global.number_entry) > limits.maxEntries)
            return failure(Error::TooManyEntries, QString(),
                           QStringLiteral("%1 entries").arg(global.number_entry));

        std::vector<EntryInfo> entries;
        qint64 declaredTotal = 0;
        int rc = unzGoToFirstFile(zip.get());
        while (rc == UNZ_OK) {
            if (static_cast<qint64>(entries.size()) >= limits.maxEntries)
                return failure(Error::TooManyEntries, QString());
            unz_file_info64 info{};
            EntryInfo e;
            if (!readCurrentInfo(zip.get(), info, e.name))
                return failure(Error::NotAnArchive, QString(), archivePath);
            e.relative = safeRelativePath(e.name);
            if (e.relative.isNull())
                return failure(Error::UnsafeEntry, e.name);
            // The mode sits in the upper 16 bits; an entry from a tool that stores none gives 0
            // and matches neither type.
            const unsigned long unixType = (info.external_fa >> 16) & kTypeMask;
            if (unixType == kTypeLink)
                return failure(Error::UnsafeEntry, e.name, QStringLiteral("symbolic link"));
            // General-purpose bit 0 marks an encrypted entry in the zip format.
            if (info.flag & 1u)
                return failure(Error::EncryptedEntry, e.name);
            // A trailing slash, a Unix folder mode, or a name that cleans to the root each make a
            // folder entry.
            e.isDir =
                e.name.endsWith(QLatin1Char('/')) || unixType == kTypeDir || e.relative.isEmpty();
            e.declaredSize = static_cast<qint64>(info.uncompressed_size);
            // A size too large for qint64 casts to a negative value and is refused. The total is
            // checked before it is added, so the sum stays within maxTotalBytes.
            if (e.declaredSize < 0 || declaredTotal + e.declaredSize > limits.maxTotalBytes)
                return failure(Error::TooLarge, e.name);
            // A header may claim more packed bytes than the whole file holds; clamping keeps such
            // a claim from loosening the ratio test.
            e.packedSize = info.compressed_size > quint64(archiveBytes)
                               ? archiveBytes
                               : static_cast<qint64>(info.compressed_size);
            if (!e.isDir && beyondRatio(e.declaredSize, e.packedSize, limits))
                return failure(
                    Error::TooCompressed, e.name,
                    QStringLiteral("%1 bytes from %2").arg(e.declaredSize).arg(e.packedSize));
            declaredTotal += e.declaredSize;
            entries.push_back(e);
            rc = unzGoToNextFile(zip.get());
        }
        // The walk must stop at the end of the list; any other code means a damaged directory.
        if (rc != UNZ_END_OF_LIST_OF_FILE)
            return failure(Error::NotAnArchive, QString(), archivePath);

        // Second pass: inflate into a staging folder beside the target, counting the bytes
        // that really come out.
        const QString target = QDir::cleanPath(QDir(targetDir).absolutePath());
        const QFileInfo targetInfo(target);
        // Only the target's parent is made here; the target itself is created by moveInto.
        if (!ensureDir(targetInfo.absolutePath()))
            return failure(Error::WriteFailed, QString(), targetInfo.absolutePath());
        // Staging is a hidden ".<name>.unzip-XXXXXX" folder in the target's parent. QTemporaryDir
        // deletes it and anything left in it when it goes out of scope, on success and on failure
        // alike.
        QTemporaryDir staging(targetInfo.absolutePath() + QStringLiteral("/.") +
                              targetInfo.fileName() + QStringLiteral(".unzip-XXXXXX"));
        if (!staging.isValid())
            return failure(Error::WriteFailed, QString(), staging.errorString());
        // Canonical, so that the comparison against each canonical parent below matches even when
        // the parent path passes through a link.
        const QString stage = QFileInfo(staging.path()).canonicalFilePath();

        Result ok;
        QSet<QString> seen;
        QByteArray buffer(kChunk, Qt::Uninitialized);
        rc = unzGoToFirstFile(zip.get());
        // The entries are walked in first-pass order with rc stepped in line; if the second walk
        // runs short, the archive counts as damaged.
        for (const EntryInfo &e : entries) {
            if (rc != UNZ_OK)
                return failure(Error::NotAnArchive, QString(), archivePath);
            // The relative path holds no "..", and cleanPath only folds it; dest equals stage only
            // for the root entry, which needs nothing.
            const QString dest = QDir::cleanPath(stage + QLatin1Char('/') + e.relative);
            if (e.isDir) {
                if (dest != stage && (!isInside(dest, stage) || !ensureDir(dest)))
                    return failure(Error::WriteFailed, e.name);
                rc = unzGoToNextFile(zip.get());
                continue;
            }
            const QString parent = QFileInfo(dest).absolutePath();
            if (!isInside(dest, stage) || !ensureDir(parent))
                return failure(Error::WriteFailed, e.name);
            // Resolving links in the parent catches a folder that lies outside the stage once
            // resolved.
            const QString realParent = QFileInfo(parent).canonicalFilePath();
            if (realParent != stage && !isInside(realParent, stage))
                return failure(Error::UnsafeEntry, e.name, QStringLiteral("outside the target"));

            QFile out(dest);
            // If an earlier folder entry made dest a folder, the file entry is refused rather than
            // written into it.
            if (QFileInfo(dest).isDir() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return failure(Error::WriteFailed, e.name, out.errorString());
            out.setPermissions(kFileMode);
            if (unzOpenCurrentFile(zip.get()) != UNZ_OK)
                return failure(Error::CorruptEntry, e.name);
            qint64 written = 0;
            for (;;) {
                const int n = unzReadCurrentFile(zip.get(), buffer.data(),
                                                 static_cast<unsigned>(buffer.size()));
                if (n < 0) {
                    // Each failure closes the current entry before returning; the archive itself
                    // is closed by UnzHandle.
                    unzCloseCurrentFile(zip.get());
                    return failure(Error::CorruptEntry, e.name);
                }
                if (n == 0)
                    break;
                written += n;
                // ok.bytes holds only finished entries, so adding this entry's bytes so far caps
                // the real running total, not just the declared one.
                if (ok.bytes + written > limits.maxTotalBytes) {
                    unzCloseCurrentFile(zip.get());
                    return failure(Error::TooLarge, e.name);
                }
                // The headers may understate: stop as soon as the bytes that come out say so.
                if (written > e.declaredSize) {
                    unzCloseCurrentFile(zip.get());
                    return failure(Error::CorruptEntry, e.name);
                }
                // The ratio is tested again on the real bytes against the clamped packed size.
                if (beyondRatio(written, e.packedSize, limits)) {
                    unzCloseCurrentFile(zip.get());
                    return failure(Error::TooCompressed, e.name);
                }
                if (out.write(buffer.constData(), n) != n) {
                    unzCloseCurrentFile(zip.get());
                    return failure(Error::WriteFailed, e.name, out.errorString());
                }
            }
            // Closing after a full read reports a checksum mismatch, and the byte count must equal
            // the declared size exactly, so a header that overstated the size fails here.
            if (unzCloseCurrentFile(zip.get()) != UNZ_OK || written != e.declaredSize)
                return failure(Error::CorruptEntry, e.name);
            if (!out.flush())
                return failure(Error::WriteFailed, e.name, out.errorString());
            out.close();
            ok.bytes += written;
            // A name that appears twice is written twice (the second write truncates the first)
            // but listed only once, at its first place.
            if (!seen.contains(e.relative)) {
                seen.insert(e.relative);
                ok.files << e.relative;
            }
            rc = unzGoToNextFile(zip.get());
        }
        // The archive is closed before the staged files are moved.
        zip.reset();

        if (!moveInto(stage, target))
            return failure(Error::WriteFailed, QString(), target);
        return ok;
    }();

    // Only failures are logged; the archive and target are as given, and the message is as built
    // by failure.
    if (!result.ok())
        ZVRLOG(QStringLiteral("unzip %1 -> %2 failed: %3")
                   .arg(archivePath, targetDir, result.message));
    return result;
}
