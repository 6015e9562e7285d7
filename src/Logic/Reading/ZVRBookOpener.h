#pragma once

#include "Logic/Reading/ZVRBookOpenerDelegate.h"
#include "Platform/NotificationCenter.h"
#include "Utils/ZVRDataDelegate.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class ZVRAccount;
class ZVRBook;
class ZVRBookEdition;
class ZVRCurrentBookState;
class ZVRData;
class ZVRReadingSession;
class ZVRUpdateBook;

// The road from a request to open a book to a reading session, without widgets: a guard against
// a second opening, the account's settings record, the offer to adopt a newer position kept from
// the server, unpacking the book's archive (ZVRZipArchive's checks), the choice of the editions
// (the first Chinese and the first English edition file by name), pagination of the edition of
// the reading position with a ZVRData driver and, when its start chapter is laid out, a
// ZVRReadingSession that the hub shows in a reading screen. A font change saves the position and
// reopens the book the same way 0.1 s later, at the page where the saved paragraph starts.
//
// The hub routes "StartReadingEvent" here; the opener itself observes "ExitReadingEvent" (the
// reader closed), "STOPPAGING" (stop both drivers) and "FONTSIZECHANGED" ({"fontSize": 16, 18 or
// 20}). A start chapter that cannot be laid out ends the opening with "本书文件无效"; a reopening
// after a font change that fails closes the reader it was to replace. Main thread only.
class ZVRBookOpener : public QObject, public ZVRDataDelegate {
    Q_OBJECT
public:
    explicit ZVRBookOpener(ZVRBookOpenerDelegate *delegate, QObject *parent = nullptr);
    ~ZVRBookOpener() override;

    // ---- The road ----
    // A request for the book with local id `bookId` (ignored while a book opens or is open).
    void startReadingBook(qint64 bookId);
    // The newer-position question; its answer (button 1 adopts the server's position).
    void popOutAlertToCover();
    void answerServerPosition(int buttonIndex);
    void updateLocalBookStateAndRead();
    void readBookByReadSchedule();
    void startUnZipReadingBook();
    // Unpacks the book's archive into its folder; the edition file names found, in listing
    // order, or none.
    QStringList operateBookZipFile(qint64 bookId);
    // The start chapter of the started edition is laid out (ZVRDataDelegate).
    void openBook(const QList<std::shared_ptr<ZVRPage>> &pages, int languageType) override;
    void chapterPaginationFailed(const std::shared_ptr<ZVRChapter> &chapter,
                                 const QString &location) override;
    // The page of the start chapter to show first.
    int shouldJumpToPage() const;
    // The reader closed: the book, its drivers (with their off-screen pages) and its records are
    // let go; a later opening starts afresh.
    void exitReadingBook();
    void stopPaging();
    void fontSizeChanged(int fontSize);
    // The program quits: the open book's reader ends its reading-time span and writes its place
    // (ZVRReadingSession::applicationWillTerminate), then the book is let go as on leaving.
    void applicationWillTerminate();

    // ---- State ----
    bool isReading() const { return m_isReading; }
    qint64 bookID() const { return m_bookID; }
    std::shared_ptr<ZVRAccount> account() const { return m_account; }
    std::shared_ptr<ZVRBook> readingBook() const { return m_readingBook; }
    std::shared_ptr<ZVRCurrentBookState> bookState() const { return m_bookState; }
    // Editions used: 0, 1 or 2 (one of each language at most).
    int editionNumber() const { return m_editionNumber; }
    QString chineseEditionPath() const { return m_chEPath; }
    QString englishEditionPath() const { return m_enEPath; }
    ZVRData *dataChinese() const { return m_dataChinese.get(); }
    ZVRData *dataEnglish() const { return m_dataEnglish.get(); }
    // The session of the open book, while there is one.
    std::shared_ptr<ZVRReadingSession> session() const { return m_session.lock(); }
    bool isRefreshByFont() const { return m_isRefreshByFont; }
    // The messages shown so far (tests).
    QStringList messages() const { return m_messages; }

    // The edition files to use among the names found: the first (by name) ending in "zh.epub"
    // and the first ending in "en.epub"; empty for a missing language.
    struct Editions {
        QString chinese;
        QString english;
    };
    static Editions chooseEditions(const QStringList &names);

private:
    int startPageIn(const std::shared_ptr<ZVRBookEdition> &edition, bool afterFontChange) const;
    void holdLineOfPage(const ZVRReadingSession &session);
    void fail(const QString &message);
    void showAlertPage(const QString &message);
    void releaseDrivers();
    void releaseBook();
    void onNotification(const platform::Notification &n);

    ZVRBookOpenerDelegate *m_delegate = nullptr;
    bool m_isReading = false;
    qint64 m_bookID = 0;
    std::shared_ptr<ZVRAccount> m_account;
    std::shared_ptr<ZVRUpdateBook> m_updateBook;
    std::shared_ptr<ZVRCurrentBookState> m_bookState;
    std::shared_ptr<ZVRBook> m_readingBook;
    QString m_epubPath;
    int m_editionNumber = 0;
    QString m_chEPath, m_enEPath;
    std::unique_ptr<ZVRData> m_dataChinese;
    std::unique_ptr<ZVRData> m_dataEnglish;
    std::weak_ptr<ZVRReadingSession> m_session;
    bool m_isRefreshByFont = false;
    // The line a font change keeps: the point `share` of the way into paragraph `paragraph` of
    // chapter `chapter` (index) of the edition in `language`. The reopening shows the page that
    // holds it, and the next font change keeps it while the page on screen still holds it: sizes
    // changed there and back return to the page they started from, not to the page holding the
    // top of the page shown in between (which lies up to a page higher in the text).
    struct HeldLine {
        int language = 1;
        int chapter = 0;
        qint64 paragraph = 0;
        float share = 0; // as the position record keeps it
    };
    std::optional<HeldLine> m_fontChangeLine;
    QStringList m_messages;
};
