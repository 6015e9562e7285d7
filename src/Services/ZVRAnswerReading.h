#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <optional>

namespace platform {
struct HttpResponse;
}

// The one reading of a web service answer whose word makes the program delete or overwrite what
// it keeps: the verification of a receipt, the restore, the uploads and deletions of notes,
// reviews, reading states and reading time, and a book's download (which asks about the receipt
// it goes with). Only a plain yes lets go of anything kept.
//  - Yes: a 2xx answer whose body is a JSON object with "errorCode" present and exactly the
//    integer 0.
//  - Refusal: an answer below HTTP 500 whose body is a JSON object with an integer "errorCode"
//    other than 0, whatever its status (a 400 with {"errorCode": 6} refuses as a 200 does).
//  - Absence: anything else: no connection, a time-out, HTTP 500 and above, a body that is not a
//    JSON object, a JSON object without a usable code ({}, {"errorCode": null},
//    {"errorCode": "0"}, 0.5), and a code 0 under a status that is not 2xx.
struct ZVRAnswerReading {
    enum class Kind { Yes, Refusal, Absence };
    Kind kind = Kind::Absence;
    // 0 for a yes, the refusal's code, 10 for an absence.
    int code = 10;
    // The answer's JSON object (empty when it had none), and whether it was one.
    QJsonObject json;
    bool isObject = false;

    bool isYes() const { return kind == Kind::Yes; }
    bool isRefusal() const { return kind == Kind::Refusal; }
    bool isAbsence() const { return kind == Kind::Absence; }

    // `status` 0: nothing was answered.
    static ZVRAnswerReading of(int status, const QByteArray &body);
    static ZVRAnswerReading of(const platform::HttpResponse &response);
    // The error code of a JSON object when it is a JSON number that is exactly an integer of 32
    // bits; none when it is missing, null, text, a fraction or out of range.
    static std::optional<int> codeOf(const QJsonObject &json);
    // A withdrawal of the book (codes 17 to 20): the book's state, not a word on a receipt.
    static bool isWithdrawal(int code) { return code >= 17 && code <= 20; }
};
