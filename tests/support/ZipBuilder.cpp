/*
 * Turns the builder's recorded entries into a zip archive through minizip, one entry at a time in
 * the order they were added. The add methods only append entries to m_entries. writeTo maps each
 * entry's kind to a Unix mode, a storage method and whether its bytes go in raw, writes the bytes
 * and closes the entry. toBytes reuses writeTo through a temporary file. A failure records
 * m_error, closes the archive and deletes the partial file.
 */
#include "support/ZipBuilder.h"

#include <QFile>
#include <QTemporaryFile>

#include <minizip/zip.h>
#include <zlib.h>

namespace zvrtest {

namespace {

constexpr unsigned long kHostUnix = 3;
// The host system goes in the high byte and the zip version in the low byte, so readers take
// external_fa as Unix mode bits.
constexpr unsigned long kVersionMadeBy = (kHostUnix << 8) | 45;
// These are Unix st_mode values: a regular file rw-r--r--, a directory rwxr-xr-x, and a symbolic
// link rwxrwxrwx.
constexpr unsigned long kModeFile = 0100644;
constexpr unsigned long kModeDir = 0040755;
constexpr unsigned long kModeLink = 0120777;
constexpr unsigned long kDosDirectory = 0x10;

zip_fileinfo fileInfo(unsigned long mode, bool directory) {
    zip_fileinfo info{};
    // A fixed time stamp, so the same entries always give the same bytes.
    info.tmz_date.tm_year = 2020;
    info.tmz_date.tm_mon = 0;
    info.tmz_date.tm_mday = 1;
    // The Unix mode fills the upper 16 bits of the external attributes; folders also set the DOS
    // directory bit in the low byte.
    info.external_fa = (mode << 16) | (directory ? kDosDirectory : 0);
    return info;
}

// Raw deflate (no zlib header), as zip entries carry it.
QByteArray rawDeflate(const QByteArray &data) {
    z_stream s{};
    // Negative window bits select raw deflate without the zlib header and trailer; 8 is zlib's
    // usual memory level.
    if (deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    // The buffer is sized to deflateBound, so one Z_FINISH call has room to finish the whole
    // stream.
    QByteArray out(static_cast<qsizetype>(deflateBound(&s, static_cast<uLong>(data.size()))), '\0');
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef *>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&s, Z_FINISH);
    out.truncate(static_cast<qsizetype>(s.total_out));
    deflateEnd(&s);
    // Anything short of Z_STREAM_END gives an empty array, which writeTo treats as a write
    // failure.
    return rc == Z_STREAM_END ? out : QByteArray();
}

} // namespace

ZipBuilder &ZipBuilder::addFile(const QString &name, const QByteArray &data, Method method) {
    // The recorded size is the real length here; only addWithDeclaredSize and addZeros set one
    // that differs from data.
    m_entries.push_back({Kind::File, name, data, method, data.size()});
    return *this;
}

ZipBuilder &ZipBuilder::addDirectory(const QString &name) {
    QString n = name;
    // minizip marks a folder only by its trailing slash, so one is added if missing.
    if (!n.endsWith(QLatin1Char('/')))
        n += QLatin1Char('/');
    m_entries.push_back({Kind::Directory, n, QByteArray(), Method::Stored, 0});
    return *this;
}

ZipBuilder &ZipBuilder::addSymlink(const QString &name, const QString &target) {
    // The link target is stored as the entry's content, in the local file name encoding.
    const QByteArray t = QFile::encodeName(target);
    m_entries.push_back({Kind::Symlink, name, t, Method::Stored, t.size()});
    return *this;
}

ZipBuilder &ZipBuilder::addZeros(const QString &name, qint64 size) {
    m_entries.push_back({Kind::Zeros, name, QByteArray(), Method::Deflated, size});
    return *this;
}

ZipBuilder &ZipBuilder::addWithDeclaredSize(const QString &name, const QByteArray &data,
                                            qint64 declaredSize) {
    m_entries.push_back({Kind::Lying, name, data, Method::Deflated, declaredSize});
    return *this;
}

bool ZipBuilder::writeTo(const QString &path) {
    m_error.clear();
    const QByteArray encodedPath = QFile::encodeName(path);
    zipFile zip = zipOpen64(encodedPath.constData(), APPEND_STATUS_CREATE);
    if (!zip) {
        m_error = QStringLiteral("cannot create %1").arg(path);
        return false;
    }
    // The partial archive is closed and deleted, so a failed call leaves no file at path.
    auto fail = [&](const QString &what) {
        m_error = what;
        zipClose(zip, nullptr);
        QFile::remove(path);
        return false;
    };

    for (const Entry &e : m_entries) {
        const QByteArray name = e.name.toUtf8();
        unsigned long mode = kModeFile;
        if (e.kind == Kind::Directory)
            mode = kModeDir;
        else if (e.kind == Kind::Symlink)
            mode = kModeLink;
        const zip_fileinfo info = fileInfo(mode, e.kind == Kind::Directory);
        // Folders and links are always stored, whatever method was asked for.
        const bool stored =
            e.method == Method::Stored || e.kind == Kind::Directory || e.kind == Kind::Symlink;
        const int method = stored ? 0 : Z_DEFLATED;
        const int level = stored ? 0 : Z_BEST_COMPRESSION;
        // For a Lying entry, minizip takes bytes that are already compressed and records the sizes
        // it is told at close.
        const bool raw = e.kind == Kind::Lying;
        // Sizes of 0xffffffff or more need zip64 fields; for example, addZeros with 5 GB sets the
        // flag.
        const int zip64 = e.size >= 0xffffffffLL ? 1 : 0;
        // Bit 11: the name is UTF-8.
        const unsigned long flagBase = 1u << 11;
        if (zipOpenNewFileInZip4_64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    method, level, raw ? 1 : 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY,
                                    nullptr, 0, kVersionMadeBy, flagBase, zip64) != ZIP_OK)
            return fail(QStringLiteral("cannot add %1").arg(e.name));

        bool written = true;
        if (e.kind == Kind::Zeros) {
            const QByteArray chunk(1 << 20, '\0');
            // Zeros are written 1 MiB (1048576 bytes) at a time. A size of 3000000 writes 1048576,
            // 1048576 and then 902848.
            for (qint64 left = e.size; left > 0 && written;) {
                const qint64 n = std::min<qint64>(left, chunk.size());
                written =
                    zipWriteInFileInZip(zip, chunk.constData(), static_cast<unsigned>(n)) == ZIP_OK;
                left -= n;
            }
        } else if (raw) {
            const QByteArray packed = rawDeflate(e.data);
            written = !packed.isEmpty() &&
                      zipWriteInFileInZip(zip, packed.constData(),
                                          static_cast<unsigned>(packed.size())) == ZIP_OK;
        } else if (!e.data.isEmpty()) {
            written = zipWriteInFileInZip(zip, e.data.constData(),
                                          static_cast<unsigned>(e.data.size())) == ZIP_OK;
        }
        if (!written)
            return fail(QStringLiteral("cannot write %1").arg(e.name));

        int rc = ZIP_OK;
        if (raw) {
            // The CRC covers the real data, while the declared size is written as the uncompressed
            // length, so a reader sees matching checksums but a size that disagrees with the
            // inflated bytes.
            const uLong crc = crc32(0L, reinterpret_cast<const Bytef *>(e.data.constData()),
                                    static_cast<uInt>(e.data.size()));
            rc = zipCloseFileInZipRaw64(zip, static_cast<ZPOS64_T>(e.size), crc);
        } else {
            rc = zipCloseFileInZip(zip);
        }
        if (rc != ZIP_OK)
            return fail(QStringLiteral("cannot close %1").arg(e.name));
    }
    // The central directory is written only here; if it fails, the file is unusable and is
    // removed.
    if (zipClose(zip, nullptr) != ZIP_OK) {
        m_error = QStringLiteral("cannot finish %1").arg(path);
        QFile::remove(path);
        return false;
    }
    return true;
}

QByteArray ZipBuilder::toBytes() {
    QTemporaryFile file;
    // The temporary file is opened only to get a unique name, then closed so writeTo can replace
    // it. QTemporaryFile deletes it when this function returns.
    if (!file.open())
        return QByteArray();
    const QString path = file.fileName();
    file.close();
    if (!writeTo(path))
        return QByteArray();
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return QByteArray();
    return in.readAll();
}

} // namespace zvrtest
