#pragma once

#include "Utils/Database/ZVRStoreSupport.h"

#include <QString>

// The download queue's lookups and the download-state columns of ZVRBook.
// Stateless; every statement runs on ZVRDataBase's serialised connection with bound values.
class ZVRDownloadStateStore {
public:
    using BookPtr = zvrstore::BookPtr;
    using BookList = zvrstore::BookList;

    // The queue orders by the time of day of the creation time, earliest first.
    BookPtr queryTopDownloadingTask();
    BookPtr queryTopWaitingTask();
    BookList queryAllUnzipedBook();
    bool updateBookDownloadState(qint64 bookId, int state);
    bool updateBookSize(qint64 bookId, double size);
    bool updateBookDownloadSize(qint64 bookId, double size);
    bool updateBookDownloadFinish(qint64 bookId, double downloadSize);
};
