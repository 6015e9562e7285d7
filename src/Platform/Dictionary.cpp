/*
 * Reads WordNet entries from dictd files. `loadIndex` parses the tab-separated index once into a
 * hash from lower-cased head word to offset and length. `lookUp` normalises the word, finds its
 * location and hands it to `readData`, which either seeks in a plain data file or goes through
 * `readDictzip`. `readDictzip` needs the chunk table that `readDictzipHeader` builds once from the
 * gzip extra field, and it inflates only the chunks that cover the range. One mutex guards this
 * lazily built state, which `lookUp` and `hasDefinition` share.
 */
#include "Platform/Dictionary.h"

#include "Platform/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <zlib.h>

#include <limits>
#include <optional>

namespace platform {

namespace {

// dictd writes offsets and lengths in its own Base64 digits, most significant first. A number
// that does not fit 63 bits, or a character that is no digit, makes the line unusable: it is
// never read as 0 or as a wrapped value.
std::optional<qint64> decodeDictdNumber(const QByteArray &text) {
    static const QByteArray digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        // A NUL byte counts as no digit, like any character outside the table.
        const qsizetype d = c == '\0' ? -1 : digits.indexOf(c);
        if (d < 0)
            return std::nullopt;
        // The check runs before multiplying, so value*64+d never leaves qint64 and an overlong
        // field is rejected instead of wrapped. For example, "BA" gives 1*64+0 = 64.
        if (value > (std::numeric_limits<qint64>::max() - d) / 64)
            return std::nullopt;
        value = value * 64 + d;
    }
    return value;
}

// This caps how many bytes a single index line can make `readData` fetch.
constexpr qint64 kMaxEntryLength = 1 << 20; // no WordNet entry comes near a megabyte

} // namespace

QString reflowedEntry(const QString &entry) {
    // A sense line starts with an optional word of up to four lower-case letters, then a number
    // and a colon, as in "  n 1: a book" or "  2: …". It always starts a line of its own, even
    // when indented.
    static const QRegularExpression sense(QStringLiteral("^\\s*(?:[a-z]{1,4}\\s+)?\\d+:\\s"));
    QStringList out;
    bool joinable = false; // the last line kept may take a continuation
    for (const QString &line : entry.split(u'\n')) {
        const QString text = line.trimmed();
        // Indentation is judged on the raw line before trimming, and only indented lines can
        // continue the line before.
        const bool indented = !line.isEmpty() && line.at(0).isSpace();
        if (text.isEmpty()) {
            out << QString();
            joinable = false;
        } else if (joinable && indented && !sense.match(line).hasMatch()) {
            out.last() += u' ' + text;
        } else {
            // A kept indented line gets exactly four leading spaces; an unindented line, such as
            // the head word, stays flush left.
            out << (indented ? QStringLiteral("    ") + text : text);
            joinable = true;
        }
    }
    // Blank lines at the end, such as the one after a final newline, are dropped; blank lines
    // inside stay as breaks.
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out.join(u'\n');
}

QString normalisedHeadWord(const QString &word) {
    QString w = word.trimmed();
    // Apostrophes survive at the edges, so "'tis" or "dogs'" keep them. Quotes, commas and other
    // punctuation are stripped from both ends before case is folded.
    auto isEdge = [](QChar c) { return c.isSpace() || (c.isPunct() && c != QLatin1Char('\'')); };
    while (!w.isEmpty() && isEdge(w.front()))
        w.remove(0, 1);
    while (!w.isEmpty() && isEdge(w.back()))
        w.chop(1);
    return w.toLower();
}

Dictionary &Dictionary::system() {
    // The environment is read once, on the first call. Later changes to ZEVRIN_DICTIONARY have no
    // effect on this instance.
    static Dictionary instance([] {
        const QByteArray env = qgetenv("ZEVRIN_DICTIONARY");
        return env.isEmpty() ? QStringLiteral("/usr/share/dictd/wn") : QString::fromLocal8Bit(env);
    }());
    return instance;
}

Dictionary::Dictionary(const QString &basePath) {
    m_indexPath = basePath + QStringLiteral(".index");
    // When both data files exist, the compressed one wins; the choice is fixed at construction.
    if (QFileInfo::exists(basePath + QStringLiteral(".dict.dz"))) {
        m_dataPath = basePath + QStringLiteral(".dict.dz");
        m_compressed = true;
    } else {
        m_dataPath = basePath + QStringLiteral(".dict");
    }
}

bool Dictionary::isAvailable() const {
    return QFileInfo::exists(m_indexPath) && QFileInfo::exists(m_dataPath);
}

bool Dictionary::loadIndex() {
    if (m_indexLoaded)
        return true;
    // A failed open is remembered, so later look-ups return at once without retrying or logging
    // again.
    if (m_indexFailed)
        return false;
    QFile file(m_indexPath);
    if (!file.open(QIODevice::ReadOnly)) {
        ZVRLOG(QStringLiteral("dictionary index %1 cannot be read").arg(m_indexPath));
        m_indexFailed = true;
        return false;
    }
    const QByteArray all = file.readAll();
    m_index.reserve(160000);
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf('\n', start);
        // The last line may lack a newline and is still parsed.
        if (end < 0)
            end = all.size();
        const QByteArray line = all.mid(start, end - start);
        start = end + 1;
        const QList<QByteArray> fields = line.split('\t');
        // Lines with fewer than three tab-separated fields are skipped.
        if (fields.size() < 3)
            continue;
        const std::optional<qint64> offset = decodeDictdNumber(fields[1]);
        const std::optional<qint64> length = decodeDictdNumber(fields[2].trimmed());
        // A line is skipped when its numbers do not decode, when its length is above the cap, or
        // when offset+length would overflow.
        if (!offset || !length || *length > kMaxEntryLength ||
            *offset > std::numeric_limits<qint64>::max() - *length)
            continue;
        const Location loc{*offset, *length};
        const QString head = QString::fromUtf8(fields[0]).toLower();
        // The database's own metadata entries are kept out of the index, so they never answer as
        // words.
        if (head.startsWith(QLatin1String("00-database")) ||
            head.startsWith(QLatin1String("00database")))
            continue;
        // When a head word repeats, its first line wins; insert alone would overwrite it with the
        // last.
        if (!m_index.contains(head))
            m_index.insert(head, loc);
    }
    m_indexLoaded = true;
    return true;
}

bool Dictionary::readDictzipHeader() {
    // The header is parsed at most once. Success is recorded as a non-empty chunk table, so a
    // failed parse stays failed.
    if (m_headerRead)
        return !m_chunkOffsets.isEmpty();
    m_headerRead = true;
    QFile file(m_dataPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(65536);
    // The gzip magic bytes and the deflate method are required. Twelve bytes cover the fixed
    // header plus the extra-field length.
    if (head.size() < 12 || quint8(head[0]) != 0x1f || quint8(head[1]) != 0x8b || head[2] != 8)
        return false;
    const quint8 flags = quint8(head[3]);
    if (!(flags & 0x04))
        return false; // no extra field: not a dictzip file
    auto u16 = [&](qsizetype at) {
        return qint64(quint8(head[at])) | (qint64(quint8(head[at + 1])) << 8);
    };
    // The two little-endian bytes at 10–11 give the extra field's size, and the whole field must
    // lie inside the bytes read.
    const qint64 xlen = u16(10);
    qsizetype pos = 12;
    const qsizetype extraEnd = pos + xlen;
    if (extraEnd > head.size())
        return false;
    QList<qint64> sizes;
    while (pos + 4 <= extraEnd) {
        const char si1 = head[pos], si2 = head[pos + 1];
        const qint64 len = u16(pos + 2);
        // In the RA subfield, the two-byte version is followed by the chunk length, the chunk
        // count and one compressed size per chunk. Other subfields are stepped over by their own
        // length.
        if (si1 == 'R' && si2 == 'A' && len >= 6 && pos + 4 + len <= extraEnd) {
            m_chunkLength = u16(pos + 6);
            const qint64 count = u16(pos + 8);
            // The size list must fit in the subfield: a count of 3 needs 6+3*2 = 12 bytes.
            if (6 + count * 2 > len)
                return false;
            for (qint64 i = 0; i < count; ++i)
                sizes.append(u16(pos + 10 + i * 2));
        }
        pos += 4 + len;
    }
    pos = extraEnd;
    if (flags & 0x08) { // file name
        const qsizetype z = head.indexOf('\0', pos);
        if (z < 0)
            return false;
        pos = z + 1;
    }
    if (flags & 0x10) { // comment
        const qsizetype z = head.indexOf('\0', pos);
        if (z < 0)
            return false;
        pos = z + 1;
    }
    // Flag 0x02 means a two-byte header CRC sits before the compressed data.
    if (flags & 0x02)
        pos += 2;
    if (sizes.isEmpty() || m_chunkLength <= 0)
        return false;
    // Compressed chunks follow each other from the data start. With a start of 40 and sizes 100
    // and 80, the chunk offsets are 40 and 140.
    m_dataStart = pos;
    qint64 offset = m_dataStart;
    for (qint64 s : sizes) {
        m_chunkOffsets.append(offset);
        offset += s;
    }
    m_chunkSizes = sizes;
    return true;
}

QByteArray Dictionary::readDictzip(qint64 offset, qint64 length) {
    if (!readDictzipHeader())
        return {};
    // Uncompressed offsets map to chunks by division. With 1000-byte chunks, offset 1500 and
    // length 1000 give chunks 1 (1500/1000) to 2 (2499/1000).
    const qint64 first = offset / m_chunkLength;
    const qint64 last = (offset + length - 1) / m_chunkLength;
    if (first < 0 || last >= m_chunkOffsets.size())
        return {};
    QFile file(m_dataPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray plain;
    for (qint64 c = first; c <= last; ++c) {
        if (!file.seek(m_chunkOffsets[c]))
            return {};
        QByteArray packed = file.read(m_chunkSizes[c]);
        if (packed.size() != m_chunkSizes[c])
            return {};
        QByteArray out(int(m_chunkLength), '\0');
        z_stream zs{};
        // Each chunk is inflated on its own as a raw deflate stream (negative window bits, no zlib
        // header) into a buffer one chunk long.
        if (inflateInit2(&zs, -15) != Z_OK)
            return {};
        zs.next_in = reinterpret_cast<Bytef *>(packed.data());
        zs.avail_in = uInt(packed.size());
        zs.next_out = reinterpret_cast<Bytef *>(out.data());
        zs.avail_out = uInt(out.size());
        // Z_BUF_ERROR is accepted alongside Z_OK and Z_STREAM_END, and only the bytes actually
        // produced are kept.
        const int rc = inflate(&zs, Z_SYNC_FLUSH);
        const qint64 produced = out.size() - zs.avail_out;
        inflateEnd(&zs);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            return {};
        plain += out.left(produced);
    }
    // In the example above, the joined text starts at uncompressed offset 1000, so the entry
    // begins at 500 inside it.
    return plain.mid(offset - first * m_chunkLength, length);
}

QByteArray Dictionary::readData(qint64 offset, qint64 length) {
    // Zero or negative lengths read nothing, which `lookUp` then reports as no entry.
    if (length <= 0)
        return {};
    if (m_compressed)
        return readDictzip(offset, length);
    QFile file(m_dataPath);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return {};
    return file.read(length);
}

std::optional<QString> Dictionary::lookUp(const QString &word) {
    QMutexLocker lock(&m_mutex);
    const QString key = normalisedHeadWord(word);
    if (key.isEmpty() || !loadIndex())
        return std::nullopt;
    auto it = m_index.constFind(key);
    if (it == m_index.constEnd())
        return std::nullopt;
    const QByteArray data = readData(it->offset, it->length);
    // An empty read is reported as no entry rather than as an empty string.
    if (data.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(data);
}

bool Dictionary::hasDefinition(const QString &word) {
    QMutexLocker lock(&m_mutex);
    const QString key = normalisedHeadWord(word);
    // Answers from the index alone; the data file is not opened.
    return !key.isEmpty() && loadIndex() && m_index.contains(key);
}

} // namespace platform
