#pragma once

#include "Models/Layout/ZVRChapterDelegate.h"
#include "Models/Layout/ZVRLayoutMath.h"
#include "Platform/WeakDelegate.h"

#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

class ZVRLayoutEngine;
class ZVRPage;
class ZVRParagraph;

// One spine entry of an unpacked edition and the unit of pagination. A layout loads the page
// into an off-screen web view under the edition's style sheet, which flows it into columns one
// page wide, and measures it: the pages, and on request every top-level element ("paragraph")
// with the pages it starts and ends on, and which paragraphs end on each page.
//
// Chapters are shared (std::shared_ptr); create them with initWithPath(). Main thread only.
class ZVRChapter : public std::enable_shared_from_this<ZVRChapter> {
public:
    // Reads nothing yet: the plain text is taken from the page file the first time it is asked
    // for (text(), totalWordsInChapter()), by one linear scan of the page (ZVRHtmlText).
    static std::shared_ptr<ZVRChapter> initWithPath(const QString &path, const QString &title,
                                                    int chapterIndex, int bookId);

    // Starts a layout in `windowSize` (callers pass 0, 0, 320, page height). The result comes
    // later through the delegate's chapterDidFinishLoad(). A change chapter index other than -1
    // replaces changeChapterIndex; a script that is given replaces stringChangeEdition.
    void loadChapterWithWindowSize(const QRectF &windowSize, int fontPercentSize, int languageType,
                                   int changeChapterIndex,
                                   const std::optional<QString> &script = std::nullopt);

    // A new chapter carrying every field but the web view; its page list, paragraph list and
    // page-end map are the same lists as this one's.
    std::shared_ptr<ZVRChapter> copy() const;

    // The page file as HTML (Base64-decoded for the sample book, local id 0); empty when
    // unreadable.
    QByteArray readPage() const;

    const QString &spinePath() const { return m_spinePath; }
    void setSpinePath(const QString &v) { m_spinePath = v; }
    const QString &basePath() const { return m_basePath; }
    void setBasePath(const QString &v) { m_basePath = v; }
    const QString &title() const { return m_title; }
    void setTitle(const QString &v) { m_title = v; }
    int chapterIndex() const { return m_chapterIndex; }
    void setChapterIndex(int v) { m_chapterIndex = v; }
    int serverChapterId() const { return m_serverChapterId; }
    void setServerChapterId(int v) { m_serverChapterId = v; }
    int bookId() const { return m_bookId; }
    void setBookId(int v) { m_bookId = v; }
    const QString &text() const;
    void setText(const QString &v);
    qint64 totalWordsInChapter() const;
    int pageCount() const { return m_pageCount; }
    const QList<std::shared_ptr<ZVRPage>> &pageArray() const { return m_pageArray; }
    void setPageArray(const QList<std::shared_ptr<ZVRPage>> &v) { m_pageArray = v; }
    const QList<std::shared_ptr<ZVRParagraph>> &paragraphArray() const { return m_paragraphArray; }
    void setParagraphArray(const QList<std::shared_ptr<ZVRParagraph>> &v) { m_paragraphArray = v; }
    const QMap<QString, QList<int>> &paragraphEndDict() const { return m_paragraphEndDict; }
    void setParagraphEndDict(const QMap<QString, QList<int>> &v) { m_paragraphEndDict = v; }
    bool isParseParagraph() const { return m_isParseParagraph; }
    void setIsParseParagraph(bool v) { m_isParseParagraph = v; }
    bool isParsed() const { return m_isParsed; }
    void setIsParsed(bool v) { m_isParsed = v; }
    int lType() const { return m_lType; }
    void setLType(int v) { m_lType = v; }
    int fontPercentSize() const { return m_fontPercentSize; }
    void setFontPercentSize(int v) { m_fontPercentSize = v; }
    int changeChapterIndex() const { return m_changeChapterIndex; }
    void setChangeChapterIndex(int v) { m_changeChapterIndex = v; }
    const QString &stringChangeEdition() const { return m_stringChangeEdition; }
    void setStringChangeEdition(const QString &v) { m_stringChangeEdition = v; }
    qint64 chapterId() const { return m_chapterId; }
    void setChapterId(qint64 v) { m_chapterId = v; }
    ZVRChapterDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(ZVRChapterDelegate *d) { m_delegate.set(d); }
    // The off-screen view the chapter lays itself out in. A pagination driver lends its own for
    // the time of one layout; otherwise the chapter makes one at its first layout and keeps it.
    const std::shared_ptr<ZVRLayoutEngine> &webview() const { return m_webview; }
    void setWebview(const std::shared_ptr<ZVRLayoutEngine> &v) { m_webview = v; }
    // Whether a layout has been started and has not reported yet.
    bool isLayingOut() const { return m_pendingLayout != 0; }
    // Why the last layout failed; empty when it succeeded (or none has ended yet).
    const QString &layoutError() const { return m_layoutError; }
    bool isLayoutFailed() const { return !m_layoutError.isEmpty(); }

    // Fills pages, paragraphs and the page-end map from a measurement, then reports to the
    // delegate: chapterDidFinishLoad() when the page measured at least one page, else
    // chapterDidFailLoad() with no pages and no paragraphs.
    void webViewDidFinishLoad(const ZVRLayoutMath::Measurement &measurement, float viewWidth,
                              float viewHeight, bool switchLayout);

    // Fills the paragraph list and the page-end map from a measurement of the page's body
    // children (the first one skipped in an edition-switch layout), on pages `pageHeight`
    // points high: the chapter's own pages, or when it has none yet, the pages of the
    // measurement's scroll width in `pageWidth`. Both the layout and the page view measure
    // paragraphs through this one operation.
    void setParagraphsFromMeasurement(const ZVRLayoutMath::Measurement &measurement,
                                      float pageWidth, float pageHeight, bool skipFirstChild);

    ZVRChapter();
    ZVRChapter(const ZVRChapter &) = default;

private:
    QString m_spinePath;
    QString m_basePath;
    QString m_title;
    int m_chapterIndex = 0;
    int m_serverChapterId = 0;
    int m_bookId = 0;
    mutable std::optional<QString> m_text;
    int m_pageCount = 0;
    QList<std::shared_ptr<ZVRPage>> m_pageArray;
    QList<std::shared_ptr<ZVRParagraph>> m_paragraphArray;
    QMap<QString, QList<int>> m_paragraphEndDict;
    bool m_isParseParagraph = false;
    bool m_isParsed = false;
    int m_lType = 0;
    int m_fontPercentSize = 0;
    int m_changeChapterIndex = -1;
    QString m_stringChangeEdition;
    qint64 m_chapterId = 0;
    platform::WeakDelegate<ZVRChapterDelegate> m_delegate;
    std::shared_ptr<ZVRLayoutEngine> m_webview;
    quint64 m_pendingLayout = 0;
    QString m_layoutError;
};
