#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class ZVRBookOnScreen;
class ZVRChapter;
class ZVRCurrentBookState;
class ZVRParagraph;
class ZVRPositionSaver;

// The reader's place in the open book, for its reading session: the paragraph at the top of the
// page on screen (its line and the text from there, which a bookmark keeps), the progress in
// characters, the position record as it would be saved now, and its saving: on disk through the
// ZVRPositionSaver it owns (soon after every page change, at once at an edition switch, at the
// end of a span, on leaving and when the program quits) and to the web service for a signed-in
// account (ZVRReadingStateUpload). It reads the page, edition and book on screen (`shown`) and,
// for the position record, the count of edition switches laid out again (`switchCount`); a page
// of a copy with a spacer is recorded as the book's own layout numbers it
// (ZVRReadingEditions::ownPageId). Main thread only.
class ZVRReadingPlace : public QObject {
    Q_OBJECT
public:
    ZVRReadingPlace(const ZVRBookOnScreen &shown, std::function<int()> switchCount,
                    QObject *parent = nullptr);
    ~ZVRReadingPlace() override;

    // The paragraph at the top of the page on screen (paragraph 0 at the page top when nothing
    // of the page is measured).
    void makeSureTopParagraph();
    // The characters before the top of the page; also sets the top paragraph, its line and the
    // text from there.
    qint64 calculateParaProgress();
    std::shared_ptr<ZVRParagraph> topParagraph() const { return m_topParagraph; }
    int lineInParagraph() const { return m_lineInParagraph; }
    QString bookMarkString() const { return m_bookMarkString; }

    // The position record as it would be saved now.
    std::shared_ptr<ZVRCurrentBookState> currentState();
    // Saves the position and uploads the account's reading states (signed in only).
    void saveReadingProgress();
    // Saves the position and uploads this book's (signed in only), at the end of a span.
    void saveReadingProgressByOne();

    ZVRPositionSaver *saver() const { return m_saver; }

    // The paragraph of a chapter with the id `id` (null when it has none or is not measured).
    static std::shared_ptr<ZVRParagraph> paragraphWithId(const std::shared_ptr<ZVRChapter> &chapter,
                                                         qint64 id);

private:
    const ZVRBookOnScreen &m_shown;
    std::function<int()> m_switchCount;
    ZVRPositionSaver *m_saver;
    std::shared_ptr<ZVRParagraph> m_topParagraph;
    int m_lineInParagraph = 1;
    QString m_bookMarkString;
};
