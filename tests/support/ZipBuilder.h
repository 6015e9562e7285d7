#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace zvrtest {

// Writes zip archives for tests and build steps, on minizip's zip.h. Entries are kept in the
// order they are added and written by `writeTo`. Names are taken as given, so hostile archives
// ("../x", "/abs", "a\\..\\b", links) can be made as easily as ordinary ones.
//
// Depends on Qt Core, zlib and minizip only (no test framework), so a build tool can compile
// this file too.
class ZipBuilder {
public:
    enum class Method { Stored, Deflated };

    // A regular file with the given bytes.
    ZipBuilder &addFile(const QString &name, const QByteArray &data,
                        Method method = Method::Deflated);
    // A folder entry; a trailing "/" is added when missing.
    ZipBuilder &addDirectory(const QString &name);
    // A symbolic link (Unix host, mode 0120777 in the external attributes) pointing at `target`.
    ZipBuilder &addSymlink(const QString &name, const QString &target);
    // `size` zero bytes, deflated at the highest level: a tiny entry with a huge ratio. The
    // bytes are produced in chunks, so sizes of gigabytes need no memory.
    ZipBuilder &addZeros(const QString &name, qint64 size);
    // A deflated entry whose headers declare `declaredSize` uncompressed bytes while its data
    // inflates to `data` (a header that lies about the size).
    ZipBuilder &addWithDeclaredSize(const QString &name, const QByteArray &data,
                                    qint64 declaredSize);

    int count() const { return static_cast<int>(m_entries.size()); }

    // Writes the archive, replacing any file at `path`. False on failure (see `errorString`).
    bool writeTo(const QString &path);
    // The archive as bytes (written through a temporary file).
    QByteArray toBytes();
    QString errorString() const { return m_error; }

private:
    enum class Kind { File, Directory, Symlink, Zeros, Lying };
    struct Entry {
        Kind kind;
        QString name;
        QByteArray data;
        Method method = Method::Deflated;
        qint64 size = 0;
    };
    std::vector<Entry> m_entries;
    QString m_error;
};

} // namespace zvrtest
