#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class ZVRUpdateBook;

// The reading-state upload many parts start (the application becoming active, a finished
// download, leaving a book): the positions go up through ZVRSynchroService, each upload keeps its
// own service until the answer, whose content does not matter (the positions stay in the store
// and go again next time). A book without a server id (0: the sample book) is never sent: the
// web service cannot know it. Main thread only.
class ZVRReadingStateUpload {
public:
    static ZVRReadingStateUpload &shared();
    // Test hook: drops the instance and its uploads.
    static void reset();
    ~ZVRReadingStateUpload();

    // When signed in: uploads the positions of the account's books opened at least once.
    void updateUserInfoFromServer();
    // When signed in: uploads one position for the account in "accountID" (nothing for a book
    // without a server id).
    void updateUserInfoFromServerByOne(const std::shared_ptr<ZVRUpdateBook> &position);
    // Uploads still waiting for their answer.
    int pendingUploads() const { return int(m_uploads.size()); }

private:
    ZVRReadingStateUpload();
    class UploadWaiter;
    void upload(const QString &accountId, QList<std::shared_ptr<ZVRUpdateBook>> list);
    void finishUpload(UploadWaiter *waiter);
    std::vector<std::unique_ptr<UploadWaiter>> m_uploads;
};
