#pragma once

#include <QList>
#include <QString>

#include <memory>

class ZVRChapter;
class ZVRPage;

// Receives the results of a pagination driver.
class ZVRDataDelegate {
public:
    virtual ~ZVRDataDelegate() = default;
    // The start chapter is laid out: its pages, and the edition's language.
    virtual void openBook(const QList<std::shared_ptr<ZVRPage>> &pages, int languageType) = 0;
    // A further chapter is laid out; `location` is "before" (it precedes the start chapter) or
    // "after".
    virtual void chapterPaginationFinished(const std::shared_ptr<ZVRChapter> &chapter,
                                           const QString &location) {
        Q_UNUSED(chapter);
        Q_UNUSED(location);
    }
    // A chapter could not be laid out (its layout failed or never finished): it has no pages.
    // `location` is "start" for the start chapter (reading cannot begin there), otherwise
    // "before" or "after" as above (the chapter is left out of the page list).
    virtual void chapterPaginationFailed(const std::shared_ptr<ZVRChapter> &chapter,
                                         const QString &location) {
        Q_UNUSED(chapter);
        Q_UNUSED(location);
    }
};
