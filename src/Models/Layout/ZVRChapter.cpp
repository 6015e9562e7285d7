/*
 * Builds chapters from spine paths, reads their page files and drives their layout.
 * loadChapterWithWindowSize clears the previous results, hands a request to the chapter's layout
 * engine and waits for its callback, which feeds webViewDidFinishLoad. That step makes one page
 * record per measured page. When paragraphs are asked for, setParagraphsFromMeasurement turns the
 * measured body children into paragraphs and a page-end map. Each layout carries a token from a
 * file-wide counter, and only the callback whose token is still pending is applied. The plain text
 * is read once and cached.
 */
#include "Models/Layout/ZVRChapter.h"

#include "Models/Layout/ZVRHtmlText.h"
#include "Models/Layout/ZVRLayoutEngine.h"
#include "Models/ZVRPage.h"
#include "Models/ZVRParagraph.h"
#include "Platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Starts at 1 because a pending token of 0 means no layout is running.
quint64 g_nextLayout = 1;

// Page files larger than this are not read (a chapter is a few hundred kilobytes at most).
constexpr qint64 kMaxPageBytes = 64ll * 1024 * 1024;
} // namespace

ZVRChapter::ZVRChapter() = default;

std::shared_ptr<ZVRChapter> ZVRChapter::initWithPath(const QString &path, const QString &title,
                                                     int chapterIndex, int bookId) {
    auto c = std::make_shared<ZVRChapter>();
    c->m_spinePath = path;
    c->m_serverChapterId = ZVRLayoutMath::serverChapterIdFromPath(path);
    c->m_bookId = bookId;
    c->m_title = title;
    c->m_chapterIndex = chapterIndex;
    // -1 means no change chapter. loadChapterWithWindowSize overwrites it only with a value other
    // than -1.
    c->m_changeChapterIndex = -1;
    return c;
}

QByteArray ZVRChapter::readPage() const {
    QFile f(m_spinePath);
    // A file that cannot be opened or is too large yields an empty array, which text() turns into
    // an empty string.
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxPageBytes)
        return QByteArray();
    QByteArray data = f.readAll();
    // The sample book's page files are Base64 text.
    if (m_bookId == 0)
        data = QByteArray::fromBase64(data);
    return data;
}

const QString &ZVRChapter::text() const {
    // The result is cached even when it is empty, so the file is read at most once unless
    // setText() replaces the text.
    if (!m_text) {
        const QByteArray html = readPage();
        m_text = html.isEmpty() ? QString() : ZVRHtmlText::plainText(QString::fromUtf8(html));
    }
    return *m_text;
}

void ZVRChapter::setText(const QString &v) {
    m_text = v;
}

qint64 ZVRChapter::totalWordsInChapter() const {
    // Counts UTF-16 units of the plain text, so a character outside the Basic Multilingual Plane
    // counts as two.
    return text().size();
}

std::shared_ptr<ZVRChapter> ZVRChapter::copy() const {
    auto c = std::make_shared<ZVRChapter>(*this);
    // The copy has no engine and no pending token, and the callback holds only this chapter's weak
    // pointer, so an answer to this chapter's layout never lands on the copy.
    c->m_webview.reset();
    c->m_pendingLayout = 0;
    return c;
}

void ZVRChapter::loadChapterWithWindowSize(const QRectF &windowSize, int fontPercentSize,
                                           int languageType, int changeChapterIndex,
                                           const std::optional<QString> &script) {
    // Earlier results are cleared first, so the chapter shows no pages between the start of a
    // layout and its answer.
    m_paragraphArray = {};
    m_pageArray = {};
    m_paragraphEndDict = {};
    m_pageCount = 0;
    m_layoutError.clear();
    m_lType = languageType;
    m_fontPercentSize = fontPercentSize;
    if (changeChapterIndex != -1)
        m_changeChapterIndex = changeChapterIndex;
    if (script)
        m_stringChangeEdition = *script;
    // An engine set through setWebview() is kept. A new one, sized from windowSize, is made only
    // when none is held.
    if (!m_webview)
        m_webview = ZVRLayoutEngine::create(windowSize.size());

    // Only the chapter whose index equals the change chapter index runs the edition script and
    // skips its first body child.
    const bool switchLayout = m_chapterIndex == m_changeChapterIndex;
    ZVRLayoutEngine::Request r;
    r.pagePath = m_spinePath;
    r.basePath = m_basePath.isEmpty() ? QFileInfo(m_spinePath).absolutePath() : m_basePath;
    // The engine reads an ordinary page file itself when it needs the text; the sample book's
    // pages are handed over decoded.
    r.htmlIsFile = m_bookId != 0;
    if (!r.htmlIsFile)
        r.html = readPage();
    // File loads stay inside the unpacked edition: the folder above the chapters' base folder.
    r.allowedRoot = QFileInfo(QDir::cleanPath(r.basePath)).absolutePath();
    r.preScript = switchLayout ? m_stringChangeEdition : QString();
    r.withChildren = m_isParseParagraph;

    // Each call takes a new token. Storing it makes the callback of any earlier layout that is
    // still running return early.
    const quint64 token = g_nextLayout++;
    m_pendingLayout = token;
    // Captured weakly so the engine's callback does not keep the chapter alive. A chapter not
    // owned by a shared_ptr gets an empty weak pointer, and its answer is dropped.
    std::weak_ptr<ZVRChapter> weak = weak_from_this();
    // Taken now, so the pages are cut at the view size the layout ran in.
    const QSizeF size = m_webview->viewSize();
    m_webview->layout(r, [weak, token, size, switchLayout](const ZVRLayoutMath::Measurement &m) {
        auto self = weak.lock();
        if (!self || self->m_pendingLayout != token)
            return; // the chapter is gone or a newer layout replaced this one
        // Cleared before reporting, so isLayingOut() is false inside the delegate's callbacks.
        self->m_pendingLayout = 0;
        self->webViewDidFinishLoad(m, float(size.width()), float(size.height()), switchLayout);
    });
}

void ZVRChapter::webViewDidFinishLoad(const ZVRLayoutMath::Measurement &m, float w, float h,
                                      bool switchLayout) {
    // A failed measurement counts as zero pages and takes the failure branch below.
    m_pageCount = m.ok ? ZVRLayoutMath::pageCount(m.scrollWidth, w) : 0;
    QList<std::shared_ptr<ZVRPage>> pages;
    pages.reserve(m_pageCount);
    for (int i = 0; i < m_pageCount; ++i) {
        auto p = std::make_shared<ZVRPage>();
        p->pageId = i;
        p->pageOffset = ZVRLayoutMath::pageOffset(i, w);
        p->pageOffsetH = ZVRLayoutMath::pageOffsetH(i, h);
        p->pageUrl = m_spinePath;
        p->chapterId = m_chapterIndex;
        p->baseURL = m_basePath;
        pages.append(p);
    }
    m_pageArray = pages;
    m_paragraphArray = {};
    m_paragraphEndDict = {};

    // Keeps the chapter alive for the duration of the delegate's callbacks.
    auto self = shared_from_this();
    if (m_pageCount == 0) {
        // A page that did not load, did not finish or measured nothing is no layout: it is
        // reported as failed, never as a chapter of no pages.
        m_layoutError = !m.ok ? (m.error.isEmpty() ? QStringLiteral("layout failed") : m.error)
                              : QStringLiteral("no page measured");
        ZVRLOG(QStringLiteral("chapter layout failed (%1): %2").arg(m_spinePath, m_layoutError));
        if (ZVRChapterDelegate *d = m_delegate.get())
            d->chapterDidFailLoad(self);
        return;
    }
    m_layoutError.clear();
    if (m_isParseParagraph)
        setParagraphsFromMeasurement(m, w, h, switchLayout);

    if (ZVRChapterDelegate *d = m_delegate.get())
        d->chapterDidFinishLoad(self);
    // Set after the delegate call, so isParsed() still gives its earlier value inside
    // chapterDidFinishLoad().
    m_isParsed = true;
}

void ZVRChapter::setParagraphsFromMeasurement(const ZVRLayoutMath::Measurement &m, float pageWidth,
                                              float pageHeight, bool skipFirstChild) {
    QList<float> offsetsH;
    // The chapter's own page offsets are preferred. Pages are derived from the scroll width only
    // when the page list is empty.
    if (!m_pageArray.isEmpty()) {
        offsetsH.reserve(m_pageArray.size());
        for (const auto &page : m_pageArray)
            offsetsH.append(page ? page->pageOffsetH : 0.0f);
    } else {
        const int pages = m.ok ? ZVRLayoutMath::pageCount(m.scrollWidth, pageWidth) : 0;
        offsetsH.reserve(pages);
        for (int i = 0; i < pages; ++i)
            offsetsH.append(ZVRLayoutMath::pageOffsetH(i, pageHeight));
    }
    const QList<ZVRLayoutMath::Child> children = m.ok ? m.children : QList<ZVRLayoutMath::Child>();
    const QList<ZVRLayoutMath::Span> spans = ZVRLayoutMath::spans(children, skipFirstChild);
    const ZVRLayoutMath::PageMap map = ZVRLayoutMath::pageEndMap(offsetsH, pageHeight, spans);
    // When the first child is skipped, span k is read against child k + 1.
    const qsizetype first = skipFirstChild && !children.isEmpty() ? 1 : 0;

    QList<std::shared_ptr<ZVRParagraph>> paragraphs;
    paragraphs.reserve(spans.size());
    for (qsizetype k = 0; k < spans.size(); ++k) {
        const ZVRLayoutMath::Child &child = children.at(k + first);
        auto p = std::make_shared<ZVRParagraph>();
        p->paragraphId = spans.at(k).id;
        p->paragraphStartOffset = spans.at(k).start;
        p->paragraphEndOffset = spans.at(k).end;
        p->paragraphStartPage = map.startPage.at(k);
        p->paragraphEndPage = map.endPage.at(k);
        p->paragString = child.innerText;
        p->stringCount = int(child.innerText.size());
        p->paragraphURL = m_spinePath;
        p->langType = m_lType;
        paragraphs.append(p);
    }
    QMap<QString, QList<int>> dict;
    // Keys are page numbers written as decimal strings ("0", "1", …). Each value is that page's
    // entry of the map's end ids.
    for (qsizetype page = 0; page < map.endIds.size(); ++page)
        dict.insert(QString::number(page), map.endIds.at(page));
    m_paragraphArray = paragraphs;
    m_paragraphEndDict = dict;
}
