#pragma once

#include <QString>

#include <memory>

class ZVRRequest;

// Small operations many parts need: the signed-in state, showing a server error, storing covers
// the image cache holds, deleting a book's data, the sample book's page files, the time as text,
// the account's font size and a refused download's code. (Uploading reading positions, which
// needs a service, is ZVRReadingStateUpload's.) Main thread only.
class ZVRCommon {
public:
    static ZVRCommon &sharedCommon();
    // Test hook: drops the instance.
    static void reset();

    // True when the user defaults "accountID" and "sessionID" are both set.
    static bool isAccountLogin();
    // Whether the program has a web service to talk to (a configured "ServerHost", or the demo
    // service of this run). Without one it says so once (NoWebServiceMessage) and the calls
    // that fail for it raise no alert of their own.
    static bool hasWebService();
    static inline const QString NoWebServiceMessage =
        QStringLiteral("未配置网络服务，书城、登录和同步暂不可用；书架上的书可以照常阅读。");
    // Shows the alert "提示" with the record's message and the button "确认"; nothing for 0,
    // nor for 3 (a lapsed sign-in: the silent re-login of the service layer has either renewed
    // the session or said so once and offered the login screen), nor for 10 when there is no web
    // service at all (said once at start), nor while the same message's alert is still shown.
    // For 10 (no answer) the network is asked first: when the service's host does not answer
    // either, the offline state is the one message (ZVRNetworkMessages) and no alert shows.
    static void alterErrorMessage(const ZVRRequest &record);
    static void alterNoNetwork();

    // Stores as cover files the pictures the image cache already holds for books whose cover
    // is still a URL, and clears those URLs.
    static void updateBookCoverForDownloadBook();
    // Deletes the book's bookmarks, reading states, book and price rows, the server positions
    // of books no longer stored, the book's folder and its partial download. True only when every
    // step succeeded. A download of the book that is running must be stopped first.
    static bool deleteBookData(qint64 bookId);
    // The file's content decoded from Base64 as UTF-8 HTML, with every "stylesheet.css"
    // followed by "?version=" and the current time; a null text when the file is missing or
    // is not Base64 text.
    static QString decodeBase64forFile(const QString &path);
    // Replaces the file's content by its Base64 text; false when it cannot be read or written.
    static bool encodeBase64forFile(const QString &path);
    // Now as "yyyy-MM-dd HH:mm:ss", local time.
    static QString currentTimeStr();
    // The account's reading font size, 16 to 20; any other stored value becomes 18 and is saved.
    static int fontSizeOfCurrentAccount();
    // The "errorCode" of the JSON record a refused download left as the book's "<id>.zip";
    // 0 when the file is missing, is no JSON or has no such key.
    static int getDownloadErrorCode(qint64 bookId);
    void getappId() {}

private:
    ZVRCommon();
    static void showErrorAlert(const QString &message);

    // The last error alert and its message.
    quint64 m_errorAlert = 0;
    QString m_errorMessage;
};
