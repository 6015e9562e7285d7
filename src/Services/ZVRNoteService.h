#pragma once

#include "Services/ZVRService.h"

#include <memory>

class ZVRSaveNoteReq;
class ZVRSaveNoteResp;
class ZVRDeleteNoteReq;
class ZVRDeleteNoteResp;
class ZVRGetNoteReq;
class ZVRGetNoteResp;

// The note sync: saves, deletions ("/SaveService.svc/SaveBookMinutes") and the query of a
// book's notes ("/SearchService.svc/GetAllMinutesByBookId"). One service makes one call, typed
// by that call: its owner is the delegate of the call's reply (ZVRSaveNoteResp for sendNote,
// ZVRDeleteNoteResp for deleteNote, ZVRGetNoteResp for getNote), and the call sets `type`.
// Answers pass on only success and a lapsed login (code 3); a failure gives the call's reply
// record with code 10.
class ZVRNoteService : public ZVRService {
    Q_OBJECT
public:
    using ZVRService::ZVRService;
    enum Type { Save = 0, Get = 1, Delete = 2 };
    int type() const { return m_type; }

    void sendNote(const std::shared_ptr<ZVRSaveNoteReq> &record,
                  ZVRServiceDelegate<ZVRSaveNoteResp> *owner);
    void deleteNote(const std::shared_ptr<ZVRDeleteNoteReq> &record,
                    ZVRServiceDelegate<ZVRDeleteNoteResp> *owner);
    void getNote(const std::shared_ptr<ZVRGetNoteReq> &record,
                 ZVRServiceDelegate<ZVRGetNoteResp> *owner);

protected:
    // A save's or a deletion's answer decides whether the note is kept pending: read the one
    // way (ZVRAnswerReading).
    bool answerDecidesWhatIsKept() const override { return m_type != Get; }
    void requestFinished(const QJsonObject &json) override;
    void requestFailed(const platform::HttpResponse &response) override;

private:
    int m_type = Save;
    platform::WeakDelegate<ZVRServiceDelegate<ZVRSaveNoteResp>> m_saveOwner;
    platform::WeakDelegate<ZVRServiceDelegate<ZVRDeleteNoteResp>> m_deleteOwner;
    platform::WeakDelegate<ZVRServiceDelegate<ZVRGetNoteResp>> m_getOwner;
};
