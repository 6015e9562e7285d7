#pragma once

#include <QList>
#include <QString>

#include <memory>

class ZVRChapter;
class ZVRPage;

// Receives the results of a pagination driver (ZVRData). Every chapter of the spine is reported
// exactly once, by exactly one of the three operations: the start chapter by openBook() or, when
// it cannot be laid out, by chapterPaginationFailed() with "start"; every other chapter by
// chapterPaginationFinished() or chapterPaginationFailed() with its location.
class ZVRDataDelegate {
public:
    virtual ~ZVRDataDelegate() = default;
    // The start chapter is laid out: its pages (at least one), and the edition's language.
    virtual void openBook(const QList<std::shared_ptr<ZVRPage>> &pages, int languageType) = 0;
    // A further chapter is laid out (at least one page); `location` is "before" (it precedes the
    // start chapter) or "after".
    virtual void chapterPaginationFinished(const std::shared_ptr<ZVRChapter> &chapter,
                                           const QString &location) {
        Q_UNUSED(chapter);
        Q_UNUSED(location);
    }
    // A chapter could not be laid out: its page did not load, its load and measuring did not
    // finish within ZVRData::kLayoutTimeoutMs, or it measured no page (the reason is in the
    // chapter's layoutError()). `location` is "start" for the start chapter (openBook() then never
    // comes), else "before" or "after" as above. The chapter keeps no pages, so it takes no place
    // in the edition's page list; the driver goes on with the next chapter as usual (a delegate
    // that gives the edition up calls stopPaging()). The default does nothing.
    virtual void chapterPaginationFailed(const std::shared_ptr<ZVRChapter> &chapter,
                                         const QString &location) {
        Q_UNUSED(chapter);
        Q_UNUSED(location);
    }
};
