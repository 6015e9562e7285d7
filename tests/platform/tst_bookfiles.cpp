/*
 * Exercises the book file layout, archive unpacking and configuration readers, each test running
 * in its own TestEnvironment that init builds and cleanup drops. Every book id owns
 * caches/books/<id>. Partial downloads sit in caches/temp as <id>.zip.temp. unzipBook turns
 * <id>.zip into language folders under books/<id>/<id>. Configuration comes from a bundled Info
 * list, overridden key by key by an Info.plist in the root folder; the tests expect that file to
 * be read again on each call. snapshot captures the whole tree so a failed unpacking can be shown
 * to leave it untouched.
 */
#include "Platform/Folders.h"
#include "Platform/UserDefaults.h"
#include "Utils/ZVRAppConfig.h"
#include "Utils/ZVRFileManager.h"
#include "Utils/ZVRFileUtils.h"
#include "Utils/ZVRPlistUtil.h"
#include "Utils/ZVRZipArchive.h"
#include "support/TestEnvironment.h"
#include "support/ZipBuilder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

using zvrtest::ZipBuilder;

namespace {

// Lists every entry under root, hidden and system ones included, as sorted paths relative to root.
// Two snapshots compare equal when the tree holds the same names, but file contents are not
// compared.
QStringList snapshot(const QString &root) {
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Creates missing parent folders first, so tests can drop files into book folders that do not
// exist yet. Returns true only when the file opened and every byte was written; an existing file
// is truncated.
bool writeFile(const QString &path, const QByteArray &data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Builds a small EPUB-shaped archive in memory: a mimetype entry stored without compression, a
// container file and one chapter whose text carries lang. Each unpacked edition therefore has
// OEBPS/ch1.html for unzipBook to check.
QByteArray edition(const QString &lang) {
    return ZipBuilder()
        .addFile("mimetype", "application/epub+zip", ZipBuilder::Method::Stored)
        .addFile("META-INF/container.xml", "<container/>")
        .addFile("OEBPS/ch1.html", ("<p id=\"1\">" + lang + "</p>").toUtf8())
        .toBytes();
}

// Overrides three keys and adds a Flags array. The consumer key is overridden but its secret is
// left out, so a key missing here must still come from the bundled list. Port is an integer and
// Flags mixes booleans and a real, so parsing must keep their types.
const QString kUserInfo = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
    <key>ServerHost</key>
    <string>https://books.example.org/api</string>
    <key>SinaOAuthConsumerKey</key>
    <string>1234567</string>
    <key>Port</key>
    <integer>8443</integer>
    <key>Flags</key>
    <array><true/><false/><real>1.5</real></array>
</dict>
</plist>
)");

} // namespace

class TestBookFiles : public QObject {
    Q_OBJECT
private slots:
    // Each test gets a fresh environment, and m_env->root() is the tree that snapshot compares.
    void init() { m_env = std::make_unique<zvrtest::TestEnvironment>(); }
    void cleanup() { m_env.reset(); }

    // Path getters only compute paths, except getBookSavePath, which also creates the folder.
    // removeBookFiles deletes the whole caches/books/<id> tree and returns true when nothing is
    // there. The cover path of book 7 is written while book 8 is removed; it surviving shows
    // removal stays inside books/8.
    void bookFoldersArePlacedAndRemoved() {
        const QString caches = platform::Folders::caches();
        QCOMPARE(ZVRFileManager::getCachesDir(), caches);
        const QString cover = ZVRFileManager::getBookCoverFilePath(7, "7Image");
        QCOMPARE(cover, caches + "/books/7/7Image");
        QVERIFY(!QFileInfo::exists(caches + "/books/7")); // asking for a path creates nothing

        const QString dir = ZVRFileManager::getBookSavePath(7);
        QCOMPARE(dir, caches + "/books/7");
        QVERIFY(QFileInfo(dir).isDir());
        QVERIFY(ZVRFileManager::removeBookFiles(7)); // found and removed though nothing came
        QVERIFY(!QFileInfo::exists(dir));
        QVERIFY(ZVRFileManager::removeBookFiles(7)); // absent counts as removed

        QVERIFY(writeFile(ZVRFileManager::getBookSavePath(8) + "/8.zip", "zip"));
        QVERIFY(writeFile(cover, "jpeg"));
        QVERIFY(writeFile(ZVRFileManager::getBookSavePath(8) + "/8/x/y.html", "page"));
        QVERIFY(ZVRFileManager::removeBookFiles(8));
        QVERIFY(!QFileInfo::exists(caches + "/books/8"));
        QVERIFY(QFileInfo::exists(cover)); // other books stay
    }

    // getTempBookFileSize reports megabytes as a float and 0 for a missing file. Unlike
    // removeBookFiles, removing a part file that is not there returns false.
    void partialDownloads() {
        const QString temp = ZVRFileManager::getBookTempSavePath();
        QCOMPARE(temp, platform::Folders::caches() + "/temp");
        QCOMPARE(ZVRFileManager::getTempBookFileSize(3), 0.0f);
        QVERIFY(!ZVRFileManager::removeBookTempPartFile(3));
        // 3 * 1024 * 1024 / 2 = 1572864 bytes, which is 1.5 units of 1048576 bytes.
        QVERIFY(writeFile(temp + "/3.zip.temp", QByteArray(3 * 1024 * 1024 / 2, 'x')));
        QCOMPARE(ZVRFileManager::getTempBookFileSize(3), 1.5f);
        QVERIFY(ZVRFileManager::removeBookTempPartFile(3));
        QVERIFY(!QFileInfo::exists(temp + "/3.zip.temp"));
        // Ids beyond 32 bits keep their full decimal form.
        QVERIFY(writeFile(temp + "/5000000000.zip.temp", QByteArray(1024 * 1024, 'x')));
        // 5000000000 does not fit in 32 bits. Cut to 32 bits it would name the file
        // 705032704.zip.temp and report 0, so this check catches truncation.
        QCOMPARE(ZVRFileManager::getTempBookFileSize(5000000000LL), 1.0f);
    }

    // Each row gives the archive written as 42.zip, whether unzipBook must succeed, and the
    // edition folders expected in sorted name order. Judging by the rows, only names ending in
    // zh.epub or en.epub count as editions: book.epub, readme.txt and cover.jpg are skipped, and
    // an archive with no edition fails.
    void unzipBook_data() {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("editions");
        QTest::newRow("both editions")
            << ZipBuilder()
                   .addFile("book-zh.epub", edition("中文"), ZipBuilder::Method::Stored)
                   .addFile("book-en.epub", edition("English"))
                   .addFile("cover.jpg", "not an edition")
                   .toBytes()
            << true << QStringList{"UnzippedChineseEpub", "UnzippedEnglishEpub"};
        QTest::newRow("only the English edition")
            << ZipBuilder().addFile("12en.epub", edition("English")).toBytes() << true
            << QStringList{"UnzippedEnglishEpub"};
        QTest::newRow("no edition")
            << ZipBuilder().addFile("readme.txt", "x").addFile("book.epub", edition("?")).toBytes()
            << false << QStringList{};
        QTest::newRow("empty archive") << ZipBuilder().toBytes() << false << QStringList{};
        QTest::newRow("not an archive") << QByteArray("<error>1</error>") << false << QStringList{};
        // One unreadable edition fails the whole book even though the English one is valid, and
        // nothing of the English one may be left behind.
        QTest::newRow("edition that is not an archive")
            << ZipBuilder()
                   .addFile("a-en.epub", edition("English"))
                   .addFile("a-zh.epub", "garbage")
                   .toBytes()
            << false << QStringList{};
        // An entry whose path climbs out of the target with .. must be refused, whether it is in
        // the outer archive or inside an edition. The next two rows refuse the same in an edition,
        // and a symbolic link entry in an edition as well.
        QTest::newRow("zip slip in the book") << ZipBuilder()
                                                     .addFile("a-zh.epub", edition("中文"))
                                                     .addFile("../../evil.txt", "x")
                                                     .toBytes()
                                              << false << QStringList{};
        QTest::newRow("zip slip in an edition")
            << ZipBuilder()
                   .addFile("a-zh.epub", ZipBuilder().addFile("../../../evil.txt", "x").toBytes())
                   .toBytes()
            << false << QStringList{};
        QTest::newRow("link in an edition")
            << ZipBuilder()
                   .addFile("a-en.epub", ZipBuilder().addSymlink("OEBPS", "/etc").toBytes())
                   .toBytes()
            << false << QStringList{};
        // 3 << 20 is 3145728 zero bytes, less than the 16 << 20 = 16777216 given to
        // setDefaultLimits. The failure must therefore come from how tightly it compresses, as the
        // row name says. The next row's 40 << 20 also exceeds that second limit.
        QTest::newRow("edition chapter packed past the ratio")
            << ZipBuilder()
                   .addFile("a-zh.epub", edition("中文"))
                   .addFile("a-en.epub", ZipBuilder().addZeros("ch.html", 3 << 20).toBytes())
                   .toBytes()
            << false << QStringList{};
        QTest::newRow("bomb in an edition")
            << ZipBuilder()
                   .addFile("a-zh.epub", edition("中文"))
                   .addFile("a-en.epub", ZipBuilder().addZeros("ch.html", 40 << 20).toBytes())
                   .toBytes()
            << false << QStringList{};
    }
    // Places the row's archive and a cover in book 42's folder, then runs unzipBook twice. On
    // success, books/42/42 must hold exactly the expected edition folders, each with its chapter.
    // On failure that folder must not exist and the whole tree must equal the earlier snapshot, so
    // no partial folders or temporary files remain. The archive and cover must survive either way.
    void unzipBook() {
        QFETCH(QByteArray, archive);
        QFETCH(bool, ok);
        QFETCH(QStringList, editions);
        // Set in every row so each row is judged against the same limits.
        ZVRZipArchive::setDefaultLimits({1000, 16 << 20});
        const QString bookDir = ZVRFileManager::getBookSavePath(42);
        QVERIFY(writeFile(bookDir + "/42.zip", archive));
        QVERIFY(writeFile(bookDir + "/42Image", "jpeg"));
        const QStringList before = snapshot(m_env->root());

        // Twice: the second run must find and give the same folders.
        for (int round = 0; round < 2; ++round) {
            // A file planted inside an expected edition folder must be gone after the second run,
            // so unpacking replaces the folder instead of merging into it. This is done only on
            // success rows because editions is empty otherwise and first() has nothing to return.
            if (round == 1 && ok) // a stale file must not survive the second unpacking
                QVERIFY(writeFile(bookDir + "/42/" + editions.first() + "/stale.html", "old"));
            QCOMPARE(ZVRFileManager::unzipBook(42), ok);
            const QString target = bookDir + "/42";
            if (!ok) {
                QVERIFY(!QFileInfo::exists(target));
                QCOMPARE(snapshot(m_env->root()), before);
                continue;
            }
            const QStringList folders = QDir(target).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            QCOMPARE(folders, editions);
            for (const QString &e : editions) {
                QVERIFY(QFileInfo(target + "/" + e + "/OEBPS/ch1.html").isFile());
                QVERIFY(!QFileInfo::exists(target + "/" + e + "/stale.html"));
            }
        }
        QVERIFY(QFileInfo(bookDir + "/42.zip").isFile());
        QVERIFY(QFileInfo(bookDir + "/42Image").isFile());
    }

    // With no <id>.zip present the call fails and creates no target folder.
    void unzipBookWithoutArchive() {
        QVERIFY(!ZVRFileManager::unzipBook(9));
        QVERIFY(!QFileInfo::exists(ZVRFileManager::getBookSavePath(9) + "/9"));
    }

    // With no user file, values come from the bundled list. The web service host is empty, while
    // the app URL and version strings are present. Secrets are present with empty values, so they
    // read as empty text, not the text for a missing key. getCurrentAppVersion follows
    // CFBundleVersion rather than the short version string.
    void configurationDefaults() {
        QCOMPARE(ZVRPlistUtil::getWebServiceHost(), QString(""));
        QCOMPARE(ZVRFileUtils::getAppUrl(), ZVRPlistUtil::getInfoPlistData()["App URL"].toString());
        QVERIFY(!ZVRFileUtils::getAppUrl().isEmpty());
        // Secrets ship empty: present, so empty text rather than the missing-value text.
        QCOMPARE(ZVRFileUtils::getSinaOAuthConsumerSecret(), QString(""));
        QCOMPARE(ZVRFileUtils::getTecentOAuthConsumerSecret(), QString(""));
        QCOMPARE(ZVRFileUtils::getTecentOAuthConsumerKey(), QString(""));
        const QVariantMap info = ZVRPlistUtil::getInfoPlistData();
        QVERIFY(info.contains("CFBundleShortVersionString"));
        QCOMPARE(ZVRAppConfig::getCurrentAppVersion(), info["CFBundleVersion"].toString());
        QVERIFY(!ZVRAppConfig::getCurrentAppVersion().isEmpty());
    }

    // configValueText gives the text (null) for a missing key, and an unknown list name gives an
    // empty map. parse rejects a document that is not a plist, and a dict whose key has no value.
    void missingKeysAndLists() {
        QCOMPARE(ZVRFileUtils::configValueText("NoSuchKey"), QString("(null)"));
        QVERIFY(ZVRPlistUtil::getPlistDataByName("NoSuchList").isEmpty());
        QVERIFY(!ZVRPlistUtil::getInfoPlistData().contains("NoSuchKey"));
        QVERIFY(!ZVRPlistUtil::parse("<html/>").isValid());
        QVERIFY(!ZVRPlistUtil::parse("<plist><dict><key>a</key></dict></plist>").isValid());
    }

    // Every key in the user file replaces the bundled value of the same name, and keys the bundled
    // list lacks, such as Port, are added. Keys absent from the user file still come from the
    // bundled list.
    void userFileOverridesAnyKeyAndIsReadAfresh() {
        const QString user = platform::Folders::root() + "/Info.plist";
        QCOMPARE(ZVRPlistUtil::userPlistPath("Info"), user);
        QVERIFY(writeFile(user, kUserInfo.toUtf8()));
        QCOMPARE(ZVRPlistUtil::getWebServiceHost(), QString("https://books.example.org/api"));
        QCOMPARE(ZVRFileUtils::getSinaOAuthConsumerKey(), QString("1234567"));
        QCOMPARE(ZVRFileUtils::getSinaOAuthConsumerSecret(), QString("")); // not overridden
        QCOMPARE(ZVRFileUtils::configValueText("Port"), QString("8443"));
        const QVariantMap info = ZVRPlistUtil::getInfoPlistData();
        QCOMPARE(info["Port"].toLongLong(), 8443);
        QCOMPARE(info["Flags"].toList(), QVariantList({true, false, 1.5}));

        // No caching: a changed file counts at the next call, a broken one is ignored.
        QVERIFY(writeFile(user, QString(kUserInfo).replace("books.example.org", "b2").toUtf8()));
        QCOMPARE(ZVRPlistUtil::getWebServiceHost(), QString("https://b2/api"));
        // A truncated file fails to parse and is ignored as a whole, so the host falls back to the
        // bundled empty value, not to the earlier user value.
        QVERIFY(writeFile(user, "<plist><dict><key>ServerHost</key>"));
        QCOMPARE(ZVRPlistUtil::getWebServiceHost(), QString(""));
        // Deleting the file brings back the bundled value at the next call.
        QFile::remove(user);
        QCOMPARE(ZVRFileUtils::getSinaOAuthConsumerKey(), QString(""));
    }

    // No version is recorded until resetAppVersion runs. It stores the current version under the
    // APPVERSION user default, and getLastAppVersion then returns it.
    void appVersionIsRecordedOnlyWhenAsked() {
        QVERIFY(ZVRAppConfig::getLastAppVersion().isNull());
        ZVRAppConfig::resetAppVersion();
        QCOMPARE(ZVRAppConfig::getLastAppVersion(), ZVRAppConfig::getCurrentAppVersion());
        QCOMPARE(platform::UserDefaults::standard().stringForKey("APPVERSION"),
                 ZVRAppConfig::getCurrentAppVersion());
    }

private:
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
};

// QTEST_MAIN supplies main, which runs each private slot with init before it and cleanup after it.
QTEST_MAIN(TestBookFiles)
#include "tst_bookfiles.moc"
