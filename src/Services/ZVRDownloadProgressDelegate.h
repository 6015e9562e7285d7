#pragma once

// What receives the progress of the current book download (the bookshelf screen). The object
// that implements it must also be a QObject: the download manager holds it without owning it
// and forgets it when it is destroyed.
class ZVRDownloadProgressDelegate {
public:
    virtual ~ZVRDownloadProgressDelegate() = default;
    // The fraction of the whole archive on disk, 0 to 1.
    virtual void setProgress(float progress) = 0;
};
