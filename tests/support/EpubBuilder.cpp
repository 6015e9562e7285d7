/*
 * Builds EPUB test books in memory and writes them to disk. An EpubEdition zips a mimetype entry,
 * a container, an OPF package, an NCX and one HTML page per chapter, generating each XML file
 * unless an override string is set. An EpubBuilder holds a Chinese and an English edition whose
 * chapters share file names and body ids, and bundles both into one outer zip named by a prefix.
 * Seeded text generators give the same paragraphs for the same arguments, and the fixture
 * factories use them to build books of short pages, long paragraphs, empty bodies, nested divs,
 * non-numeric ids, an image and a very large chapter.
 */
#include "support/EpubBuilder.h"

#include "support/ZipBuilder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

namespace zvrtest {

namespace {

// Escapes HTML special characters so that titles, ids and file names can sit in XML text and
// attribute values.
QString escaped(const QString &s) {
    return s.toHtmlEscaped();
}

// Picks the manifest media type from the suffix, ignoring case, so "pic.PNG" gives image/png; any
// other suffix, or none, falls back to XHTML.
QString mediaTypeOf(const QString &path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (suffix == QLatin1String("css"))
        return QStringLiteral("text/css");
    return QStringLiteral("application/xhtml+xml");
}

// Keeps the directory part with its trailing slash, so "OEBPS/content.opf" gives "OEBPS/"; a path
// without a slash gives an empty string, and files are then taken relative to the archive root.
QString folderOf(const QString &path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

} // namespace

// Language 1 selects zh-CN, and any other value selects en. The title and body id are escaped, but
// c.head and c.body go in as raw markup, so they must already be XHTML fragments. With base64Pages
// set, the whole UTF-8 page is base64-encoded.
QByteArray EpubEdition::chapterHtml(const EpubChapter &c) const {
    const QString lang = language == 1 ? QStringLiteral("zh-CN") : QStringLiteral("en");
    QString html = QStringLiteral("<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
                                  "lang=\"%1\"><head><meta charset=\"utf-8\"/><title>%2</title>"
                                  "<link rel=\"stylesheet\" type=\"text/css\" "
                                  "href=\"stylesheet.css\"/>%3</head>\n<body id=\"%4\">%5</body>"
                                  "</html>\n")
                       .arg(lang, escaped(c.title), c.head, escaped(c.bodyId), c.body);
    QByteArray bytes = html.toUtf8();
    if (base64Pages)
        bytes = bytes.toBase64();
    return bytes;
}

// The package path is escaped because it lands in an attribute value.
QString EpubEdition::defaultContainerXml() const {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:"
               "container\"><rootfiles><rootfile full-path=\"%1\" media-type=\"application/"
               "oebps-package+xml\"/></rootfiles></container>\n")
        .arg(escaped(packagePath));
}

// Manifest ids follow a fixed order: ncx, then ch0… for chapters, file0… for plain files and
// extra0… for extra spine hrefs. Only chapters and extra hrefs enter the spine, in that order.
QString EpubEdition::defaultPackageXml() const {
    const QString base = folderOf(packagePath);
    QString items = QStringLiteral("<item id=\"ncx\" href=\"toc.ncx\" "
                                   "media-type=\"application/x-dtbncx+xml\"/>");
    QString spine;
    for (int i = 0; i < chapters.size(); ++i) {
        items += QStringLiteral("<item id=\"ch%1\" href=\"%2\" media-type=\"application/"
                                "xhtml+xml\"/>")
                     .arg(i)
                     .arg(escaped(chapters.at(i).fileName));
        spine += QStringLiteral("<itemref idref=\"ch%1\"/>").arg(i);
    }
    // n counts only the files kept, so the file ids stay consecutive when files outside the
    // package folder are skipped.
    int n = 0;
    for (const auto &f : files) {
        // Files outside the package folder stay out of the manifest, although toEpub still zips
        // them. Hrefs are made relative by cutting the folder prefix, so "OEBPS/images/pic.png"
        // becomes "images/pic.png". An empty folder matches every file.
        if (!f.first.startsWith(base))
            continue;
        items += QStringLiteral("<item id=\"file%1\" href=\"%2\" media-type=\"%3\"/>")
                     .arg(n++)
                     .arg(escaped(f.first.mid(base.size())), mediaTypeOf(f.first));
    }
    for (int i = 0; i < extraSpineHrefs.size(); ++i) {
        items += QStringLiteral("<item id=\"extra%1\" href=\"%2\" media-type=\"application/"
                                "xhtml+xml\"/>")
                     .arg(i)
                     .arg(escaped(extraSpineHrefs.at(i)));
        spine += QStringLiteral("<itemref idref=\"extra%1\"/>").arg(i);
    }
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" "
                          "unique-identifier=\"bookid\"><metadata xmlns:dc=\"http://purl.org/dc/"
                          "elements/1.1/\"><dc:title>Fixture</dc:title><dc:language>%1"
                          "</dc:language><dc:identifier id=\"bookid\">fixture</dc:identifier>"
                          "</metadata><manifest>%2</manifest><spine toc=\"ncx\">%3</spine>"
                          "</package>\n")
        .arg(language == 1 ? QStringLiteral("zh") : QStringLiteral("en"), items, spine);
}

// A chapter with an empty title gets no navPoint, but id and playOrder still follow the chapter
// index, so a book with titles only at indices 0 and 2 gets playOrder 1 and 3.
QString EpubEdition::defaultNcxXml() const {
    QString points;
    for (int i = 0; i < chapters.size(); ++i) {
        const EpubChapter &c = chapters.at(i);
        if (c.title.isEmpty())
            continue;
        points += QStringLiteral("<navPoint id=\"np%1\" playOrder=\"%2\"><navLabel><text>%3"
                                 "</text></navLabel><content src=\"%4\"/></navPoint>")
                      .arg(i)
                      .arg(i + 1)
                      .arg(escaped(c.title), escaped(c.fileName));
    }
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">"
                          "<head><meta name=\"dtb:uid\" content=\"fixture\"/></head><docTitle>"
                          "<text>Fixture</text></docTitle><navMap>%1</navMap></ncx>\n")
        .arg(points);
}

// The mimetype entry goes in first and uncompressed. Setting withContainer to false leaves out
// container.xml. toc.ncx and the chapter pages go into the package's folder, while plain files and
// then raw entries keep their own paths.
QByteArray EpubEdition::toEpub() const {
    ZipBuilder zip;
    zip.addFile(QStringLiteral("mimetype"), QByteArrayLiteral("application/epub+zip"),
                ZipBuilder::Method::Stored);
    if (withContainer)
        zip.addFile(QStringLiteral("META-INF/container.xml"),
                    (containerXml.isEmpty() ? defaultContainerXml() : containerXml).toUtf8());
    const QString base = folderOf(packagePath);
    zip.addFile(packagePath, (packageXml.isEmpty() ? defaultPackageXml() : packageXml).toUtf8());
    zip.addFile(base + QStringLiteral("toc.ncx"),
                (ncxXml.isEmpty() ? defaultNcxXml() : ncxXml).toUtf8());
    for (const EpubChapter &c : chapters)
        zip.addFile(base + c.fileName, chapterHtml(c));
    for (const auto &f : files)
        zip.addFile(f.first, f.second);
    for (const auto &e : rawEntries)
        zip.addFile(e.first, e.second);
    return zip.toBytes();
}

// Returns false if the zip is empty, the file won't open or fewer bytes are written. Truncating
// the file means a shorter rewrite leaves nothing of an older archive behind.
bool EpubEdition::writeTo(const QString &path) const {
    const QByteArray bytes = toEpub();
    QFile f(path);
    return !bytes.isEmpty() && f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(bytes) == bytes.size();
}

// Both editions get the file name c.<id>.html and the body id chapter-<id>, so each page pairs
// with its counterpart. A null title picks the default, so id 3 gives 第3章 and Chapter 3; an empty
// title that is not null is kept, and the NCX then skips that chapter.
EpubBuilder &EpubBuilder::addChapter(int id, const QString &zhBody, const QString &enBody,
                                     const QString &zhTitle, const QString &enTitle) {
    const QString name = QStringLiteral("c.%1.html").arg(id);
    const QString bodyId = QStringLiteral("chapter-%1").arg(id);
    zh.chapters.append(EpubChapter{name,
                                   zhTitle.isNull() ? QStringLiteral("第%1章").arg(id) : zhTitle,
                                   bodyId, zhBody, QString()});
    en.chapters.append(
        EpubChapter{name, enTitle.isNull() ? QStringLiteral("Chapter %1").arg(id) : enTitle, bodyId,
                    enBody, QString()});
    return *this;
}

// Nests the two complete EPUBs as entries named by the prefix; for example, a prefix of "b_" gives
// b_zh.epub and b_en.epub.
QByteArray EpubBuilder::toBookZip(const QString &x) const {
    ZipBuilder zip;
    zip.addFile(x + QStringLiteral("zh.epub"), zh.toEpub());
    zip.addFile(x + QStringLiteral("en.epub"), en.toEpub());
    return zip.toBytes();
}

bool EpubBuilder::writeBook(const QString &path, const QString &x) const {
    const QByteArray bytes = toBookZip(x);
    QFile f(path);
    return !bytes.isEmpty() && f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(bytes) == bytes.size();
}

// The directory is created first, and the English edition is written only if the Chinese one
// succeeded.
bool EpubBuilder::writeEditions(const QString &dir, const QString &x) const {
    QDir().mkpath(dir);
    return zh.writeTo(dir + u'/' + x + QStringLiteral("zh.epub")) &&
           en.writeTo(dir + u'/' + x + QStringLiteral("en.epub"));
}

// Cycles through the fixed text one character at a time from index seed*7, wrapping by modulo. The
// same length and seed always give the same string of exactly length characters.
QString EpubBuilder::chineseText(int length, int seed) {
    static const QString words =
        QStringLiteral("山中的小路在清晨的雾里慢慢显出来，溪水从石头之间流过，远处有人唱着歌。"
                       "她把书放在窗台上，看着院子里的树影一点一点移动，心里想着明天要走的路。"
                       "城里的灯一盏一盏亮起来，街上的人说着各自的事情，风从河面上吹过来。");
    QString out;
    out.reserve(length);
    int i = seed * 7;
    while (out.size() < length)
        out += words.at(i++ % words.size());
    return out;
}

// Joins whole words with single spaces, starting at word seed*5, until the length is reached, then
// truncates. For length 10 and seed 0 it builds "the small road" and cuts it to "the small ".
QString EpubBuilder::englishText(int length, int seed) {
    static const QStringList words =
        QStringLiteral(
            "the small road in the hills came slowly out of the morning mist while the stream ran "
            "between the stones and someone far away was singing she put the book on the window "
            "sill "
            "and watched the shadows of the trees move across the yard thinking of the road she "
            "would take tomorrow in the town the lights came on one by one")
            .split(u' ');
    QString out;
    out.reserve(length + 16);
    int i = seed * 5;
    while (out.size() < length) {
        if (!out.isEmpty())
            out += u' ';
        out += words.at(i++ % words.size());
    }
    out.truncate(length);
    return out;
}

// Each paragraph gets its own seed and a numeric id counting from firstId; firstId 3 and count 2
// give ids 3 and 4, seeded with seed and seed+1.
QString EpubBuilder::paragraphs(int firstId, int count, bool chinese, int length, int seed) {
    QString out;
    for (int i = 0; i < count; ++i) {
        const QString text =
            chinese ? chineseText(length, seed + i) : englishText(length, seed + i);
        out += QStringLiteral("<p id=\"%1\">%2</p>").arg(firstId + i).arg(text);
    }
    return out;
}

// Fills the image with one colour and paints a centred rectangle half its size, giving PNG bytes
// of a known size to embed.
QByteArray EpubBuilder::pngPicture(int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(QColor(90, 140, 200));
    {
        QPainter p(&img);
        p.fillRect(QRect(width / 4, height / 4, width / 2, height / 2), QColor(240, 200, 80));
    }
    return pngBytes(img);
}

QByteArray EpubBuilder::pngBytes(const QImage &image) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    image.save(&buf, "PNG");
    return bytes;
}

// The Chinese and English bodies of each chapter use the same paragraph ids, so the two editions
// line up paragraph by paragraph, while the English paragraphs are longer in characters.
EpubBuilder EpubBuilder::fixtureBook() {
    EpubBuilder b;
    // 101: one page.
    b.addChapter(101, paragraphs(1, 2, true, 40), paragraphs(1, 2, false, 120));
    // 102: a paragraph over three pages (and more) between two short ones.
    b.addChapter(102,
                 paragraphs(1, 1, true, 60) +
                     QStringLiteral("<p id=\"2\">%1</p>").arg(chineseText(1600, 3)) +
                     paragraphs(3, 1, true, 60, 4),
                 paragraphs(1, 1, false, 160) +
                     QStringLiteral("<p id=\"2\">%1</p>").arg(englishText(4200, 3)) +
                     paragraphs(3, 1, false, 160, 4));
    // 103: an empty body.
    b.addChapter(103, QString(), QString());
    // 104: a div holding p children.
    b.addChapter(
        104,
        paragraphs(1, 1, true, 50) + QStringLiteral("<div id=\"2\">") +
            QStringLiteral("<p>%1</p><p>%2</p>").arg(chineseText(50, 5), chineseText(50, 6)) +
            QStringLiteral("</div>") + paragraphs(3, 1, true, 50, 7),
        paragraphs(1, 1, false, 140) + QStringLiteral("<div id=\"2\">") +
            QStringLiteral("<p>%1</p><p>%2</p>").arg(englishText(140, 5), englishText(140, 6)) +
            QStringLiteral("</div>") + paragraphs(3, 1, false, 140, 7));
    // 105: a non-numeric id.
    b.addChapter(105,
                 QStringLiteral("<p id=\"intro\">%1</p>").arg(chineseText(40, 8)) +
                     paragraphs(2, 1, true, 40, 9),
                 QStringLiteral("<p id=\"intro\">%1</p>").arg(englishText(120, 8)) +
                     paragraphs(2, 1, false, 120, 9));
    // 106: an image.
    const QString img = QStringLiteral("<p id=\"2\"><img src=\"images/pic.png\" alt=\"\"/></p>");
    b.addChapter(106, paragraphs(1, 1, true, 40) + img + paragraphs(3, 1, true, 40, 10),
                 paragraphs(1, 1, false, 120) + img + paragraphs(3, 1, false, 120, 10));
    // Both editions carry the same PNG at OEBPS/images/pic.png, which is where chapter 106's img
    // src resolves when the pages sit in OEBPS/.
    const QByteArray png = pngPicture(160, 120);
    b.zh.files.append({QStringLiteral("OEBPS/images/pic.png"), png});
    b.en.files.append({QStringLiteral("OEBPS/images/pic.png"), png});
    return b;
}

// Chapter ids start at 1001. Chinese paragraphs get a third of the English length, and each
// chapter is seeded with its index, so no two chapters have the same text.
EpubBuilder EpubBuilder::plainBook(int chapters, int count, int length) {
    EpubBuilder b;
    for (int c = 0; c < chapters; ++c)
        b.addChapter(1001 + c, paragraphs(1, count, true, length / 3, c),
                     paragraphs(1, count, false, length, c));
    return b;
}

EpubBuilder EpubBuilder::bigChapterBook() {
    EpubBuilder b;
    // About 2.3 MB of UTF-8 in each edition. The words are drawn at random (a fixed seed), so
    // the chapter packs about as well as real text does: an archive refuses entries that
    // unpack to more than 100 times their packed size.
    quint32 state = 20240611u;
    // A linear congruential step. Dropping the low 8 bits, which repeat with short periods, leaves
    // better-spread values for picking indices.
    const auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    // These are the pools the random draws pick from: 300 Chinese characters and the words of a
    // 400-character English text.
    const QString zh = chineseText(300, 0);
    const QStringList en = englishText(400, 0).split(u' ', Qt::SkipEmptyParts);
    QString chinese, english;
    // 1600 paragraphs of 480 characters at three UTF-8 bytes each come to about 2.3 MB, as do the
    // 1000 English paragraphs of 2300 one-byte characters.
    for (int i = 0; i < 1600; ++i) {
        QString text;
        while (text.size() < 480)
            text += zh.at(int(next() % quint32(zh.size())));
        chinese += QStringLiteral("<p id=\"%1\">%2</p>").arg(i + 1).arg(text);
    }
    for (int i = 0; i < 1000; ++i) {
        QString text;
        while (text.size() < 2300)
            text += en.at(int(next() % quint32(en.size()))) + u' ';
        text.truncate(2300);
        english += QStringLiteral("<p id=\"%1\">%2</p>").arg(i + 1).arg(text);
    }
    b.addChapter(201, chinese, english);
    return b;
}

} // namespace zvrtest
