#include "Utils/ZVRData.h"

#include "Models/Layout/ZVRChapter.h"
#include "Models/Layout/ZVRLayoutEngine.h"
#include "Models/ZVRPage.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Screen.h"
#include "Utils/ZVREPub.h"

#include <QPointer>

ZVRData::ZVRData(QObject *parent) : QObject(parent) {}

ZVRData::~ZVRData() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The view goes with the driver: a chapter still being laid out gives it back unreported.
    if (auto c = m_inFlight.lock()) {
        if (c->webview() == m_engine)
            c->setWebview(nullptr);
    }
}

QRectF ZVRData::layoutWindow() {
    return QRectF(0, 0, platform::Screen::width(), platform::Screen::pageHeight());
}

bool ZVRData::loadEpub(const QUrl &epubUrl, int languageType, int fontSize, int chapterIndex) {
    Q_UNUSED(chapterIndex);
    const QString path = epubUrl.isLocalFile() ? epubUrl.toLocalFile() : epubUrl.path();
    m_loadedEpub = ZVREPub::initWithEPubPath(path, languageType, m_bookId);
    if (m_loadedEpub->epubValid)
        initProperties(float(fontSize), languageType);
    return m_loadedEpub->epubValid;
}

void ZVRData::initProperties(float fontSize, int languageType) {
    m_lType = languageType;
    m_currentTextSize = fontSize;
    m_stopPaging = false;
    m_isHoldPage = false;
    m_chapterTmp.reset();
    m_startReported = false;
    m_finished = false;
    auto &center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(this);
    center.addObserver(this, QStringLiteral("ContinueToPage"),
                       [this](const platform::Notification &) { continueToPage(); });
    center.addObserver(this, QStringLiteral("HoldPage"),
                       [this](const platform::Notification &) { holdPage(); });
    updatePagination();
}

void ZVRData::updatePagination() {
    if (!m_loadedEpub || m_loadedEpub->spineArray.isEmpty())
        return;
    const auto &spine = m_loadedEpub->spineArray;
    int start = 0;
    if (m_fChapterId != 0) {
        for (int i = 0; i < spine.size(); ++i) {
            if (spine.at(i)->serverChapterId() == m_fChapterId) {
                start = i;
                break;
            }
        }
    }
    m_sID = start;
    m_realChapterID = start;
    if (start == 0)
        m_fChapterId = spine.first()->serverChapterId();
    layOut(spine.at(start), true);
}

void ZVRData::layOut(const std::shared_ptr<ZVRChapter> &chapter, bool parseParagraphs) {
    if (!m_engine)
        m_engine = ZVRLayoutEngine::create(layoutWindow().size());
    chapter->setIsParseParagraph(parseParagraphs);
    chapter->setDelegate(this);
    chapter->setWebview(m_engine);
    m_inFlight = chapter;
    chapter->loadChapterWithWindowSize(layoutWindow(), int(m_currentTextSize), m_lType, -1);
}

void ZVRData::chapterDidFinishLoad(const std::shared_ptr<ZVRChapter> &chapter) {
    chapterEnded(chapter, true);
}

void ZVRData::chapterDidFailLoad(const std::shared_ptr<ZVRChapter> &chapter) {
    chapterEnded(chapter, false);
}

void ZVRData::chapterEnded(const std::shared_ptr<ZVRChapter> &chapter, bool laidOut) {
    // The view is the driver's: the chapter gives it back once it has reported.
    if (chapter->webview() == m_engine)
        chapter->setWebview(nullptr);
    if (m_inFlight.lock() == chapter)
        m_inFlight.reset();
    if (m_stopPaging || !m_loadedEpub)
        return;

    QPointer<ZVRData> self(this);
    const int index = chapter->chapterIndex();
    const QString location = index < m_sID ? QStringLiteral("before") : QStringLiteral("after");
    if (index == m_sID && !m_startReported) {
        // The start chapter is known by its place in the spine (several chapters may carry the
        // same server id) and is reported once.
        m_startReported = true;
        if (ZVRDataDelegate *d = m_delegate.get()) {
            if (laidOut)
                d->openBook(chapter->pageArray(), m_lType);
            else
                d->chapterPaginationFailed(chapter, QStringLiteral("start"));
        }
    } else if (index != m_sID && !chapter->isParsed()) {
        if (ZVRDataDelegate *d = m_delegate.get()) {
            if (laidOut)
                d->chapterPaginationFinished(chapter, location);
            else
                d->chapterPaginationFailed(chapter, location);
        }
    }
    if (!self || m_stopPaging)
        return;

    if (m_isHoldPage) {
        if (!m_chapterTmp)
            m_chapterTmp = chapter;
        return;
    }
    layOutNextAfter(index);
}

void ZVRData::layOutNextAfter(int index) {
    const auto &spine = m_loadedEpub->spineArray;
    if (m_sID == m_realChapterID && index < spine.size() - 1) {
        layOut(spine.at(index + 1), false);
    } else if (m_realChapterID < 1) {
        m_finished = true;
    } else {
        --m_realChapterID;
        layOut(spine.at(m_realChapterID), false);
    }
}

void ZVRData::holdPage() {
    m_isHoldPage = true;
}

void ZVRData::continueToPage() {
    // The page view has finished loading: the hold ends whether or not a chapter was parked in
    // the meantime, so a chapter that finishes later is not left waiting for another page load.
    m_isHoldPage = false;
    if (!m_chapterTmp)
        return;
    // The parked chapter has been reported already: only the next one starts.
    std::shared_ptr<ZVRChapter> held = std::move(m_chapterTmp);
    m_chapterTmp.reset();
    if (m_stopPaging || !m_loadedEpub)
        return;
    layOutNextAfter(held->chapterIndex());
}

void ZVRData::stopPaging() {
    m_stopPaging = true;
}
