#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

#include <optional>

namespace platform {

// The system dictionary: WordNet's dictd files (an index of head words and a dictzip data file).
// The index is read once, on the first look-up; the data file is read chunk by chunk, so a
// look-up inflates only the few kilobytes that hold its entry.
class Dictionary {
public:
    // The dictionary installed on the machine ("/usr/share/dictd/wn"), or the files that the
    // environment variable ZEVRIN_DICTIONARY names (its path without ".index"/".dict.dz").
    static Dictionary &system();

    // `basePath` without the ".index" / ".dict.dz" (or ".dict") ending.
    explicit Dictionary(const QString &basePath);

    bool isAvailable() const;
    // The entry of `word` (case-insensitive, surrounding spaces and punctuation ignored), or
    // nothing when the word is not in the dictionary.
    std::optional<QString> lookUp(const QString &word);
    // Whether `word` has an entry (the "has a definition" question of the edit menu).
    bool hasDefinition(const QString &word);

private:
    struct Location {
        qint64 offset = 0;
        qint64 length = 0;
    };
    bool loadIndex();
    QByteArray readData(qint64 offset, qint64 length);
    QByteArray readDictzip(qint64 offset, qint64 length);
    bool readDictzipHeader();

    QString m_indexPath;
    QString m_dataPath;
    bool m_compressed = false;
    bool m_indexLoaded = false;
    bool m_indexFailed = false;
    QHash<QString, Location> m_index;
    // dictzip layout
    bool m_headerRead = false;
    qint64 m_chunkLength = 0;
    qint64 m_dataStart = 0;
    QList<qint64> m_chunkOffsets; // offset of each compressed chunk in the file
    QList<qint64> m_chunkSizes;
    QMutex m_mutex;
};

// Normalises a selected word for look-up: trims white space and surrounding punctuation and
// folds case.
QString normalisedHeadWord(const QString &word);

// An entry as a screen shows it: the dictionary's lines are wrapped at a fixed width, so a line
// that only continues a sentence is joined to the one before it (one space between). The head
// word, a sense ("n 1: …", "2: …") and a blank line each start a line of their own.
QString reflowedEntry(const QString &entry);

} // namespace platform
