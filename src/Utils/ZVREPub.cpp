/*
 * Opens an EPUB edition. The constructor unpacks the archive into a language-specific folder
 * beside the file and writes the reader's style sheet there. It then finds the package document
 * through META-INF/container.xml and reads its manifest, navigation titles and spine into a list
 * of chapters. epubValid is true only when unpacking succeeded, a container was found and the
 * spine gave at least one chapter. Every href taken from the edition passes through resolveHref(),
 * and every XML file is read through XmlFile, which refuses network access and entity
 * declarations.
 */
#include "Utils/ZVREPub.h"

#include "Utils/ZVRAlertUtil.h"
#include "Utils/ZVRCommon.h"

#include "Models/Layout/ZVRChapter.h"
#include "Platform/Folders.h"
#include "Platform/Log.h"
#include "Platform/Screen.h"
#include "Utils/ZVRSharedValues.h"
#include "Utils/ZVRZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

namespace {

// These namespace URIs are bound to the opf and ncx prefixes for XPath, and navigation elements
// are matched against them.
const char *const kOpfNamespace = "http://www.idpf.org/2007/opf";
const char *const kNcxNamespace = "http://www.daisy.org/z3986/2005/ncx/";
// Larger files are never parsed; XmlFile then reports not ok.
constexpr qint64 kMaxXmlBytes = 16ll * 1024 * 1024;

// No file or network is ever fetched on behalf of an XML document.
xmlParserInputPtr refuseExternalEntity(const char *, const char *, xmlParserCtxtPtr) {
    // Returning null makes the entity load fail instead of fetching anything.
    return nullptr;
}

QString toQString(const xmlChar *s) {
    return s ? QString::fromUtf8(reinterpret_cast<const char *>(s)) : QString();
}

QString attribute(xmlNodePtr node, const char *name) {
    xmlChar *v = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
    const QString s = toQString(v);
    xmlFree(v);
    return s;
}

// One parsed XML file of an edition with an XPath context.
class XmlFile {
public:
    explicit XmlFile(const QString &path) {
        // The static initializer installs the loader once per process, before the first parse.
        static const bool once = [] {
            xmlSetExternalEntityLoader(refuseExternalEntity);
            return true;
        }();
        Q_UNUSED(once);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxXmlBytes)
            return;
        const QByteArray data = f.readAll();
        // XML_PARSE_NONET blocks network access, and the other two flags keep libxml2 from
        // printing parse problems.
        m_doc = xmlReadMemory(data.constData(), int(data.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (!m_doc)
            return;
        // Entity declarations have no place in these files; refusing them keeps both external
        // entities and entity expansion out.
        if (m_doc->intSubset && (m_doc->intSubset->entities || m_doc->intSubset->pentities)) {
            ZVRLOG(QStringLiteral("refused XML file with entity declarations: %1").arg(path));
            xmlFreeDoc(m_doc);
            m_doc = nullptr;
            return;
        }
        // The context is created only for an accepted document, and ok() depends on it.
        m_ctx = xmlXPathNewContext(m_doc);
    }
    ~XmlFile() {
        if (m_ctx)
            xmlXPathFreeContext(m_ctx);
        if (m_doc)
            xmlFreeDoc(m_doc);
    }
    XmlFile(const XmlFile &) = delete;
    XmlFile &operator=(const XmlFile &) = delete;

    bool ok() const { return m_ctx != nullptr; }
    void registerNamespace(const char *prefix, const char *uri) {
        if (m_ctx)
            xmlXPathRegisterNs(m_ctx, reinterpret_cast<const xmlChar *>(prefix),
                               reinterpret_cast<const xmlChar *>(uri));
    }
    // The nodes an expression selects, in document order.
    QList<xmlNodePtr> nodes(const char *expression) const {
        QList<xmlNodePtr> out;
        if (!m_ctx)
            return out;
        xmlXPathObjectPtr r =
            xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>(expression), m_ctx);
        // An expression that yields a string or number instead of a node set gives an empty list.
        if (r && r->type == XPATH_NODESET && r->nodesetval) {
            for (int i = 0; i < r->nodesetval->nodeNr; ++i)
                out.append(r->nodesetval->nodeTab[i]);
        }
        if (r)
            xmlXPathFreeObject(r);
        return out;
    }
    // For an attribute node this is the attribute's value, which is how the container's full-path
    // is read.
    static QString stringValue(xmlNodePtr node) {
        xmlChar *c = xmlNodeGetContent(node);
        const QString s = toQString(c);
        xmlFree(c);
        return s;
    }

private:
    xmlDocPtr m_doc = nullptr;
    xmlXPathContextPtr m_ctx = nullptr;
};

// The first navLabel/text child of a navigation content element's parent.
QString navLabelText(xmlNodePtr content) {
    xmlNodePtr parent = content->parent;
    if (!parent)
        return QString();
    for (xmlNodePtr label = parent->children; label; label = label->next) {
        // Elements are matched by namespace URI rather than by prefix, so any prefix bound to the
        // NCX namespace works; unqualified elements are skipped.
        if (label->type != XML_ELEMENT_NODE || !label->ns ||
            xmlStrcmp(label->name, reinterpret_cast<const xmlChar *>("navLabel")) != 0 ||
            xmlStrcmp(label->ns->href, reinterpret_cast<const xmlChar *>(kNcxNamespace)) != 0)
            continue;
        for (xmlNodePtr text = label->children; text; text = text->next) {
            if (text->type == XML_ELEMENT_NODE && text->ns &&
                xmlStrcmp(text->name, reinterpret_cast<const xmlChar *>("text")) == 0 &&
                xmlStrcmp(text->ns->href, reinterpret_cast<const xmlChar *>(kNcxNamespace)) == 0)
                return XmlFile::stringValue(text);
        }
    }
    return QString();
}

// The font size of the current account, substituted for {F} in the style sheet.
int accountFontSize() {
    return ZVRCommon::fontSizeOfCurrentAccount();
}

} // namespace

// Parsing happens at once, and the caller reads the outcome from epubValid.
ZVREPub::ZVREPub(const QString &epubPath, int languageType, int bookIdValue)
    : epubFilePath(epubPath), language(languageType), bookId(bookIdValue) {
    parseEpub();
}

std::shared_ptr<ZVREPub> ZVREPub::initWithEPubPath(const QString &epubPath, int languageType,
                                                   int bookIdValue) {
    return std::make_shared<ZVREPub>(epubPath, languageType, bookIdValue);
}

QString ZVREPub::applicationLibraryDirectory() const {
    // Empty when the path has no slash, so the unpacked folder then starts at the filesystem root.
    const qsizetype slash = epubFilePath.lastIndexOf(u'/');
    return slash < 0 ? QString() : epubFilePath.left(slash);
}

QString ZVREPub::unpackedFolder() const {
    // Language 1 unpacks into the Chinese folder and any other value into the English one, so
    // editions of both languages in one directory do not overwrite each other.
    return applicationLibraryDirectory() + (language == 1 ? QStringLiteral("/UnzippedChineseEpub")
                                                          : QStringLiteral("/UnzippedEnglishEpub"));
}

QString ZVREPub::styleSheetPath() const {
    return unpackedFolder() + QStringLiteral("/OEBPS/stylesheet.css");
}

QString ZVREPub::chapterBaseFolder() const {
    return unpackedFolder() + QStringLiteral("/OEBPS/");
}

void ZVREPub::parseEpub() {
    // A refused archive leaves nothing behind: not even the style sheet's folder.
    if (!unzipAndSaveFileNamed(epubFilePath)) {
        epubValid = false;
        return;
    }
    const QString opf = parseManifestFile();
    if (opf.isNull()) {
        epubValid = false;
        return;
    }
    epubValid = true;
    parseOPF(opf);
    // A package whose spine gave no usable chapter makes the edition invalid even though parsing
    // succeeded.
    if (spineArray.isEmpty()) {
        ZVRLOG(QStringLiteral("ERROR: ePub has no usable chapter"));
        epubValid = false;
    }
}

bool ZVREPub::unzipAndSaveFileNamed(const QString &path) {
    // The archive is checked before anything is deleted, so an unreadable file leaves an earlier
    // unpack in place.
    if (!ZVRZipArchive::canOpen(path))
        return false;
    const QString target = unpackedFolder();
    // An earlier unpack is removed so no file of a previous edition lingers beside the new one.
    if (QFileInfo::exists(target))
        QDir(target).removeRecursively();
    const ZVRZipArchive::Result r = ZVRZipArchive::extract(path, target + u'/');
    if (!r.ok()) {
        ZVRLOG(QStringLiteral("Error while unzipping the epub: %1").arg(r.message));
        ZVRAlertUtil::showUnzipErrorAlert();
        return false;
    }
    return true;
}

QString ZVREPub::styleSheetText(float pageHeight, int fontSize, int indentEm) {
    QFile f(QStringLiteral(":/scripts/ReaderStyleSheet.css"));
    QString css;
    if (f.open(QIODevice::ReadOnly))
        css = QString::fromUtf8(f.readAll());
    // Placeholders are replaced literally: a page height of 700 gives "700.000000". A missing
    // resource gives an empty sheet.
    css.replace(QStringLiteral("{H}"), QString::number(double(pageHeight), 'f', 6));
    css.replace(QStringLiteral("{F}"), QString::number(fontSize));
    css.replace(QStringLiteral("{I}"), QString::number(indentEm));
    return css;
}

QString ZVREPub::parseManifestFile() {
    // The page height is the screen height minus 100: an 800-pixel screen gives 700. Language 1
    // indents paragraphs by 2 em, and any other language by 0.
    const float h = float(platform::Screen::height()) - 100.0f;
    const QString css = styleSheetText(h, accountFontSize(), language == 1 ? 2 : 0);
    const QString cssPath = styleSheetPath();
    // The style sheet is written before the container is checked, so it exists even when the
    // edition then proves invalid.
    platform::Folders::ensure(QFileInfo(cssPath).absolutePath());
    QFile::remove(cssPath);
    QFile out(cssPath);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(css.toUtf8());

    const QString container = unpackedFolder() + QStringLiteral("/META-INF/container.xml");
    if (!QFileInfo::exists(container)) {
        ZVRLOG(QStringLiteral("ERROR: ePub not Valid"));
        return QString();
    }
    XmlFile xml(container);
    QString fullPath;
    // The [1] applies per element; found.first() is the first full-path attribute in document
    // order.
    const QList<xmlNodePtr> found = xml.nodes("//@full-path[1]");
    if (!found.isEmpty())
        fullPath = XmlFile::stringValue(found.first());
    const QString resolved = resolveHref(unpackedFolder() + u'/', fullPath, unpackedFolder());
    // A container without a usable package path still counts as found: the package then simply
    // yields no chapters.
    return resolved.isNull() ? unpackedFolder() + u'/' : resolved;
}

// The fragment is dropped and percent-escapes decoded before any check. With base .../OEBPS/,
// "../Text/c1.xhtml#p3" resolves to .../Text/c1.xhtml, while "../../x" climbs above the root and
// gives the null string, as do absolute paths and URLs.
QString ZVREPub::resolveHref(const QString &packageBase, const QString &href, const QString &root) {
    QString h = href;
    const qsizetype hash = h.indexOf(u'#');
    if (hash >= 0)
        h.truncate(hash);
    h = QUrl::fromPercentEncoding(h.toUtf8());
    if (h.isEmpty() || h.startsWith(u'/') || h.startsWith(u'\\') || h.contains(QChar(0)))
        return QString();
    // Catches scheme prefixes such as "http:" or "file:".
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (scheme.match(h).hasMatch())
        return QString();
    // Backslashes become separators only after the leading-backslash check, so "..\\x" is cleaned
    // like "../x".
    h.replace(u'\\', u'/');
    const QString cleanRoot = QDir::cleanPath(root);
    const QString path = QDir::cleanPath(packageBase + u'/' + h);
    // The added slash keeps a sibling folder such as UnzippedEnglishEpub2 from passing as inside.
    if (!path.startsWith(cleanRoot + u'/'))
        return QString();
    // A file that exists must also stay inside once links are followed.
    const QFileInfo fi(path);
    if (fi.exists()) {
        const QString canonicalRoot = QFileInfo(cleanRoot).canonicalFilePath();
        if (!fi.canonicalFilePath().startsWith(canonicalRoot + u'/'))
            return QString();
    }
    // A path that does not exist yet is returned after the textual check alone.
    return path;
}

void ZVREPub::parseOPF(const QString &opfPath) {
    QList<std::shared_ptr<ZVRChapter>> chapters;
    XmlFile opf(opfPath);
    opf.registerNamespace("opf", kOpfNamespace);

    // Manifest: href by id, in document order; the navigation file's href.
    QHash<QString, QString> hrefById;
    QStringList itemHrefs;
    QString ncxHref;
    // A repeated id keeps the href of the later item, and the last navigation item found supplies
    // ncxHref.
    for (xmlNodePtr item : opf.nodes("//opf:item")) {
        const QString href = attribute(item, "href");
        const QString id = attribute(item, "id");
        hrefById.insert(id, href);
        itemHrefs.append(href);
        if (attribute(item, "media-type") == QLatin1String("application/x-dtbncx+xml"))
            ncxHref = href;
    }

    const qsizetype slash = opfPath.lastIndexOf(u'/');
    // The package's folder with its trailing slash; every relative href resolves against it.
    const QString base = slash < 0 ? QString() : opfPath.left(slash + 1);
    const QString root = unpackedFolder();

    // Titles: every navigation entry is read once with its label; a manifest href gets the
    // label of the first entry whose src is exactly that href.
    QHash<QString, QString> titleBySrc;
    if (!ncxHref.isEmpty()) {
        const QString ncxPath = resolveHref(base, ncxHref, root);
        if (!ncxPath.isNull()) {
            XmlFile ncx(ncxPath);
            ncx.registerNamespace("ncx", kNcxNamespace);
            // Only the first entry per src is kept. A src carries its fragment, so "c1.xhtml#s2"
            // matches no manifest href "c1.xhtml".
            for (xmlNodePtr content : ncx.nodes("//ncx:content")) {
                const QString src = attribute(content, "src");
                if (titleBySrc.contains(src))
                    continue;
                const QString label = navLabelText(content);
                if (!label.isNull())
                    titleBySrc.insert(src, label);
            }
        }
    }
    QHash<QString, QString> titleByHref;
    for (const QString &href : itemHrefs) {
        const auto it = titleBySrc.constFind(href);
        if (it != titleBySrc.constEnd())
            titleByHref.insert(href, it.value());
    }

    // Spine: one chapter per entry whose item exists and whose file lies inside the edition.
    const QString chapterBase = chapterBaseFolder();
    // A chapter's index is its position among accepted chapters, so a skipped spine entry leaves
    // no gap in the numbering.
    for (xmlNodePtr itemref : opf.nodes("//opf:itemref")) {
        const QString idref = attribute(itemref, "idref");
        const auto it = hrefById.constFind(idref);
        if (it == hrefById.constEnd()) {
            ZVRLOG(QStringLiteral("spine entry without manifest item skipped: %1").arg(idref));
            continue;
        }
        const QString path = resolveHref(base, it.value(), root);
        if (path.isNull()) {
            ZVRLOG(QStringLiteral("spine entry outside the edition refused: %1").arg(it.value()));
            continue;
        }
        auto chapter = ZVRChapter::initWithPath(path, titleByHref.value(it.value()),
                                                int(chapters.size()), bookId);
        chapter->setBasePath(chapterBase);
        chapters.append(chapter);
    }
    spineArray = chapters;
    if (!spineArray.isEmpty())
        ZVRSharedValues::shared().noteFirstIndex = spineArray.first()->serverChapterId();
}

// Only the spine is carried over, each chapter through its own copy(), and a null entry stays
// null.
std::shared_ptr<ZVREPub> ZVREPub::copy() const {
    auto e = std::make_shared<ZVREPub>();
    for (const auto &c : spineArray)
        e->spineArray.append(c ? c->copy() : nullptr);
    return e;
}
