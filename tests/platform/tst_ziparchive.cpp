/*
 * Tests ZVRZipArchive::extract and its helpers against archives that ZipBuilder builds in memory.
 * The cases cover normal extraction, hostile entry paths and symlinks, corrupt or truncated input,
 * caps on entries and total bytes, and entries that unpack far beyond their packed size. init puts
 * the archive at root/in.zip and prepares sandbox/target with an existing.txt holding "old". Each
 * failing case compares snapshot() before and after, proving extraction left the tree untouched.
 * cleanup restores the default limits before dropping the environment.
 */
#include "Utils/ZVRZipArchive.h"
#include "support/TestEnvironment.h"
#include "support/ZipBuilder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

using zvrtest::ZipBuilder;
using Error = ZVRZipArchive::Error;

// Registering the type lets ZVRZipArchive::Error be used as a QTest data column.
Q_DECLARE_METATYPE(ZVRZipArchive::Error)

namespace {

// Every path under `root` (hidden ones too) with its size, to compare before and after.
QStringList snapshot(const QString &root) {
    // Each entry is written as relative path, a colon, then "link", "dir" or the byte size; for
    // example, target/existing.txt:3.
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        out << QDir(root).relativeFilePath(fi.filePath()) + QLatin1Char(':') +
                   (fi.isSymLink() ? QStringLiteral("link")
                    : fi.isDir()   ? QStringLiteral("dir")
                                   : QString::number(fi.size()));
    }
    // Sorting makes the result independent of the iteration order, so two snapshots compare equal
    // whenever the trees match.
    out.sort();
    return out;
}

// Returns an empty array when the file cannot be opened. A missing output then fails the
// comparison rather than crashing.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestZipArchive : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        // sandbox/target is where archives go; sandbox/ itself must not change otherwise.
        m_sandbox = m_env->root() + "/sandbox";
        m_target = m_sandbox + "/target";
        QVERIFY(QDir().mkpath(m_target));
        QFile keep(m_target + "/existing.txt");
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.write("old");
        keep.close();
        m_archive = m_env->root() + "/in.zip";
    }
    void cleanup() {
        ZVRZipArchive::resetDefaultLimits();
        m_env.reset();
    }

    // Extraction must handle stored and deflated entries, a directory entry, a path starting with
    // "./" and an empty file. It must also overwrite the existing target/existing.txt.
    void extractsStoredDeflatedAndNestedEntries() {
        // The repeated line has multibyte UTF-8 text, so byte counts differ from character counts.
        const QByteArray text = QByteArray("<p>你好 hello</p>\n").repeated(500);
        ZipBuilder b;
        b.addDirectory("OEBPS")
            .addFile("mimetype", "application/epub+zip", ZipBuilder::Method::Stored)
            .addFile("OEBPS/ch1.html", text)
            .addFile("./OEBPS/img/a.bin", QByteArray(3000, '\x7f'), ZipBuilder::Method::Stored)
            .addFile("existing.txt", "new")
            .addFile("empty.txt", QByteArray());
        QVERIFY2(b.writeTo(m_archive), qPrintable(b.errorString()));

        const auto r = ZVRZipArchive::extract(m_archive, m_target);
        QVERIFY2(r.ok(), qPrintable(r.message));
        // Only files are listed, in archive order. "./OEBPS/img/a.bin" comes back normalised.
        QCOMPARE(r.files, QStringList({"mimetype", "OEBPS/ch1.html", "OEBPS/img/a.bin",
                                       "existing.txt", "empty.txt"}));
        // The bytes are 20 for "application/epub+zip", plus the text, plus 3000, plus 3 for "new",
        // plus 0 for the empty file. Directories add nothing.
        QCOMPARE(r.bytes, qint64(20 + text.size() + 3000 + 3));
        QCOMPARE(readAll(m_target + "/OEBPS/ch1.html"), text);
        QCOMPARE(readAll(m_target + "/OEBPS/img/a.bin"), QByteArray(3000, '\x7f'));
        QCOMPARE(readAll(m_target + "/existing.txt"), QByteArray("new"));
        QVERIFY(QFileInfo(m_target + "/empty.txt").isFile());
        // No staging folder stays beside the target.
        QCOMPARE(QDir(m_sandbox).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList({"target"}));
    }

    // Several rows put a valid ok.txt before the bad entry. Nothing being written therefore shows
    // the whole archive is checked before any entry is extracted.
    void hostileArchivesAreRefusedWithNothingWritten_data() {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<ZVRZipArchive::Error>("error");
        QTest::newRow("parent")
            << ZipBuilder().addFile("ok.txt", "x").addFile("../x", "evil").toBytes()
            << Error::UnsafeEntry;
        QTest::newRow("deep parent")
            << ZipBuilder().addFile("a/b/../../../x", "evil").toBytes() << Error::UnsafeEntry;
        QTest::newRow("absolute")
            << ZipBuilder().addFile("ok.txt", "x").addFile("/tmp/zvr-abs-x", "evil").toBytes()
            << Error::UnsafeEntry;
        QTest::newRow("backslash parent")
            << ZipBuilder().addFile("..\\x", "evil").toBytes() << Error::UnsafeEntry;
        QTest::newRow("backslash absolute")
            << ZipBuilder().addFile("\\x", "evil").toBytes() << Error::UnsafeEntry;
        QTest::newRow("drive letter")
            << ZipBuilder().addFile("C:/x", "evil").toBytes() << Error::UnsafeEntry;
        QTest::newRow("parent directory entry")
            << ZipBuilder().addDirectory("../d").toBytes() << Error::UnsafeEntry;
        QTest::newRow("symlink")
            << ZipBuilder().addFile("ok.txt", "x").addSymlink("link", "/etc/passwd").toBytes()
            << Error::UnsafeEntry;
        // A symlink pointing to ".." followed by a file written through it must also be refused.
        QTest::newRow("write through symlink")
            << ZipBuilder().addSymlink("dir", "..").addFile("dir/x", "evil").toBytes()
            << Error::UnsafeEntry;
        // Starting with "PK" is not enough to count as an archive.
        QTest::newRow("not an archive") << QByteArray("PK not really a zip") << Error::NotAnArchive;
        QByteArray good = ZipBuilder().addFile("a.txt", QByteArray(5000, 'a')).toBytes();
        // A valid archive cut in half must be reported as not an archive.
        QTest::newRow("truncated") << good.left(good.size() / 2) << Error::NotAnArchive;
        // The header declares 100 bytes for 1 MiB of content, which counts as a corrupt entry.
        QTest::newRow("header lies about size")
            << ZipBuilder()
                   .addFile("ok.txt", "x")
                   .addWithDeclaredSize("big.bin", QByteArray(1 << 20, 'z'), 100)
                   .toBytes()
            << Error::CorruptEntry;
    }
    void hostileArchivesAreRefusedWithNothingWritten() {
        QFETCH(QByteArray, archive);
        QFETCH(ZVRZipArchive::Error, error);
        QFile f(m_archive);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(archive);
        f.close();
        // The snapshot covers the whole root, not just the sandbox, so writes that escape the
        // target are caught.
        const QStringList before = snapshot(m_env->root());

        const auto r = ZVRZipArchive::extract(m_archive, m_target);
        QCOMPARE(r.error, error);
        QVERIFY(!r.message.isEmpty());
        QVERIFY(r.files.isEmpty());
        QCOMPARE(snapshot(m_env->root()), before);
        // The absolute entry must not have been created at its absolute path either.
        QVERIFY(!QFileInfo::exists("/tmp/zvr-abs-x"));
    }

    // Limits are passed per call. Each row gives the entry cap, the byte cap and the expected
    // error.
    void capsFailCleanly_data() {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<qint64>("maxEntries");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<ZVRZipArchive::Error>("error");
        // 64 MiB of zeros against an 8 MiB cap must fail as TooLarge.
        QTest::newRow("zip bomb") << ZipBuilder().addZeros("bomb.bin", 64ll << 20).toBytes()
                                  << qint64(100) << qint64(8 << 20) << Error::TooLarge;
        // Each under the 1 MiB from which the packing ratio counts, together over the cap.
        QTest::newRow("many small that add up")
            << ZipBuilder()
                   .addZeros("a", 600 << 10)
                   .addZeros("b", 600 << 10)
                   .addZeros("c", 600 << 10)
                   .toBytes()
            << qint64(100) << qint64(1500 << 10) << Error::TooLarge;
        // Thirty one-byte files: 30 entries and 30 bytes in total.
        ZipBuilder many;
        for (int i = 0; i < 30; ++i)
            many.addFile(QString("f%1.txt").arg(i), "x");
        QTest::newRow("too many entries")
            << many.toBytes() << qint64(20) << qint64(1 << 20) << Error::TooManyEntries;
        // Caps equal to the contents (30 entries, 30 bytes) must pass, so both limits are
        // inclusive.
        QTest::newRow("exactly at the caps")
            << many.toBytes() << qint64(30) << qint64(30) << Error::None;
    }
    void capsFailCleanly() {
        QFETCH(QByteArray, archive);
        QFETCH(qint64, maxEntries);
        QFETCH(qint64, maxBytes);
        QFETCH(ZVRZipArchive::Error, error);
        QFile f(m_archive);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(archive);
        f.close();
        const QStringList before = snapshot(m_sandbox);
        ZVRZipArchive::Limits limits;
        limits.maxEntries = maxEntries;
        limits.maxTotalBytes = maxBytes;

        const auto r = ZVRZipArchive::extract(m_archive, m_target, limits);
        QCOMPARE(r.error, error);
        // On success only the file count is checked, since the target is expected to change.
        if (error != Error::None)
            QCOMPARE(snapshot(m_sandbox), before);
        else
            QCOMPARE(r.files.size(), 30);
    }

    // An entry that unpacks to more than 100 times its packed size, once past 1 MiB, is refused
    // before a byte of it reaches the disk, whatever room the total cap leaves.
    void entriesThatPackTooWellAreRefused_data() {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<ZVRZipArchive::Error>("error");
        // Each row keeps ok.txt or the archive small so that only the ratio check can explain a
        // refusal.
        QTest::newRow("300 MiB of zeros in a few hundred kilobytes")
            << ZipBuilder().addFile("ok.txt", "x").addZeros("zeros.bin", 300ll << 20).toBytes()
            << Error::TooCompressed;
        // 1048577 bytes of zeros is one byte past the threshold and is refused. Exactly 1048576 is
        // allowed.
        QTest::newRow("just past 1 MiB of zeros")
            << ZipBuilder().addZeros("zeros.bin", (1 << 20) + 1).toBytes() << Error::TooCompressed;
        QTest::newRow("exactly 1 MiB of zeros")
            << ZipBuilder().addZeros("zeros.bin", 1 << 20).toBytes() << Error::None;
        // Text packs a few times over, far from the limit.
        QByteArray text;
        // Grows the text until it reaches at least 3145728 bytes (3 MiB).
        for (int i = 0; text.size() < (3 << 20); ++i)
            text += QByteArray::number(i * 7919 % 100003) + " <p>chapter text</p>\n";
        QTest::newRow("3 MiB of ordinary text")
            << ZipBuilder().addFile("ch.html", text).toBytes() << Error::None;
        // Headers that understate the unpacked size do not get the bytes written either: the
        // ratio is counted again on the bytes that come out.
        QTest::newRow("header hides the ratio")
            << ZipBuilder()
                   .addWithDeclaredSize("lie.bin", QByteArray(8 << 20, '\0'), 1000)
                   .toBytes()
            << Error::CorruptEntry;
    }
    void entriesThatPackTooWellAreRefused() {
        QFETCH(QByteArray, archive);
        QFETCH(ZVRZipArchive::Error, error);
        QFile f(m_archive);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(archive);
        f.close();
        // Every archive must stay below 3 MiB packed, so the refused rows really do unpack to many
        // times their size.
        QVERIFY(archive.size() < (3 << 20));
        const QStringList before = snapshot(m_sandbox);

        const auto r = ZVRZipArchive::extract(m_archive, m_target);
        QCOMPARE(r.error, error);
        if (error == Error::None) {
            // The accepted rows unpack at least 1 MiB, so they reach the ratio check and pass it.
            QVERIFY(r.bytes >= (1 << 20));
            return;
        }
        // Only TooCompressed must carry this phrase. Other errors may word their message freely.
        QVERIFY(r.message.contains("unpacks to far more") || error != Error::TooCompressed);
        QVERIFY(r.files.isEmpty());
        QCOMPARE(snapshot(m_sandbox), before);
    }

    // A missing archive gives ArchiveMissing, and canOpen() fails until a real archive exists.
    void missingArchiveAndHelpers() {
        const auto r = ZVRZipArchive::extract(m_env->root() + "/nothing.zip", m_target);
        QCOMPARE(r.error, Error::ArchiveMissing);
        QVERIFY(!ZVRZipArchive::canOpen(m_env->root() + "/nothing.zip"));
        QVERIFY(ZipBuilder().addFile("a", "b").writeTo(m_archive));
        QVERIFY(ZVRZipArchive::canOpen(m_archive));
        // safeRelativePath removes "." segments and repeated slashes. Dots inside names stay, and
        // any ".." segment gives a null string.
        QCOMPARE(ZVRZipArchive::safeRelativePath("./a//b/./c"), QString("a/b/c"));
        QVERIFY(ZVRZipArchive::safeRelativePath("a..b/c...d").endsWith("c...d"));
        QVERIFY(ZVRZipArchive::safeRelativePath("a/../b").isNull());
    }

private:
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    QString m_sandbox, m_target, m_archive;
};

QTEST_MAIN(TestZipArchive)
#include "tst_ziparchive.moc"
