/*
 * Tests platform::Dictionary against dictd-format fixtures written to a temporary directory: a
 * tab-separated .index of word, offset and length in dictd's base-64 digits, and a .dict data file
 * that is either plain or dictzip-compressed. dictdNumber writes the index numbers and makeDictzip
 * writes the chunked gzip data. The slots cover look-ups across chunk boundaries, index numbers
 * that overflow or point past the data, reflowing of entry text, missing files, the
 * reference-library screen that shows an entry, and the system WordNet dictionary when it is
 * installed.
 */
#include "Platform/Dictionary.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/ReferenceLibraryViewController.h"
#include "Platform/ui/Window.h"
#include "support/TestEnvironment.h"

#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

using platform::Dictionary;

namespace {

// Writes a non-negative number most significant digit first; the do-while emits "A" for 0, and 65
// (1·64 + 1) becomes "BB".
QByteArray dictdNumber(qint64 v) {
    static const char *digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QByteArray out;
    do {
        out.prepend(digits[v % 64]);
        v /= 64;
    } while (v > 0);
    return out;
}

// Writes a dictzip file the way dictzip does: one deflate stream flushed fully at every chunk,
// the chunk sizes in the gzip header's "RA" extra field.
QByteArray makeDictzip(const QByteArray &plain, int chunkLength) {
    QList<QByteArray> chunks;
    z_stream zs{};
    // Window bits of -15 select raw deflate with no zlib wrapper, because the gzip header and
    // trailer are written by hand below.
    deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    for (qsizetype at = 0; at < plain.size(); at += chunkLength) {
        QByteArray in = plain.mid(at, chunkLength);
        // Twice the chunk plus 64 bytes leaves room for one deflate call per chunk; the avail_out
        // left over gives the compressed size.
        QByteArray out(chunkLength * 2 + 64, '\0');
        zs.next_in = reinterpret_cast<Bytef *>(in.data());
        zs.avail_in = uInt(in.size());
        zs.next_out = reinterpret_cast<Bytef *>(out.data());
        zs.avail_out = uInt(out.size());
        const bool lastChunk = at + chunkLength >= plain.size();
        // Z_FULL_FLUSH ends each chunk on a byte boundary with no back-references into earlier
        // chunks, so any chunk can be inflated alone from its offset; Z_FINISH closes the stream
        // on the last one.
        deflate(&zs, lastChunk ? Z_FINISH : Z_FULL_FLUSH);
        out.truncate(out.size() - zs.avail_out);
        chunks << out;
    }
    deflateEnd(&zs);
    auto le16 = [](int v) {
        return QByteArray(1, char(v & 0xff)) + QByteArray(1, char((v >> 8) & 0xff));
    };
    // The length counts version, chunk length and chunk count at 2 bytes each, plus 2 bytes per
    // chunk size: with 3 chunks it is 6 + 6 = 12.
    QByteArray ra = "RA" + le16(6 + 2 * int(chunks.size())) + le16(1) + le16(chunkLength) +
                    le16(int(chunks.size()));
    for (const auto &c : chunks)
        ra += le16(int(c.size()));
    QByteArray file;
    file += char(0x1f);
    file += char(0x8b);
    file += char(8);
    // Flags 0x04 and 0x08 announce the extra field and file name; after them come four zero
    // modification-time bytes, extra flags 2 (maximum compression) and OS 3 (Unix).
    file += char(0x04 | 0x08);
    file += QByteArray(4, '\0') + char(2) + char(3);
    file += le16(int(ra.size())) + ra;
    file += QByteArray("fixture.dict") + '\0';
    for (const auto &c : chunks)
        file += c;
    // The gzip trailer holds the CRC-32 and then the uncompressed size, each as four little-endian
    // bytes.
    const uLong crc =
        crc32(0, reinterpret_cast<const Bytef *>(plain.constData()), uInt(plain.size()));
    for (int i = 0; i < 4; ++i)
        file += char((crc >> (8 * i)) & 0xff);
    for (int i = 0; i < 4; ++i)
        file += char((plain.size() >> (8 * i)) & 0xff);
    return file;
}

} // namespace

class TestDictionary : public QObject {
    Q_OBJECT
private slots:
    // Both rows run the same look-ups; the dictzip one uses 40-byte chunks, so entries such as the
    // 307-byte zebra text straddle chunk boundaries.
    void fixtureEntriesAcrossChunkBoundaries_data() {
        QTest::addColumn<bool>("compressed");
        QTest::newRow("plain") << false;
        QTest::newRow("dictzip") << true;
    }
    void fixtureEntriesAcrossChunkBoundaries() {
        QFETCH(bool, compressed);
        QTemporaryDir dir;
        QByteArray data, index;
        const QList<QPair<QByteArray, QByteArray>> entries = {
            {"apple", "apple\n  n 1: fruit with red or yellow or green skin\n"},
            {"Book", "book\n  n 1: a written work or composition that has been published\n"},
            {"naïve", "naïve\n  adj 1: marked by or showing unaffected simplicity\n"},
            {"zebra", QByteArray("zebra\n") + QByteArray(300, 'z') + "\n"},
        };
        // Each entry's offset is the data size so far, so the texts sit back to back in index
        // order.
        for (const auto &[word, text] : entries) {
            index +=
                word + '\t' + dictdNumber(data.size()) + '\t' + dictdNumber(text.size()) + '\n';
            data += text;
        }
        const QString base = dir.path() + "/fx";
        QFile idx(base + ".index");
        QVERIFY(idx.open(QIODevice::WriteOnly));
        idx.write(index);
        idx.close();
        QFile dat(base + (compressed ? ".dict.dz" : ".dict"));
        QVERIFY(dat.open(QIODevice::WriteOnly));
        dat.write(compressed ? makeDictzip(data, 40) : data);
        dat.close();

        Dictionary dict(base);
        QVERIFY(dict.isAvailable());
        for (const auto &[word, text] : entries) {
            const auto found = dict.lookUp(QString::fromUtf8(word));
            QVERIFY2(found.has_value(), word.constData());
            QCOMPARE(*found, QString::fromUtf8(text));
        }
        // Look-ups must drop the surrounding spaces and comma and ignore case, so " Apple, " finds
        // apple and "BOOK" finds Book.
        QCOMPARE(dict.lookUp(" Apple, ").value_or(QString()), QString::fromUtf8(entries[0].second));
        QVERIFY(dict.hasDefinition("BOOK"));
        QVERIFY(!dict.lookUp("pear").has_value());
        // A blank term finds nothing rather than some entry.
        QVERIFY(!dict.lookUp("   ").has_value());
    }

    // Offsets and lengths that do not fit 63 bits (or hold a stray character) make their line
    // unusable: the word has no entry, rather than the text at a wrapped offset such as 0.
    // Leading zero digits are no reason to refuse a number.
    void indexNumbersOutOfRangeAreNoEntry_data() {
        QTest::addColumn<bool>("compressed");
        QTest::newRow("plain") << false;
        QTest::newRow("dictzip") << true;
    }
    void indexNumbersOutOfRangeAreNoEntry() {
        QFETCH(bool, compressed);
        QTemporaryDir dir;
        const QByteArray first = "first\n  n 1: the entry at offset 0\n";
        const QByteArray second = "second\n  n 1: the entry after it\n";
        const QByteArray data = first + second;
        const QByteArray len = dictdNumber(first.size());
        QByteArray index;
        index += "first\t" + dictdNumber(0) + '\t' + len + '\n';
        // 2^65 and 2^64 + 0: both wrap to offset 0 in 64-bit arithmetic.
        index += "wrapped\tgAAAAAAAAAA\t" + len + '\n';
        index += "wrapped2\tQAAAAAAAAAA\t" + len + '\n';
        index += "longlength\tA\tgAAAAAAAAAB\n";
        index += "stray\tA!\t" + len + '\n';
        index += "far\t/////////\t" + len + '\n'; // fits, but lies past the data
        // The zero-padded offset and length still decode to the second entry's start and size.
        index += "zeros\tAAAAAAAAAAAAAAA" + dictdNumber(first.size()) + "\tAAAAAAAAAAAA" +
                 dictdNumber(second.size()) + '\n';
        const QString base = dir.path() + "/fx";
        QFile idx(base + ".index");
        QVERIFY(idx.open(QIODevice::WriteOnly));
        idx.write(index);
        idx.close();
        QFile dat(base + (compressed ? ".dict.dz" : ".dict"));
        QVERIFY(dat.open(QIODevice::WriteOnly));
        dat.write(compressed ? makeDictzip(data, 40) : data);
        dat.close();

        Dictionary dict(base);
        QCOMPARE(dict.lookUp("first").value_or(QString()), QString::fromUtf8(first));
        for (const char *word : {"wrapped", "wrapped2", "longlength", "stray", "far"}) {
            QVERIFY2(!dict.lookUp(word).has_value(), word);
        }
        QVERIFY(!dict.hasDefinition("wrapped"));
        QCOMPARE(dict.lookUp("zeros").value_or(QString()), QString::fromUtf8(second));
    }

    // The entry's fixed-width lines are joined where a sentence goes on; senses keep their own.
    void entriesAreReflowed_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("shown");
        // The continuation's indentation collapses into the single space that joins it to the line
        // before.
        QTest::newRow("continuation joined")
            << "lighthouse\n    n 1: a tower with a light that gives warning of shoals to\n"
               "         passing ships [syn: {beacon}]\n"
            << "lighthouse\n    n 1: a tower with a light that gives warning of shoals to "
               "passing ships [syn: {beacon}]";
        // A line carrying a sense number, with or without a part of speech, keeps its own line;
        // the text under it joins it.
        QTest::newRow("senses stay apart")
            << "light\n    n 1: one\n         more\n    2: two\n       still two\n    v 1: three"
            << "light\n    n 1: one more\n    2: two still two\n    v 1: three";
        QTest::newRow("blank line kept, no join across it") << "a\n    n 1: x\n\nb\n    n 1: y"
                                                            << "a\n    n 1: x\n\nb\n    n 1: y";
        QTest::newRow("one line") << "word"
                                  << "word";
    }
    void entriesAreReflowed() {
        QFETCH(QString, entry);
        QFETCH(QString, shown);
        QCOMPARE(platform::reflowedEntry(entry), shown);
    }

    void missingFilesAnswerNothing() {
        // With no files at the base path the dictionary is unavailable and look-ups are empty
        // rather than failing.
        Dictionary dict("/nonexistent/wn");
        QVERIFY(!dict.isAvailable());
        QVERIFY(!dict.lookUp("apple").has_value());
    }

    void screenShowsTheEntryOrSaysItIsMissing_data() {
        QTest::addColumn<QString>("term");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("shown");
        QTest::newRow("found") << "Apple" << true << "fruit";
        QTest::newRow("missing") << "pear" << false << "未找到“pear”的释义。";
    }
    // Presents the entry screen over a navigation stack, checks the found flag and that the text
    // holds the definition or the not-found message naming the term, then dismisses it with Done.
    void screenShowsTheEntryOrSaysItIsMissing() {
        QFETCH(QString, term);
        QFETCH(bool, found);
        QFETCH(QString, shown);
        zvrtest::TestEnvironment env;
        // Instant animation lets presentation and dismissal finish before the next check.
        platform::ui::Animation::setInstant(true);
        QTemporaryDir dir;
        const QByteArray text = "apple\n  n 1: fruit with red or yellow or green skin\n";
        QFile idx(dir.path() + "/fx.index");
        QVERIFY(idx.open(QIODevice::WriteOnly));
        // The single entry starts at "A", which is offset 0.
        idx.write("apple\tA\t" + dictdNumber(text.size()) + "\n");
        idx.close();
        QFile dat(dir.path() + "/fx.dict");
        QVERIFY(dat.open(QIODevice::WriteOnly));
        dat.write(text);
        dat.close();
        Dictionary dict(dir.path() + "/fx");

        platform::ui::Window window;
        auto *root = new platform::ui::ViewController;
        window.setRootViewController(new platform::ui::NavigationController(root));
        window.show();
        QPointer<platform::ui::ReferenceLibraryViewController> screen =
            new platform::ui::ReferenceLibraryViewController(term, &dict);
        root->presentViewController(screen, true);
        QCOMPARE(root->presentedViewController(), screen.data());
        QCOMPARE(screen->foundDefinition(), found);
        QVERIFY2(screen->definitionText().contains(shown), qPrintable(screen->definitionText()));
        QTest::mouseClick(screen->doneButton(), Qt::LeftButton);
        QCOMPARE(root->presentedViewController(), nullptr);
    }

    void installedWordNet() {
        Dictionary &dict = Dictionary::system();
        // The system dictionary may be absent, in which case the test is skipped rather than
        // failed.
        if (!dict.isAvailable())
            QSKIP("WordNet (dict-wn) is not installed");
        const auto apple = dict.lookUp("Apple");
        QVERIFY(apple.has_value());
        QVERIFY(apple->contains("fruit"));
        QVERIFY(!dict.lookUp("qzxqzxnotaword").has_value());
    }
};

// QTEST_MAIN creates the full application that the window test needs.
QTEST_MAIN(TestDictionary)
#include "tst_dictionary.moc"
