#pragma once

#include <QtGlobal>

// What receives the progress of book downloads: the download manager from its service, the
// bookshelf screen from the manager. The object that implements it must also be a QObject: it
// is held without being owned and forgotten when it is destroyed.
class ZVRDownloadProgressDelegate {
public:
    virtual ~ZVRDownloadProgressDelegate() = default;
    // The book `bookId` (local id) has `bytesReceived` bytes of its whole archive on disk, of
    // `bytesExpected` (-1 when the answer did not say).
    virtual void setProgress(qint64 bookId, qint64 bytesReceived, qint64 bytesExpected) = 0;
};
