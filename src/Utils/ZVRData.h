#pragma once

#include "Models/Layout/ZVRChapterDelegate.h"
#include "Platform/WeakDelegate.h"
#include "Utils/ZVRDataDelegate.h"

#include <QObject>
#include <QRectF>
#include <QUrl>

#include <memory>

class ZVRChapter;
class ZVREPub;
class ZVRLayoutEngine;

// Paginates one edition of the open book: lays out the chapter of the reading position first
// and hands its pages over so that reading can begin, then every other chapter one at a time,
// forward to the end of the spine and then backward to the first chapter. While the visible
// page view loads a page ("HoldPage" ... "ContinueToPage") a chapter that finishes is parked and
// the next one waits. One off-screen view serves every chapter of the run. Main thread only.
//
// A chapter that cannot be laid out (its page does not load, does not finish within
// ZVRLayoutEngine::kLayoutTimeoutMs, or measures no page) is reported through the delegate's
// chapterPaginationFailed(), never as a chapter of no pages, and the run goes on with the next
// chapter (see ZVRDataDelegate).
class ZVRData : public QObject, public ZVRChapterDelegate {
    Q_OBJECT
public:
    explicit ZVRData(QObject *parent = nullptr);
    ~ZVRData() override;

    // Parses the edition at the file URL; when it is valid, starts pagination. Returns whether
    // the edition is valid. The chapter index is not used (callers pass -1). Set fChapterId and
    // bookId before, the delegate right after: the first result always comes later.
    bool loadEpub(const QUrl &epubUrl, int languageType, int fontSize, int chapterIndex);
    void initProperties(float fontSize, int languageType);
    void updatePagination();
    void chapterDidFinishLoad(const std::shared_ptr<ZVRChapter> &chapter) override;
    void chapterDidFailLoad(const std::shared_ptr<ZVRChapter> &chapter) override;
    void holdPage();
    void continueToPage();
    void stopPaging();

    const std::shared_ptr<ZVREPub> &loadedEpub() const { return m_loadedEpub; }
    int lType() const { return m_lType; }
    int fChapterId() const { return m_fChapterId; }
    void setFChapterId(int id) { m_fChapterId = id; }
    int bookId() const { return m_bookId; }
    void setBookId(int id) { m_bookId = id; }
    ZVRDataDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(ZVRDataDelegate *d) { m_delegate.set(d); }
    float currentTextSize() const { return m_currentTextSize; }
    int sID() const { return m_sID; }
    int realChapterID() const { return m_realChapterID; }
    bool isHoldPage() const { return m_isHoldPage; }
    const std::shared_ptr<ZVRChapter> &chapterTmp() const { return m_chapterTmp; }
    bool isStopped() const { return m_stopPaging; }
    // True once the backward pass is done.
    bool isFinished() const { return m_finished; }
    // Whether a chapter is being laid out now (none while one is parked by a hold).
    bool isLayingOut() const { return !m_inFlight.expired(); }
    // The window every layout uses: 0, 0, 320, page height.
    static QRectF layoutWindow();

private:
    void layOut(const std::shared_ptr<ZVRChapter> &chapter, bool parseParagraphs);
    // A chapter's layout ended (measured or failed): report it, then park it or go on.
    void chapterEnded(const std::shared_ptr<ZVRChapter> &chapter, bool laidOut);
    // Lays out the chapter that follows `index` in the run's order, or ends the run.
    void layOutNextAfter(int index);

    std::shared_ptr<ZVREPub> m_loadedEpub;
    int m_lType = 0;
    int m_fChapterId = 0;
    int m_bookId = 0;
    platform::WeakDelegate<ZVRDataDelegate> m_delegate;
    float m_currentTextSize = 0;
    int m_sID = 0;
    int m_realChapterID = 0;
    bool m_isHoldPage = false;
    std::shared_ptr<ZVRChapter> m_chapterTmp;
    bool m_stopPaging = false;
    bool m_startReported = false;
    bool m_finished = false;
    std::shared_ptr<ZVRLayoutEngine> m_engine;
    std::weak_ptr<ZVRChapter> m_inFlight;
};
