#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace zvrtest {

// One chapter page of an edition: the file name "c.<id>.html", the title of its navigation
// entry, the body's id and the body's inner HTML.
struct EpubChapter {
    QString fileName;
    QString title;
    QString bodyId;
    QString body;
    QString head; // extra mark-up for <head> (a script, say)
};

// One EPUB 2 edition: mimetype, META-INF/container.xml, a package file (OEBPS/content.opf unless
// moved), a navigation file and the chapter pages. Every part can be replaced to make hostile
// or odd editions.
class EpubEdition {
public:
    explicit EpubEdition(int language = 1) : language(language) {}

    int language; // 1 Chinese, 2 English
    QList<EpubChapter> chapters;
    QString packagePath = QStringLiteral("OEBPS/content.opf");
    bool base64Pages = false; // the sample book's page files are Base64 text
    // Files added to the archive and the manifest (path inside the archive, bytes); those under
    // the package's folder get a manifest item.
    QList<QPair<QString, QByteArray>> files;
    // Entries written as given, with no manifest item (hostile names and the like).
    QList<QPair<QString, QByteArray>> rawEntries;
    // Further spine entries whose manifest href is given as is ("../x.html", "c.1.html#p3").
    QStringList extraSpineHrefs;
    // Replacements for the generated XML files (empty: generated).
    QString containerXml;
    QString packageXml;
    QString ncxXml;
    bool withContainer = true;

    QByteArray chapterHtml(const EpubChapter &chapter) const;
    QString defaultContainerXml() const;
    QString defaultPackageXml() const;
    QString defaultNcxXml() const;

    QByteArray toEpub() const;
    bool writeTo(const QString &path) const;
};

// A bilingual book: a zip holding "<x>zh.epub" and "<x>en.epub" whose chapters share names
// "c.<id>.html", body ids and numeric paragraph ids.
class EpubBuilder {
public:
    EpubEdition zh{1};
    EpubEdition en{2};

    // Adds a chapter "c.<id>.html" to both editions.
    EpubBuilder &addChapter(int id, const QString &zhBody, const QString &enBody,
                            const QString &zhTitle = QString(), const QString &enTitle = QString());

    // The book archive for local id `x`: entries "<x>zh.epub" and "<x>en.epub".
    QByteArray toBookZip(const QString &x) const;
    bool writeBook(const QString &path, const QString &x) const;
    // Writes both editions as "<dir>/<x>zh.epub" and "<dir>/<x>en.epub" (an unpacked book).
    bool writeEditions(const QString &dir, const QString &x) const;

    // Text of a given length in UTF-16 units, different for each seed.
    static QString chineseText(int length, int seed);
    static QString englishText(int length, int seed);
    // `count` paragraphs <p id="first">...</p> ... with texts of `length` units.
    static QString paragraphs(int firstId, int count, bool chinese, int length, int seed = 0);

    // The shapes the reader's edge cases need, chapter by chapter (ids 101 ...):
    //  101 one page: two short paragraphs
    //  102 a paragraph over three pages between two short ones (ids 1, 2, 3)
    //  103 an empty body
    //  104 a div holding p children between two paragraphs (ids 1, 2, 3)
    //  105 a non-numeric id ("intro") before a numeric one (2)
    //  106 an image inside a paragraph (ids 1, 2, 3), the PNG at OEBPS/images/pic.png
    static EpubBuilder fixtureBook();
    // `chapters` plain chapters (ids 1001 ...) of `paragraphs` paragraphs each.
    static EpubBuilder plainBook(int chapters, int paragraphs, int length = 120);
    // One chapter (id 201) whose page file is bigger than 2 MB.
    static EpubBuilder bigChapterBook();
    // A small PNG picture.
    static QByteArray pngPicture(int width, int height);
    // An image as the bytes of a PNG file.
    static QByteArray pngBytes(const QImage &image);
};

} // namespace zvrtest
