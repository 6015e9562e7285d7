#pragma once

#include "Logic/Common/ZVRDiscardQuestion.h"
#include "Logic/Setting/ZVRSocialHost.h"
#include "Models/Requests/ZVRBookReviewByIdRequest.h"
#include "Services/ZVRServiceDelegate.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ZVRBookReviewByIdService;
class ZVRReviewPager;
class ZVRSocialAccounts;

// The review screen without widgets: a book's reviews page by page (nine at a time), the
// publishing of a review by a signed-in reader, the title field's limit and the buttons that
// post the review text to Sina Weibo and Tencent Weibo through the shared social accounts
// (ZVRSocialAccounts: an unbound account signs in first, then the post follows by itself; a
// button that posted stays disabled while the screen lives). "返回" with a review or a title
// typed asks before the screen goes (DiscardQuestion, "取消" / "放弃").
class ZVRReviewModel : public QObject, public ZVRServiceDelegate<ZVRBookReviewByIdRequest> {
    Q_OBJECT
public:
    static constexpr int kPageSize = 9;
    static constexpr int kTitleLimit = 20;    // UTF-16 units
    static constexpr int kTencentLimit = 140; // UTF-16 units
    static constexpr int kSignInTag = 10;
    static constexpr int kUploadedTag = 99;
    static inline const QString kReviewTitle = QStringLiteral("图书评论");
    static inline const QString DiscardQuestion = QStringLiteral("书评尚未发表，确定放弃吗？");

    // `bookId`: the book's server id; `total`: the review count the opener knows.
    ZVRReviewModel(qint64 bookId, const QString &total, QObject *parent = nullptr);
    ~ZVRReviewModel() override;

    // The screen's view (the progress overlay and the sign-in pages go over it); set before load.
    void setHost(QObject *host);
    // The screen loaded: the upload record and service, the social accounts, and the first
    // page of the list.
    void load();

    qint64 bookId() const { return m_bookId; }
    ZVRReviewPager *pager() const { return m_pager; }
    // "(共%@条)" with the opener's total.
    QString countText() const;

    // ---- Publishing (the publish button) ----
    // Nobody signed in: the sign-in question. An empty text: "正文不能为空". Otherwise the
    // review (the title as published, the text, now) is uploaded for the account signed in
    // now. The title and text stay on screen until the server accepts the review: then the
    // text field is cleared and "评论成功" closes the screen; a failure shows its message and
    // the screen stays with the review, to be sent again.
    void buttonPressed1(const QString &reviewText, const QString &title = QString());
    // The title a review goes up with: the typed one without the white space around it, at
    // most kTitleLimit units (a pair is never split); "图书评论" when nothing but white space
    // was typed.
    static QString publishedTitle(const QString &typed);
    bool isUploading() const { return m_uploading; }

    // ---- Text fields ----
    struct Edit {
        bool accept = true;
        std::optional<QString> replacedText; // what the field becomes instead
    };
    // A change of the title field: `replacement` for [position, position + length).
    Edit titleShouldChange(const QString &current, int position, int length,
                           const QString &replacement);
    // A change of the review text: a line break is not inserted, it closes the keyboard.
    bool reviewTextShouldChange(const QString &replacement);

    // The review text as it stands now (the screen reports every change).
    void reviewTextChanged(const QString &reviewText);

    // ---- Leaving ("返回") ----
    // `leave` runs at once when nothing typed would be lost, else only on "放弃".
    void backAction(const QString &reviewText, const QString &title, std::function<void()> leave);
    // A review text or a title typed (more than white space): the service holds neither until
    // the review is published, and the screen goes by itself then.
    static bool wouldLoseReview(const QString &reviewText, const QString &title);
    bool isAskingToDiscard() const { return m_discard.isAsking(); }

    // ---- Social networks ----
    ZVRSocialAccounts *accounts() const { return m_accounts; }
    QString sinaButtonTitle() const;
    QString tencentButtonTitle() const;
    bool isSinaButtonEnabled() const { return m_sinaEnabled; }
    bool isTencentButtonEnabled() const { return m_tencentEnabled; }
    // The review text as typed to Sina Weibo; cut to 140 units for Tencent Weibo. An empty
    // text posts nothing; an unbound account signs in first.
    void buttonPressed2(const QString &reviewText);
    void buttonPressed3(const QString &reviewText);
    // The post of each network (the review text as it goes out).
    static QString sinaPostText(const QString &reviewText);
    static QString tencentPostText(const QString &reviewText);

    void requestDidSuccess(const std::shared_ptr<ZVRBookReviewByIdRequest> &reply) override;
    void requestDidFailed(const std::shared_ptr<ZVRBookReviewByIdRequest> &reply) override;

Q_SIGNALS:
    void changed();
    // The review text field is emptied.
    void reviewTextCleared();
    // The keyboard of both fields goes away.
    void keyboardDismissed();
    // The screen goes (after the alert of an accepted review).
    void popRequested();
    // "登录" in the sign-in question: the login screen.
    void loginRequested();

private:
    // The Sina Weibo post of the review text as it stands when the post starts.
    void postToSina();
    // "正文不能为空" with `button`; a progress overlay left by a sign-in comes down.
    void refuseEmptyText(const QString &button);

    qint64 m_bookId = 0;
    QString m_total;
    ZVRReviewPager *m_pager = nullptr;
    std::shared_ptr<ZVRBookReviewByIdRequest> m_upload;
    std::unique_ptr<ZVRBookReviewByIdService> m_uploadService;
    bool m_uploading = false;
    ZVRSocialAccounts *m_accounts = nullptr;
    ZVRSocialHost m_host;
    QString m_reviewText;
    bool m_sinaEnabled = true;
    bool m_tencentEnabled = true;
    ZVRDiscardQuestion m_discard;
};
