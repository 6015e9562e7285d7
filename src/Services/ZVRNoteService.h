#pragma once

#include "Services/ZVRService.h"

#include <memory>

class ZVRSaveNoteReq;
class ZVRDeleteNoteReq;
class ZVRGetNoteReq;

// The note sync: saves, deletions ("/SaveService.svc/SaveBookMinutes") and the query of a
// book's notes ("/SearchService.svc/GetAllMinutesByBookId"). One service makes one call; its
// type picks the reply record: 0 ZVRSaveNoteResp, 1 ZVRGetNoteResp, 2 ZVRDeleteNoteResp.
// Answers pass on only success and a lapsed login (code 3); a failure gives a ZVRSaveNoteResp
// with code 10, whatever the type.
class ZVRNoteService : public ZVRService {
    Q_OBJECT
public:
    using ZVRService::ZVRService;
    enum Type { Save = 0, Get = 1, Delete = 2 };
    void setType(int type) { m_type = type; }
    int type() const { return m_type; }

    void sendNote(const std::shared_ptr<ZVRSaveNoteReq> &record);
    void deleteNote(const std::shared_ptr<ZVRDeleteNoteReq> &record);
    void getNote(const std::shared_ptr<ZVRGetNoteReq> &record);

protected:
    void requestFinished(const QJsonObject &json) override;
    void requestFailed(const platform::HttpResponse &response) override;

private:
    int m_type = Save;
};
