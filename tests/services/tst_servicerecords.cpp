// Request and reply records of the web service: error messages, bodies, replies, versions.
#include "Models/Requests/ZVRBannerListRequest.h"
#include "Models/Requests/ZVRBookByIdRequest.h"
#include "Models/Requests/ZVRBookByProductId.h"
#include "Models/Requests/ZVRBookListRequest.h"
#include "Models/Requests/ZVRBookReviewByIdRequest.h"
#include "Models/Requests/ZVRBookReviewRequest.h"
#include "Models/Requests/ZVRBookStateList.h"
#include "Models/Requests/ZVRCatalogRequest.h"
#include "Models/Requests/ZVRCheckUpDateRequest.h"
#include "Models/Requests/ZVRDeleteNoteReq.h"
#include "Models/Requests/ZVRExperience.h"
#include "Models/Requests/ZVRExperienceResp.h"
#include "Models/Requests/ZVRGetBookBuyResp.h"
#include "Models/Requests/ZVRGetNoteResp.h"
#include "Models/Requests/ZVRIosPayResultReq.h"
#include "Models/Requests/ZVRIosProductResp.h"
#include "Models/Requests/ZVRIosRestore.h"
#include "Models/Requests/ZVROrderResp.h"
#include "Models/Requests/ZVRSaveNoteReq.h"
#include "Models/Requests/ZVRUpdateUserInfo.h"
#include "Models/Requests/ZVRUserInfo.h"
#include "Models/ZVRBannerList.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRNote.h"
#include "Services/ZVRService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {
// Encodes the text as UTF-8 and returns the top-level object; text that is not valid JSON, or
// whose root is an array, yields an empty object, so a comparison against an expected object then
// fails instead of crashing.
QJsonObject parse(const QString &text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}
// Same as parse, but for the raw byte literals used as reply fixtures; the pointer becomes the
// QByteArray that fromJson reads.
QJsonObject object(const char *json) {
    return QJsonDocument::fromJson(json).object();
}
} // namespace

// Each private slot is one QtTest case; a slot ending in _data feeds rows to the slot of the same
// name without the suffix, which reads them back with QFETCH by the column names declared there.
class TestServiceRecords : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a server error code with the message a record must show for it; a null
    // QString marks codes that have no message of their own (9, 12, 16, 21 and negatives), which
    // the test slot handles differently.
    void errorCodesCarryTheirMessages_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // Codes 18, 19 and 20 share one message, so it is held once and reused in three rows.
        const QString gone = "该图书已经下架，给您造成不便十分抱歉，请您继续浏览其它图书";
        QTest::newRow("0") << 0 << "成功";
        QTest::newRow("1") << 1 << "设备验证失败";
        QTest::newRow("2") << 2 << "身份验证失败";
        QTest::newRow("3") << 3 << "登录已过期，请重新登录";
        QTest::newRow("4") << 4 << "请求验证失败";
        QTest::newRow("5") << 5 << "未知服务器错误";
        QTest::newRow("6") << 6 << "请求参数错误";
        QTest::newRow("7") << 7 << "注册失败，昵称已用。";
        QTest::newRow("8") << 8 << "注册失败，邮箱已用。";
        QTest::newRow("9 has none") << 9 << QString();
        QTest::newRow("10") << 10 << "请求服务器失败";
        QTest::newRow("11") << 11 << "选定图书为已购图书，请同步即可下载阅读。";
        QTest::newRow("12 has none") << 12 << QString();
        QTest::newRow("16 has none") << 16 << QString();
        QTest::newRow("17") << 17 << "根据相关法律法规和政策，该图书已经下架";
        QTest::newRow("18") << 18 << gone;
        QTest::newRow("19") << 19 << gone;
        QTest::newRow("20") << 20 << gone;
        QTest::newRow("21 has none") << 21 << QString();
        QTest::newRow("negative has none") << -1 << QString();
    }
    // Two checks per row: a fresh record parsed from a reply, and a record whose message was
    // already set before the code changed.
    void errorCodesCarryTheirMessages() {
        QFETCH(int, code);
        QFETCH(QString, message);
        ZVRRequest r;
        // The code is read from the errorCode key of the object; the record also takes the message
        // that belongs to that code.
        r.initWithJSONDictionary(QJsonObject{{"errorCode", code}});
        QCOMPARE(int(r.errorCode), code);
        // The ternary gives back the same value as message; QCOMPARE on QString compares content,
        // so for the null rows the fresh record's message must simply be empty.
        QCOMPARE(r.errorMessage, message.isNull() ? QString() : message);
        // A code without a message leaves the one before it.
        ZVRRequest kept;
        // Seeds the message of code 5 so the next call shows whether it is replaced; the literal
        // compared below is that same code 5 text.
        kept.setErrorCode(ZVRErrorCode::UnknownServerError);
        // The raw int is cast straight to the enum, including -1 and 21, so setErrorCode must
        // accept values outside the listed codes.
        kept.setErrorCode(ZVRErrorCode(code));
        QCOMPARE(kept.errorMessage, message.isNull() ? QString("未知服务器错误") : message);
    }

    // A reply with no errorCode key reads as Success, and succeeded() agrees with that.
    void anAbsentCodeIsSuccess() {
        ZVRRequest r;
        r.initWithJSONDictionary(QJsonObject());
        QCOMPARE(r.errorCode, ZVRErrorCode::Success);
        QVERIFY(r.succeeded());
        // The same record is parsed again; the code sent as the string "3" is accepted and maps to
        // LoginExpired, and it replaces the earlier Success.
        r.initWithJSONDictionary(QJsonObject{{"errorCode", "3"}});
        QCOMPARE(r.errorCode, ZVRErrorCode::LoginExpired);
    }

    // Listed phone models each get their own number, "x86" gets 99, and anything else, including a
    // tablet model, "x86_64" and an empty string, falls through to 98.
    void deviceTypesFollowTheModelTable_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("type");
        QTest::newRow("iPhone2,1") << "iPhone2,1" << 4;
        QTest::newRow("iPhone5,2") << "iPhone5,2" << 10;
        QTest::newRow("iPhone7,2") << "iPhone7,2" << 16;
        QTest::newRow("simulator") << "x86" << 99;
        QTest::newRow("tablet") << "iPad3,1" << 98;
        QTest::newRow("desktop") << "x86_64" << 98;
        QTest::newRow("empty") << "" << 98;
    }
    void deviceTypesFollowTheModelTable() {
        QFETCH(QString, model);
        QFETCH(int, type);
        // getDeviceType takes the model string as an argument, so the table can be checked without
        // the real hardware.
        QCOMPARE(ZVRService::getDeviceType(model), type);
    }

    // The identifier must be 32 lowercase hex characters, the width of an MD5 digest in hex, and a
    // second call in the same process must return the same value.
    void theDeviceIdentifierIsStableHex() {
        const QString id = ZVRService::getDeviceToken();
        QCOMPARE(id.size(), 32);
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(id).hasMatch());
        QCOMPARE(ZVRService::getDeviceToken(), id);
        // md5Hex is checked against a fixed digest, which pins its output format (lowercase, no
        // separators) independently of the device identifier.
        QCOMPARE(ZVRService::md5Hex("secret"), QString("5eb65d433a752f20d1da4eb86c784c8a"));
    }

    // getJSONString writes only the fields that were assigned; the text goes through parse before
    // comparing, so key order and whitespace do not matter.
    void bodiesCarryOnlyKeysThatAreSet() {
        ZVRUserInfo login;
        login.email = "a@b.c";
        QCOMPARE(parse(login.getJSONString()), (QJsonObject{{"email", "a@b.c"}}));
        // 98 is the value getDeviceType gives a non-phone model in the table above.
        login.deviceType = 98;
        login.deviceToken = "abc";
        login.password = "pw";
        QCOMPARE(parse(login.getJSONString()), (QJsonObject{{"email", "a@b.c"},
                                                            {"password", "pw"},
                                                            {"deviceType", 98},
                                                            {"deviceToken", "abc"}}));
    }

    void theUploadIsWrittenAsTheJsonWriterMakesIt() {
        ZVRUpdateUserInfo upload;
        upload.accountId = "42";
        // With no books added, bookList is still present as an empty array rather than left out.
        QCOMPARE(parse(upload.getJSONString()).value("bookList").toArray(), QJsonArray());
        // init returns a handle used through ->; the second entry added below is left entirely at
        // its defaults.
        auto book = ZVRUpdateBook::init();
        book->bookId = 9001;
        book->chapterNo = 3;
        book->paragraphNo = 12;
        // readShedule, spelled as it stands, is written under "readSchedule" as text with four
        // decimals, so 0.25 becomes "0.2500"; languageType goes out under the lowercase key
        // "languagetype".
        book->readShedule = 0.25;
        book->timestamp = "2026/12/14 09:00:00";
        book->languageType = 2;
        upload.bookListArray = {book, ZVRUpdateBook::init()};
        const QString text = upload.getJSONString();
        // A slash and a backslash travel as JSON has them: no stripping, no "\/".
        QVERIFY(text.contains("2026/12/14"));
        // The C++ literal is a backslash followed by a slash, so this confirms the writer does not
        // escape slashes.
        QVERIFY(!text.contains("\\/"));
        const QJsonArray list = parse(text).value("bookList").toArray();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).toObject(), (QJsonObject{{"bookId", 9001},
                                                     {"chapterNo", 3},
                                                     {"paragraphNo", 12},
                                                     {"readSchedule", "0.2500"},
                                                     {"timestamp", "2026/12/14 09:00:00"},
                                                     {"languagetype", 2}}));
        // A book with no timestamp omits that key entirely, while readSchedule is always written,
        // as "0.0000" when unset.
        QVERIFY(!list.at(1).toObject().contains("timestamp"));
        QCOMPARE(list.at(1).toObject().value("readSchedule").toString(), QString("0.0000"));

        auto quoted = ZVRUpdateBook::init();
        // A backslash and a double quote must be escaped by the writer so that parsing the body
        // returns exactly the original string.
        quoted->timestamp = "a\\b\"c";
        upload.bookListArray = {quoted};
        QCOMPARE(parse(upload.getJSONString())
                     .value("bookList")
                     .toArray()
                     .at(0)
                     .toObject()
                     .value("timestamp")
                     .toString(),
                 QString("a\\b\"c"));
    }

    void noteItemsCarryTheServerIdOnlyForKnownNotes() {
        ZVRNote note;
        note.bookID = 77;
        note.noteServerID = 500;
        note.startParagraphId = 14;
        note.selectString = "passage";
        note.noteContent = "comment";
        note.modifyTime = "2026-12-01 10:00:00";
        note.language = 1;
        note.startOffset = 2;
        note.endOffset = 9;
        note.chapterID = 1024;
        note.noteStatus = 0;
        // With noteStatus 0 the saved item gets status 1 and no "id" key, even though noteServerID
        // is set; modifyTime goes to lastModified, startParagraphId to segmentId and chapterID to
        // chapterId.
        QJsonObject item = ZVRSaveNoteReq::noteItem(note);
        QVERIFY(!item.contains("id"));
        QCOMPARE(item.value("status").toInt(), 1);
        QCOMPARE(item.value("lastModified").toString(), QString("2026-12-01 10:00:00"));
        QCOMPARE(item.value("segmentId").toInt(), 14);
        QCOMPARE(item.value("chapterId").toInt(), 1024);
        // With noteStatus 2 the same note's item carries noteServerID as "id" (500).
        note.noteStatus = 2;
        item = ZVRSaveNoteReq::noteItem(note);
        QCOMPARE(item.value("id").toInt(), 500);
        // A delete item always has status 0, and its lastModified comes from the time passed in,
        // not from the note's modifyTime.
        item = ZVRDeleteNoteReq::noteItem(note, "2026-12-14 08:00:00");
        QCOMPARE(item.value("status").toInt(), 0);
        QCOMPARE(item.value("lastModified").toString(), QString("2026-12-14 08:00:00"));
    }

    void repliesReadTheirKeys() {
        ZVRUserInfo failed;
        // With a nonzero code the sessionId in the reply is ignored, so fields are read only from
        // successful replies.
        failed.initWithJSONDictionary(object(R"({"errorCode":2,"sessionId":"s"})"));
        QVERIFY(failed.sessionId.isEmpty());
        ZVRUserInfo ok;
        ok.initWithJSONDictionary(object(
            R"({"errorCode":0,"sessionId":"s1","account":{"accountId":7,"accountName":"Li","email":"l@x"}})"));
        QCOMPARE(ok.sessionId, QString("s1"));
        QCOMPARE(ok.accountId, QString("7"));
        QCOMPARE(ok.accountName, QString("Li"));
        QCOMPARE(ok.email, QString("l@x"));

        ZVRBookStateList list;
        // Each bookStateList element gives one entry; the second holds only an empty book, and its
        // defaults are timestamp "0" and isBuy false.
        list.initWithJSONDictionary(object(
            R"({"errorCode":0,"total":2,"bookStateList":[{"book":{"bookServerId":5},"chapterNo":3,"isBuy":true,"languagetype":2,"readSchedule":0.5},{"book":{}}]})"));
        QCOMPARE(list.bookStateList.size(), 2);
        QCOMPARE(list.bookStateList.at(0)->chapterNo, 3);
        QCOMPARE(list.bookStateList.at(0)->isBuy, true);
        QCOMPARE(list.bookStateList.at(0)->languageType, 2);
        // The float literal is needed because readSchedule is compared as a float; 0.5 is exact in
        // both float and double.
        QCOMPARE(list.bookStateList.at(0)->readSchedule, 0.5f);
        QCOMPARE(list.bookStateList.at(1)->timestamp, QString("0"));
        QCOMPARE(list.bookStateList.at(1)->isBuy, false);
        ZVRBookStateList refused;
        // With code 3 the list stays empty even though the reply carries an element.
        refused.initWithJSONDictionary(object(R"({"errorCode":3,"bookStateList":[{}]})"));
        QVERIFY(refused.bookStateList.isEmpty());

        ZVRGetNoteResp notes;
        // A success with no minutes key gives an empty list, not a failure.
        notes.initWithJSONDictionary(object(R"({"errorCode":0})"));
        QVERIFY(notes.minutes.isEmpty());

        ZVRExperienceResp stats;
        stats.initWithJSONDictionary(
            object(R"({"errorCode":0,"ranking":0.42,"useDays":"12","readingQuantity":3})"));
        QVERIFY(stats.readingHabit.isEmpty());
        // fromReply returns an optional-like value that holds the counts when the reply succeeded.
        const auto e = ZVRExperience::fromReply(stats);
        QVERIFY(e);
        QCOMPARE(e->ranking, 0.42);
        QCOMPARE(e->useDays, 12);
        QCOMPARE(e->readingQuantity, 3);

        ZVRBookByIdRequest gone;
        // Code 17 leaves book unset while the message is that code's text; a success with no book
        // key still creates a book with bookServerId 0, so only a null book marks a failed read.
        gone.initWithJSONDictionary(object(R"({"errorCode":17,"book":{"bookServerId":5}})"));
        QVERIFY(!gone.book);
        QCOMPARE(gone.errorMessage, QString("根据相关法律法规和政策，该图书已经下架"));
        ZVRBookByIdRequest empty;
        empty.initWithJSONDictionary(object(R"({"errorCode":0})"));
        QVERIFY(empty.book);
        QCOMPARE(empty.book->bookServerId, qint64(0));
    }

    // Every reply of the store's and the purchase calls reads its code the same way: a code
    // that is not exactly an integer ({"errorCode": 0.5}) is a failed call (10), never a
    // success, and the reply carries none of its records. Numbers of the store's readers that
    // do not fit their fields (a total or a book id of 1e300 or 2^64 + 101, a banner's target
    // type 2^32 + 1) make the reply fail the same way, never 0 or a wrapped value.
    void everyReplyRefusesWhatItCannotRead_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("code");
        // Each name selects a record type and init method in the test slot; every one of them gets
        // the 0.5 row.
        const QStringList readers = {"banners", "list",    "node",    "home",  "catalog",
                                     "book",    "reviews", "review",  "books", "order",
                                     "product", "pay",     "restore", "owned", "feed"};
        for (const QString &r : readers)
            QTest::addRow("%s: code 0.5", qPrintable(r))
                << r << QByteArray(R"({"errorCode":0.5})") << 10;
        // These digits exceed the unsigned 64-bit range, so JSON reads them as a double and no
        // 64-bit integer field can hold them exactly.
        const QByteArray huge = "18446744073709551717";
        QTest::newRow("list: total 1e300")
            << "list" << QByteArray(R"({"errorCode":0,"total":1e300})") << 10;
        QTest::newRow("list: total 2^64+101")
            << "list" << QByteArray(R"({"errorCode":0,"total":)" + huge + "}") << 10;
        QTest::newRow("list: a book id 1e300")
            << "list" << QByteArray(R"({"errorCode":0,"total":1,"bookList":[{"bookId":1e300}]})")
            << 10;
        // Read with the "list" reader: the keywords array must not survive when the total is out
        // of range.
        QTest::newRow("keywords: total 2^64+101")
            << "list" << QByteArray(R"({"errorCode":0,"total":)" + huge + R"(,"keywords":["a"]})")
            << 10;
        // The "fits" rows are controls that must give code 0, which shows the other failures come
        // from the oversized values and not from the structure of the fixture.
        QTest::newRow("list: fits")
            << "list" << QByteArray(R"({"errorCode":0,"total":3,"bookList":[{"bookId":7}]})") << 0;
        QTest::newRow("node: total 1e300")
            << "node" << QByteArray(R"({"errorCode":0,"total":1e300,"books":[]})") << 10;
        QTest::newRow("node: a book id 2^64+101")
            << "node"
            << QByteArray(R"({"errorCode":0,"total":1,"books":[{"bookId":)" + huge + "}]}") << 10;
        QTest::newRow("home: a section id 1e300")
            << "home" << QByteArray(R"({"errorCode":0,"content":[{"id":1e300,"list":[]}]})") << 10;
        // In these fixtures the topic list sits in the second element of content and the new books
        // in the third; the earlier elements are filled only so that position is reached.
        QTest::newRow("home: a topic id 2^64+101")
            << "home"
            << QByteArray(R"({"errorCode":0,"content":[{"id":1},{"list":[{"id":)" + huge + "}]}]}")
            << 10;
        QTest::newRow("home: a new book's id 1e300")
            << "home"
            << QByteArray(
                   R"({"errorCode":0,"content":[{"id":1},{},{"id":2,"list":[{"bookId":1e300}]}]})")
            << 10;
        QTest::newRow("home: fits")
            << "home"
            << QByteArray(R"({"errorCode":0,"content":[{"id":1},{"list":[{"id":4}]},{"id":2}]})")
            << 0;
        // 4294967297 truncated to 32 bits is 1, the same target type as the fits row, so this row
        // tells a wrapped value apart from a refusal.
        QTest::newRow("banners: target type 2^32+1")
            << "banners"
            << QByteArray(
                   R"({"errorCode":0,"bannerList":[{"targetType":4294967297,"targetSource":"5"}]})")
            << 10;
        QTest::newRow("banners: fits")
            << "banners" << QByteArray(R"({"errorCode":0,"bannerList":[{"targetType":1}]})") << 0;
        // The feed is read from the raw JSON text through initWithJonString, not from the parsed
        // object.
        QTest::newRow("feed: target type 2^32+1")
            << "feed"
            << QByteArray(R"({"errorCode":0,"advertisementList":[{"targetType":4294967297}]})")
            << 10;
    }
    void everyReplyRefusesWhatItCannotRead() {
        QFETCH(QString, reader);
        QFETCH(QByteArray, json);
        QFETCH(int, code);
        const QJsonObject o = QJsonDocument::fromJson(json).object();
        // Guards the fixture: an empty object would silently test the absent-code path instead of
        // the intended row.
        QVERIFY(!o.isEmpty());
        // Starts at -1, so a reader name that matches no branch fails the comparison, because
        // every expected code is 0 or 10.
        int got = -1;
        bool records = false; // the reply still carries a record
        // Takes a temporary, parses it and records its code; the returned pointer is valid only
        // until the end of the full expression that made the temporary, so each caller reads its
        // record within that same expression.
        const auto read = [&](auto &&r) {
            r.initWithJSONDictionary(o);
            got = int(r.errorCode);
            return &r;
        };
        // These three readers share ZVRBookListRequest and differ only in the init method used.
        if (reader == "list" || reader == "node" || reader == "home") {
            ZVRBookListRequest r;
            if (reader == "list")
                r.initWithJSONDictionary(o);
            else if (reader == "node")
                r.initSpecialBookListWithJSONDictionary(o);
            else
                r.initWithNewRecommendJSONDictionary(o);
            got = int(r.errorCode);
            // Any nonzero total or set member counts as a carried record.
            records = r.total || r.bookList || r.bookList1 || r.bookList2 || r.keywordsArray ||
                      r.sid1 || r.sid2;
        } else if (reader == "banners") {
            records = bool(read(ZVRBannerListRequest())->bannerList);
        } else if (reader == "feed") {
            const ZVRBannerList feed = ZVRBannerList::initWithJonString(QString::fromUtf8(json));
            got = feed.errorCode;
            records = !feed.bannerList.isEmpty();
        } else if (reader == "catalog") {
            // For these readers only the code is checked; records stays false.
            read(ZVRCatalogRequest());
        } else if (reader == "book") {
            records = bool(read(ZVRBookByIdRequest())->book);
        } else if (reader == "reviews") {
            read(ZVRBookReviewRequest());
        } else if (reader == "review") {
            read(ZVRBookReviewByIdRequest());
        } else if (reader == "books") {
            records = !read(ZVRBookByProductId())->bookList.isEmpty();
        } else if (reader == "order") {
            read(ZVROrderResp());
        } else if (reader == "product") {
            read(ZVRIosProductResp());
        } else if (reader == "pay") {
            read(ZVRIosPayResultReq());
        } else if (reader == "restore") {
            read(ZVRIosRestore());
        } else if (reader == "owned") {
            read(ZVRGetBookBuyResp());
        }
        QCOMPARE(got, code);
        // Records are checked only on failing rows, because the fits rows may legitimately carry
        // them.
        if (code != 0)
            QVERIFY(!records);
    }

    // A number that does not fit its field never reads as 0 or as a wrapped value: the reply
    // becomes a failed call (code 10) and carries none of its records.
    void numbersOutOfRangeMakeTheReplyFail_data() {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("code");
        QTest::newRow("error code 1e300")
            << QByteArray("plain") << QByteArray(R"({"errorCode":1e300})") << 10;
        QTest::newRow("error code -1e300")
            << QByteArray("plain") << QByteArray(R"({"errorCode":-1e300})") << 10;
        // 2^32 truncated to 32 bits becomes 0, which would read as success.
        QTest::newRow("error code 2^32 (wraps to 0)")
            << QByteArray("plain") << QByteArray(R"({"errorCode":4294967296})") << 10;
        QTest::newRow("error code as forty digits")
            << QByteArray("plain")
            << QByteArray(R"({"errorCode":"1234567890123456789012345678901234567890"})") << 10;
        // The largest int must be kept exactly, so the limit is the int range and unlisted large
        // codes pass through unchanged.
        QTest::newRow("error code 2^31-1 fits")
            << QByteArray("plain") << QByteArray(R"({"errorCode":2147483647})") << 2147483647;
        // A code that is not exactly an integer cannot say whether the call succeeded.
        QTest::newRow("error code 3.9")
            << QByteArray("plain") << QByteArray(R"({"errorCode":3.9})") << 10;
        QTest::newRow("error code 0.5")
            << QByteArray("plain") << QByteArray(R"({"errorCode":0.5})") << 10;
        QTest::newRow("error code -0.5")
            << QByteArray("plain") << QByteArray(R"({"errorCode":-0.5})") << 10;
        QTest::newRow("error code as text 0.5")
            << QByteArray("plain") << QByteArray(R"({"errorCode":"0.5"})") << 10;
        QTest::newRow("error code as text 0abc")
            << QByteArray("plain") << QByteArray(R"({"errorCode":"0abc"})") << 10;
        // A boolean is refused, while the text " 7 " is read as 7 once its spaces are trimmed,
        // unlike "0abc" and "0.5".
        QTest::newRow("error code true")
            << QByteArray("plain") << QByteArray(R"({"errorCode":true})") << 10;
        QTest::newRow("error code as text 7")
            << QByteArray("plain") << QByteArray(R"({"errorCode":" 7 "})") << 7;
        // 3.0 is integral, so it is read as 3; null counts as an absent key and gives success.
        QTest::newRow("error code 3.0 is 3")
            << QByteArray("plain") << QByteArray(R"({"errorCode":3.0})") << 3;
        QTest::newRow("error code null is none")
            << QByteArray("plain") << QByteArray(R"({"errorCode":null})") << 0;
        // These counts must fit a 32-bit int: 2^31 fails, while 2^31-1 and -2^31 (row "counts at
        // their limits") are kept.
        QTest::newRow("readingQuantity 1e300")
            << QByteArray("experience")
            << QByteArray(R"({"errorCode":0,"readingQuantity":1e300,"useDays":2})") << 10;
        QTest::newRow("useDays 2^31")
            << QByteArray("experience")
            << QByteArray(R"({"errorCode":0,"readingQuantity":1,"useDays":2147483648})") << 10;
        QTest::newRow("useDays as text beyond 64 bits")
            << QByteArray("experience")
            << QByteArray(R"({"errorCode":0,"useDays":"99999999999999999999"})") << 10;
        QTest::newRow("counts at their limits")
            << QByteArray("experience")
            << QByteArray(R"({"errorCode":0,"readingQuantity":2147483647,"useDays":-2147483648})")
            << 0;
        // One bad element among good ones fails the whole reply, and the state list is then left
        // empty.
        QTest::newRow("a state's chapter beyond 32 bits")
            << QByteArray("states")
            << QByteArray(R"({"errorCode":0,"bookStateList":[{"chapterNo":1},{"chapterNo":1e12}]})")
            << 10;
        QTest::newRow("a state's book id 1e300")
            << QByteArray("states")
            << QByteArray(R"({"errorCode":0,"bookStateList":[{"book":{"bookId":1e300}}]})") << 10;
        // segmentId is read into 64 bits: 1e19 exceeds the signed 64-bit maximum of about 9.22e18,
        // while the note id must fit 32 bits, so 2^31 fails.
        QTest::newRow("a note's paragraph 1e19")
            << QByteArray("notes")
            << QByteArray(R"({"errorCode":0,"minutes":[{"id":1,"segmentId":1e19}]})") << 10;
        QTest::newRow("a note's id 2^31")
            << QByteArray("notes") << QByteArray(R"({"errorCode":0,"minutes":[{"id":2147483648}]})")
            << 10;
        // 2^62 is exactly representable as a double, so it survives the JSON number path; the test
        // slot checks the exact value.
        QTest::newRow("a note's paragraph 2^62 fits 64 bits")
            << QByteArray("notes")
            << QByteArray(R"({"errorCode":0,"minutes":[{"id":1,"segmentId":4611686018427387904}]})")
            << 0;
        // A discountType of 1e10 is beyond 32 bits, so the single book is dropped.
        QTest::newRow("the single book's discount type 1e10")
            << QByteArray("book")
            << QByteArray(R"({"errorCode":0,"book":{"bookId":5,"discountType":1e10}})") << 10;
    }
    void numbersOutOfRangeMakeTheReplyFail() {
        QFETCH(QByteArray, kind);
        QFETCH(QByteArray, json);
        QFETCH(int, code);
        const QJsonObject o = QJsonDocument::fromJson(json).object();
        QVERIFY(!o.isEmpty());
        if (kind == "plain") {
            ZVRRequest r;
            r.initWithJSONDictionary(o);
            QCOMPARE(int(r.errorCode), code);
            // On failure the message is the RequestFailed text, replacing any message the raw code
            // might have had.
            if (code == 10)
                QCOMPARE(r.errorMessage,
                         ZVRRequest::messageForErrorCode(ZVRErrorCode::RequestFailed));
        } else if (kind == "experience") {
            ZVRExperienceResp r;
            r.initWithJSONDictionary(o);
            QCOMPARE(int(r.errorCode), code);
            // fromReply holds a value exactly when the reply succeeded.
            QCOMPARE(ZVRExperience::fromReply(r).has_value(), code == 0);
        } else if (kind == "states") {
            ZVRBookStateList r;
            r.initWithJSONDictionary(o);
            QCOMPARE(int(r.errorCode), code);
            QCOMPARE(r.bookStateList.isEmpty(), code != 0);
        } else if (kind == "notes") {
            ZVRGetNoteResp r;
            r.initWithJSONDictionary(o);
            QCOMPARE(int(r.errorCode), code);
            QCOMPARE(r.minutes.isEmpty(), code != 0);
            if (code == 0)
                QCOMPARE(r.minutes.first()->startParagraphId, qint64(1) << 62);
        } else {
            ZVRBookByIdRequest r;
            r.initWithJSONDictionary(o);
            QCOMPARE(int(r.errorCode), code);
            QCOMPARE(bool(r.book), code == 0);
        }
    }

    // Components are compared as numbers, so "1.10" comes after "1.9" even though it sorts before
    // it as text; a missing component counts as 0 and a trailing non-digit suffix is ignored.
    void versionsCompareAsNumbers_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("1.10 after 1.9") << "1.10"
                                        << "1.9" << 1;
        QTest::newRow("equal") << "2.0.1"
                               << "2.0.1" << 0;
        QTest::newRow("missing component is 0") << "1.2"
                                                << "1.2.0" << 0;
        QTest::newRow("shorter before longer") << "1.2"
                                               << "1.2.1" << -1;
        QTest::newRow("major wins") << "2.0"
                                    << "1.99" << 1;
        QTest::newRow("suffix ignored") << "1.3beta"
                                        << "1.3" << 0;
    }
    void versionsCompareAsNumbers() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        const int result = ZVRCheckUpDateRequest::compareVersions(a, b);
        // Only the sign of the result is specified, so it is reduced to -1, 0 or 1 before
        // comparing.
        QCOMPARE(result < 0 ? -1 : result > 0 ? 1 : 0, order);
        const int reverse = ZVRCheckUpDateRequest::compareVersions(b, a);
        // Swapping the arguments must flip the sign, which catches a comparison that is not
        // antisymmetric.
        QCOMPARE(reverse < 0 ? -1 : reverse > 0 ? 1 : 0, -order);
    }

    // Being behind latest gates everything: equal to latest gives None even below minimum, behind
    // latest but at or above minimum gives Optional, below minimum gives Forced, and an empty
    // latest gives None.
    void updateOffers_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<int>("offer");
        using O = ZVRCheckUpDateRequest::UpdateOffer;
        QTest::newRow("1.10 is not behind 1.9") << "1.10"
                                                << "1.9"
                                                << "1.0" << int(O::None);
        QTest::newRow("equal to latest, below minimum") << "1.2"
                                                        << "1.2"
                                                        << "1.5" << int(O::None);
        QTest::newRow("behind latest") << "1.9"
                                       << "1.10"
                                       << "1.0" << int(O::Optional);
        QTest::newRow("below minimum") << "1.9"
                                       << "2.1"
                                       << "1.10" << int(O::Forced);
        QTest::newRow("no answer") << "1.0"
                                   << ""
                                   << "" << int(O::None);
    }
    void updateOffers() {
        QFETCH(QString, current);
        QFETCH(QString, latest);
        QFETCH(QString, minimum);
        QFETCH(int, offer);
        ZVRCheckUpDateRequest r;
        r.theLastVersion = latest;
        r.minimumVersion = minimum;
        // The offer is cast to int because the data column is declared as int.
        QCOMPARE(int(r.updateOfferFor(current)), offer);
    }
};

// QTEST_MAIN supplies main, which runs every slot; the moc include is needed because the Q_OBJECT
// class is defined in this .cpp.
QTEST_MAIN(TestServiceRecords)
#include "tst_servicerecords.moc"
