/*
 * Takes a request to open a book through to a reading session. startReadingBook loads or creates
 * the account record and may ask about a newer server position; the answer comes back through
 * answerServerPosition. readBookByReadSchedule then reads the saved position, and
 * startUnZipReadingBook unpacks the archive, picks the editions and starts a ZVRData driver on one
 * edition. The driver calls back openBook or chapterPaginationFailed. openBook builds the
 * ZVRReadingSession, which is held only weakly, and hands the driver over to the session's
 * editions. A font change runs readBookByReadSchedule again. m_isRefreshByFont and
 * m_fontChangeLine carry state across that reopening, and releaseBook clears both.
 */
#include "Logic/Reading/ZVRBookOpener.h"

#include "Logic/Reading/ZVRNoteActions.h"

#include "Logic/Reading/ZVRReadingMath.h"
#include "Logic/Reading/ZVRReadingPlace.h"
#include "Logic/Reading/ZVRReadingSession.h"
#include "Models/Layout/ZVRChapter.h"
#include "Models/Requests/ZVRUpdateBook.h"
#include "Models/ZVRAccount.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRCurrentBookState.h"
#include "Models/ZVRPage.h"
#include "Models/ZVRParagraph.h"
#include "Platform/Clock.h"
#include "Platform/Log.h"
#include "Platform/Screen.h"
#include "Platform/UserDefaults.h"
#include "Utils/ZVRAlertUtil.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRData.h"
#include "Utils/ZVREPub.h"
#include "Utils/ZVRFileManager.h"
#include "Utils/ZVRZipArchive.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace RM = ZVRReadingMath;

namespace {
// An empty stored id becomes "0", the id that startReadingBook and fontSizeChanged then look up
// and save the account under.
QString accountIdOrZero() {
    const QString id = platform::UserDefaults::standard().stringForKey(QStringLiteral("accountID"));
    return id.isEmpty() ? QStringLiteral("0") : id;
}
} // namespace

ZVRBookOpener::ZVRBookOpener(ZVRBookOpenerDelegate *delegate, QObject *parent)
    : QObject(parent), m_delegate(delegate) {
    // All three names go to one handler; the destructor removes the observer before the drivers
    // are let go, so no notification reaches a half-destroyed opener.
    auto &nc = platform::NotificationCenter::defaultCenter();
    for (const char *name : {"ExitReadingEvent", "FONTSIZECHANGED", "STOPPAGING"})
        nc.addObserver(this, QString::fromLatin1(name),
                       [this](const platform::Notification &n) { onNotification(n); });
}

ZVRBookOpener::~ZVRBookOpener() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    releaseDrivers();
}

void ZVRBookOpener::onNotification(const platform::Notification &n) {
    if (n.name == QLatin1String("ExitReadingEvent"))
        exitReadingBook();
    else if (n.name == QLatin1String("STOPPAGING"))
        stopPaging();
    else if (n.name == QLatin1String("FONTSIZECHANGED"))
        fontSizeChanged(n.userInfo.value(QStringLiteral("fontSize")).toInt());
}

// ---------------------------------------------------------------------------------------------
// The road from a request to a reading session

void ZVRBookOpener::startReadingBook(qint64 bookId) {
    // The guard holds until exitReadingBook, applicationWillTerminate or fail clears m_isReading;
    // openBook does not clear it.
    if (m_isReading)
        return;
    m_isReading = true;
    // A reopening left half done is dropped, so its pending timer does nothing.
    m_isRefreshByFont = false;
    if (m_delegate)
        m_delegate->showWaiting();
    m_bookID = bookId;

    // The account's settings record; a new one for an account seen for the first time.
    const QString accountId = accountIdOrZero();
    auto &db = ZVRDBAction::sharedDBAction();
    m_account = db.queryAccountByAccountID(accountId);
    // A first-seen account gets these defaults and is saved at once, and its id is written back so
    // later lookups find the same record.
    if (!m_account) {
        m_account = std::make_shared<ZVRAccount>();
        m_account->accountID = accountId;
        m_account->fontSize = 100;
        m_account->brightness = 1.0f;
        m_account->nightMode = 0;
        db.saveAccount(*m_account);
        platform::UserDefaults::standard().setObject(QStringLiteral("accountID"), accountId);
    }

    // A newer position kept from the server is offered.
    m_updateBook = db.queryServerBookStartByBookID(m_bookID, accountId);
    // With no usable server record (missing, id 0 or timestamp "0"), no question is asked and the
    // local position is used.
    if (!m_updateBook || m_updateBook->bookId == 0 ||
        m_updateBook->timestamp == QLatin1String("0")) {
        readBookByReadSchedule();
        return;
    }
    const auto local = db.queryBookState(m_bookID, accountId);
    // RM::shouldOfferServerPosition compares the server timestamp with the local record's times,
    // or with their absence.
    if (RM::shouldOfferServerPosition(m_updateBook->timestamp, bool(local),
                                      local ? local->lastReadTime : QString(),
                                      local ? local->lastOprationTime : QString()))
        popOutAlertToCover();
    else
        readBookByReadSchedule();
}

void ZVRBookOpener::popOutAlertToCover() {
    const QString message = QStringLiteral("是否同步最新进度?\n更新时间:%1")
                                .arg(m_updateBook ? m_updateBook->timestamp : QString());
    // Without a delegate the question is never asked and the opening stops here until
    // answerServerPosition is called.
    if (m_delegate)
        m_delegate->askServerPosition(message);
}

void ZVRBookOpener::answerServerPosition(int buttonIndex) {
    // Only button 1 adopts the server position; any other index, including a cancel, reads the
    // local one.
    if (buttonIndex == 1)
        updateLocalBookStateAndRead();
    else
        readBookByReadSchedule();
}

void ZVRBookOpener::updateLocalBookStateAndRead() {
    // A failed adoption is only logged: reading goes on from the local record. The server record
    // is dropped either way, so it is not offered twice.
    if (m_updateBook && !ZVRDBAction::sharedDBAction().updateLocalBookState(*m_updateBook))
        ZVRLOG(QStringLiteral("the server's reading position was not adopted"));
    m_updateBook.reset();
    readBookByReadSchedule();
}

void ZVRBookOpener::readBookByReadSchedule() {
    // The state is read fresh each time. This is also the font-change path, so it picks up the
    // position saved before the reopening began.
    m_bookState = ZVRDBAction::sharedDBAction().queryBookState(m_bookID, accountIdOrZero());
    if (m_bookState && m_account) {
        m_account->readingProgress = m_bookState->readSchedule;
        // A time string not in this format gives an invalid QDateTime.
        m_account->lastReadTime = QDateTime::fromString(m_bookState->lastOprationTime,
                                                        QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    startUnZipReadingBook();
}

QStringList ZVRBookOpener::operateBookZipFile(qint64 bookId) {
    const QString id = QString::number(bookId);
    // The archive is "<bookId>.zip" and is unpacked beside itself: bookId 42 gives folder/42.zip,
    // extracted into folder/42/.
    const QString zip = ZVRFileManager::getBookCoverFilePath(bookId, id + QStringLiteral(".zip"));
    const QString folder = QFileInfo(zip).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        ZVRLOG(QStringLiteral("this book is not saved in local"));
        return {};
    }
    if (!QFileInfo::exists(zip)) {
        ZVRLOG(QStringLiteral("this book's zip is not saved in local"));
        return {};
    }
    // Each check returns an empty list, which startUnZipReadingBook turns into the "书本解压错误"
    // failure.
    if (!ZVRZipArchive::canOpen(zip))
        return {};
    m_epubPath = folder + u'/' + id;
    // Earlier contents are removed first, so edition files from an older unpacking cannot be
    // picked up.
    if (QFileInfo::exists(m_epubPath))
        QDir(m_epubPath).removeRecursively();
    const ZVRZipArchive::Result r = ZVRZipArchive::extract(zip, m_epubPath + u'/');
    // An extraction error is logged and alerted but not returned. Whatever files did land are
    // still listed.
    if (!r.ok()) {
        ZVRLOG(QStringLiteral("Error while unzipping the epub: %1").arg(r.message));
        ZVRAlertUtil::showUnzipErrorAlert();
    }
    QStringList names;
    const QStringList all =
        QDir(m_epubPath).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : all)
        if (name.endsWith(QLatin1String("zh.epub")) || name.endsWith(QLatin1String("en.epub")))
            names << name;
    return names;
}

ZVRBookOpener::Editions ZVRBookOpener::chooseEditions(const QStringList &names) {
    QStringList sorted = names;
    // Sorting makes the choice independent of the order the names came in: ["b_zh.epub",
    // "a_zh.epub", "x_en.epub"] gives Chinese "a_zh.epub" and English "x_en.epub".
    sorted.sort();
    Editions e;
    for (const QString &name : sorted) {
        if (e.chinese.isEmpty() && name.endsWith(QLatin1String("zh.epub")))
            e.chinese = name;
        else if (e.english.isEmpty() && name.endsWith(QLatin1String("en.epub")))
            e.english = name;
    }
    return e;
}

void ZVRBookOpener::startUnZipReadingBook() {
    // Without a saved state the book starts in Chinese at chapter 0.
    const int language = m_bookState ? m_bookState->languageType : 1;
    const int startChapter = m_bookState ? m_bookState->chapterNo : 0;
    auto &db = ZVRDBAction::sharedDBAction();
    const auto row = db.queryBookByID(m_bookID);
    // A missing book row leaves the names empty, so m_editionNumber is 0 and fail returns before
    // row is dereferenced below.
    const QStringList names = row ? operateBookZipFile(m_bookID) : QStringList();
    if (!row)
        ZVRLOG(QStringLiteral("this book is not saved in local"));
    // An archive may hold more than one edition of a language: the first of each is used.
    const Editions editions = chooseEditions(names);
    m_editionNumber = int(!editions.chinese.isEmpty()) + int(!editions.english.isEmpty());
    if (m_editionNumber == 0) {
        fail(QStringLiteral("书本解压错误"));
        return;
    }

    m_readingBook = ZVRBook::init();
    m_readingBook->bookId = row->bookId;
    m_readingBook->bookServerId = row->bookServerId;
    m_readingBook->bookPriceRMB = row->bookPriceRMB;
    m_readingBook->bookPriceUSD = row->bookPriceUSD;
    m_readingBook->discountPriceRMB = row->discountPriceRMB;
    m_readingBook->discountPriceUSD = row->discountPriceUSD;
    m_readingBook->discountType = row->discountType;
    m_readingBook->bookType = row->bookType;
    m_readingBook->bookChineseTitle = RM::unescapeTitle(row->bookChineseTitle);
    m_readingBook->bookEnglishTitle = RM::unescapeTitle(row->bookEnglishTitle);
    m_readingBook->bookAccount = m_account;

    // Drivers from an earlier opening, or from the layout that a font change replaces, are stopped
    // and detached before the new one starts.
    releaseDrivers();
    m_chEPath = editions.chinese.isEmpty() ? QString() : m_epubPath + u'/' + editions.chinese;
    m_enEPath = editions.english.isEmpty() ? QString() : m_epubPath + u'/' + editions.english;
    // One edition: that one, whatever the position's language. Two: the position's language.
    const int started =
        m_editionNumber == 1 ? (m_chEPath.isEmpty() ? 2 : 1) : (language == 2 ? 2 : 1);
    auto driver = std::make_unique<ZVRData>();
    driver->setFChapterId(startChapter);
    driver->setBookId(int(m_bookID));
    ZVRData *raw = driver.get();
    (started == 1 ? m_dataChinese : m_dataEnglish) = std::move(driver);
    // The font size comes from the account record, so a font change takes effect by reopening with
    // the saved size.
    const int fontSize = m_account ? m_account->fontSize : 100;
    raw->loadEpub(QUrl::fromLocalFile(started == 1 ? m_chEPath : m_enEPath), started, fontSize, -1);
    if (!raw->loadedEpub() || !raw->loadedEpub()->epubValid) {
        fail(QStringLiteral("本书文件无效"));
        return;
    }
    // The delegate is set only after the file proves valid, so openBook or chapterPaginationFailed
    // reach this opener only for a book that loaded.
    raw->setDelegate(this);
    const auto edition =
        started == 1 ? m_readingBook->chineseBookEdition : m_readingBook->englishBookEdition;
    edition->chapters = raw->loadedEpub()->spineArray;
    // The chapter list of the started edition is filled from the epub spine and then passed to
    // ZVRNoteActions::findChaptersAgain with the book's server id.
    ZVRNoteActions::findChaptersAgain(m_readingBook->bookServerId, started, edition->chapters);
}

void ZVRBookOpener::openBook(const QList<std::shared_ptr<ZVRPage>> &pages, int language) {
    // A callback after an exit or a failure finds no book or a cleared flag and is dropped.
    if (!m_readingBook || !m_isReading)
        return;
    if (pages.isEmpty()) {
        // The start chapter could not be laid out: there is no page to show.
        fail(QStringLiteral("本书文件无效"));
        return;
    }
    const auto edition =
        language == 1 ? m_readingBook->chineseBookEdition : m_readingBook->englishBookEdition;
    edition->pageArray.append(pages);

    // The reader this opening replaces (a font change) goes first: never two readers.
    const bool afterFontChange = m_isRefreshByFont;
    if (const auto old = m_session.lock())
        old->refreshByFont();
    m_isRefreshByFont = false;

    ZVRReadingSession::Setup setup;
    setup.readingBook = m_readingBook;
    // Switching languages is offered only when both edition files were found.
    setup.canChange = m_editionNumber == 2;
    setup.chineseEpubPath = m_chEPath;
    setup.englishEpubPath = m_enEPath;
    setup.currentBookEdition = edition;
    setup.currentLang = language == 1 ? 1 : 2;
    edition->allFilesParsed = false;
    // With no saved state the first page of the start chapter is shown.
    setup.currentIndex = m_bookState ? startPageIn(edition, afterFontChange) : 0;
    auto session = std::make_shared<ZVRReadingSession>(setup);
    // The rest of the first edition goes to the session's editions.
    if (ZVRData *driver = language == 1 ? m_dataChinese.get() : m_dataEnglish.get())
        driver->setDelegate(session->editions());
    // Only a weak reference is kept: the delegate's reading screen holds the session, and it ends
    // when that screen lets it go.
    m_session = session;

    if (m_delegate) {
        m_delegate->hideWaiting();
        m_delegate->showReading(session);
    }
    // A one-chapter edition is fully laid out by the start chapter alone; with two editions the
    // other language's layout begins now.
    if (edition->chapters.size() == 1) {
        edition->allFilesParsed = true;
        if (m_editionNumber == 2)
            session->editions()->analyzeAnotherEdition(language == 1 ? 2 : 1);
    }
}

void ZVRBookOpener::chapterPaginationFailed(const std::shared_ptr<ZVRChapter> &chapter,
                                            const QString &location) {
    Q_UNUSED(chapter);
    // Only a failure of the start chapter ends the opening; failures at other locations are left
    // to whoever handles them.
    if (location == QLatin1String("start"))
        openBook({}, chapter ? chapter->lType() : 1);
}

int ZVRBookOpener::shouldJumpToPage() const {
    const auto session = m_session.lock();
    // Uses the edition the session shows now and never the font-change rule; 0 without a session.
    return startPageIn(session ? session->currentBookEdition() : nullptr, false);
}

int ZVRBookOpener::startPageIn(const std::shared_ptr<ZVRBookEdition> &edition,
                               bool afterFontChange) const {
    if (!m_bookState || !edition)
        return 0;
    std::shared_ptr<ZVRChapter> chapter;
    // The saved chapterNo is matched against server chapter ids; if none matches, the first
    // chapter stands in.
    for (const auto &c : edition->chapters)
        if (c && c->serverChapterId() == m_bookState->chapterNo) {
            chapter = c;
            break;
        }
    if (!chapter)
        chapter = edition->chapters.value(0);
    if (!chapter)
        return 0;
    std::optional<int> paragraphPage;
    for (const auto &p : chapter->paragraphArray())
        if (p && p->paragraphId == m_bookState->paragraphNo) {
            paragraphPage = p->paragraphStartPage;
            break;
        }
    // After a font change: the page that holds the line the change keeps (a point of the
    // paragraph that was at the top of the page), not the page where the saved paragraph starts
    // (which may be pages earlier).
    const HeldLine *line = afterFontChange && m_fontChangeLine ? &*m_fontChangeLine : nullptr;
    // The held line counts only in the same language and the same chapter index. Otherwise the
    // saved paragraph's start page is used.
    if (line && line->language == edition->languageType &&
        line->chapter == chapter->chapterIndex()) {
        if (const auto p = ZVRReadingPlace::paragraphWithId(chapter, line->paragraph)) {
            QList<float> tops;
            // A missing page contributes offset 0, so the tops list stays aligned with page
            // indices.
            for (const auto &page : chapter->pageArray())
                tops.append(page ? page->pageOffsetH : 0.0f);
            if (const auto held = RM::pageHoldingParagraphPoint(tops, p->paragraphStartOffset,
                                                                p->paragraphEndOffset, line->share))
                paragraphPage = held;
        }
    }
    // After a font change the stored page number belongs to the old layout: the page where the
    // saved paragraph starts is the saved position.
    const bool usePageNumber = !afterFontChange && !m_bookState->lastOprationTime.isEmpty();
    return RM::startPage(usePageNumber, m_bookState->pageNumber, paragraphPage,
                         int(chapter->pageArray().size()));
}

void ZVRBookOpener::showAlertPage(const QString &message) {
    m_messages << message;
    if (m_delegate)
        m_delegate->showMessage(message);
}

void ZVRBookOpener::fail(const QString &message) {
    m_isReading = false;
    // Both are read before releaseBook, which clears m_isRefreshByFont and drops the weak session
    // reference.
    const bool reopening = m_isRefreshByFont;
    const auto old = m_session.lock();
    // The book that did not open is let go as a closed book is: its record, its drivers and the
    // pages they keep.
    releaseBook();
    // A reader waiting to be replaced after a font change goes back to the shelf: its position
    // was saved before the reopening began.
    if (old && reopening)
        old->abandon();
    // The unpacked folder is deleted so a failed book leaves no extracted files behind.
    if (!m_epubPath.isEmpty())
        QDir(m_epubPath).removeRecursively();
    m_isReading = false;
    showAlertPage(message);
}

void ZVRBookOpener::exitReadingBook() {
    m_isReading = false;
    releaseBook();
}

void ZVRBookOpener::applicationWillTerminate() {
    if (const auto session = m_session.lock())
        session->applicationWillTerminate();
    m_isReading = false;
    releaseBook();
}

void ZVRBookOpener::releaseBook() {
    // A reopening after a font change that has not begun yet is not begun any more.
    m_isRefreshByFont = false;
    m_fontChangeLine.reset();
    releaseDrivers();
    m_readingBook.reset();
    m_bookState.reset();
    m_updateBook.reset();
    m_session.reset();
    m_chEPath.clear();
    m_enEPath.clear();
}

void ZVRBookOpener::releaseDrivers() {
    // Each driver is detached before it is stopped, so nothing it reports while stopping reaches
    // the opener or a session.
    for (auto *d : {&m_dataChinese, &m_dataEnglish})
        if (*d) {
            (*d)->setDelegate(nullptr);
            (*d)->stopPaging();
            d->reset();
        }
}

void ZVRBookOpener::stopPaging() {
    if (m_dataChinese)
        m_dataChinese->stopPaging();
    if (m_dataEnglish)
        m_dataEnglish->stopPaging();
}

void ZVRBookOpener::holdLineOfPage(const ZVRReadingSession &session) {
    const auto page = session.page();
    const auto &edition = session.currentBookEdition();
    // The page's chapterId indexes the edition's chapter list; an index out of range gives no
    // chapter and clears the held line.
    const auto chapter = page && edition ? edition->chapters.value(page->chapterId) : nullptr;
    if (!chapter) {
        m_fontChangeLine.reset();
        return;
    }
    // The line the last font change kept, while the page on screen still shows it.
    if (const HeldLine *line = m_fontChangeLine ? &*m_fontChangeLine : nullptr;
        line && line->language == edition->languageType && line->chapter == page->chapterId)
        if (const auto p = ZVRReadingPlace::paragraphWithId(chapter, line->paragraph);
            p && RM::pageHoldsParagraphPoint(page->pageOffsetH, platform::Screen::pageHeight(),
                                             p->paragraphStartOffset, p->paragraphEndOffset,
                                             line->share))
            return;
    // Else the line at the top of the page: where the page top lies in its top paragraph (the
    // first one ending on the page, the one the saved position names).
    m_fontChangeLine.reset();
    // The top paragraph is the first one whose end lies on this page, looked up in the chapter's
    // paragraph-end table.
    const auto id = RM::firstParagraphOnPage(chapter->paragraphEndDict(), page->pageId);
    if (!id)
        return;
    if (const auto p = ZVRReadingPlace::paragraphWithId(chapter, *id))
        m_fontChangeLine =
            HeldLine{edition->languageType, page->chapterId, *id,
                     RM::paragraphSchedule(page->pageOffsetH, p->paragraphStartOffset,
                                           p->paragraphEndOffset)};
}

void ZVRBookOpener::fontSizeChanged(int fontSize) {
    auto &db = ZVRDBAction::sharedDBAction();
    auto account = db.queryAccountByAccountID(accountIdOrZero());
    // The size is saved even when no book is open, so the next opening uses it.
    if (!account) {
        account = std::make_shared<ZVRAccount>();
        account->accountID = accountIdOrZero();
    }
    account->fontSize = fontSize;
    db.saveAccount(*account);
    m_account = account;
    const auto session = m_session.lock();
    if (!m_isReading || !session || session->isBack())
        return; // no open book to lay out again
    m_isRefreshByFont = true;
    // The line is taken before the session is told and the drivers stop, while the page on screen
    // is still the old layout.
    holdLineOfPage(*session);
    session->fontChangeBegins();
    stopPaging();
    if (m_delegate)
        m_delegate->showWaiting();
    // The reopening waits 100 ms and runs only if nothing cleared the flag in between, such as an
    // exit or a failure.
    platform::Timer::singleShot(100, this, [this] {
        if (m_isRefreshByFont)
            readBookByReadSchedule();
    });
}
