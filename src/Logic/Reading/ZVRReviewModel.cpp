/*
 * Drives the review screen. The constructor joins the pager's and the accounts' `changed` into one
 * signal and links the accounts' ready and posted signals to posting and to disabling buttons.
 * `load` builds one upload request and service. `buttonPressed1` fills that request and sends it,
 * and `m_uploading` stays set until the service calls back here. `m_reviewText` is state that
 * several paths share: the buttons and `reviewTextChanged` set it, the handlers that post after a
 * sign-in read it, and a successful upload clears it.
 */
#include "Logic/Reading/ZVRReviewModel.h"

#include "Logic/Reading/ZVRReviewPager.h"
#include "Logic/Reading/ZVRTextCut.h"
#include "Logic/Setting/ZVRSocialAccounts.h"
#include "Logic/Setting/ZVRSocialHost.h"
#include "Models/Requests/ZVRBookReviewByIdRequest.h"
#include "Models/ZVRBookReview.h"
#include "Platform/UserDefaults.h"
#include "Services/ZVRBookReviewByIdService.h"
#include "Utils/ZVRAlertUtil.h"
#include "Utils/ZVRCommon.h"

#include <QDateTime>

ZVRReviewModel::ZVRReviewModel(qint64 bookId, const QString &total, QObject *parent)
    : QObject(parent), m_bookId(bookId), m_total(total),
      m_pager(new ZVRReviewPager(bookId, kPageSize, kPageSize, this)),
      m_accounts(new ZVRSocialAccounts(ZVRSocialAccounts::Role::Posting, nullptr, this)),
      m_discard(this, DiscardQuestion) {
    // Forwarding both children's `changed` lets the view listen to this one signal only.
    connect(m_pager, &ZVRReviewPager::changed, this, &ZVRReviewModel::changed);
    connect(m_accounts, &ZVRSocialAccounts::changed, this, &ZVRReviewModel::changed);
    // Sina Weibo: once signed in and looked up, the post follows by itself.
    connect(m_accounts, &ZVRSocialAccounts::sinaReadyToPost, this, &ZVRReviewModel::postToSina);
    // Tencent Weibo: the button is pressed again (now bound, so the post follows).
    connect(m_accounts, &ZVRSocialAccounts::tencentReadyToPost, this,
            [this] { buttonPressed3(m_reviewText); });
    // Once a network has posted, its button stays disabled. Nothing here sets the flag back.
    connect(m_accounts, &ZVRSocialAccounts::sinaPosted, this, [this] {
        m_sinaEnabled = false;
        Q_EMIT changed();
    });
    connect(m_accounts, &ZVRSocialAccounts::tencentPosted, this, [this] {
        m_tencentEnabled = false;
        Q_EMIT changed();
    });
}

ZVRReviewModel::~ZVRReviewModel() = default;

void ZVRReviewModel::setHost(QObject *host) {
    // `m_host` is used only to take the progress overlay down. The accounts use the host for their
    // own sign-in pages.
    m_host.setHost(host);
    m_accounts->setHost(host);
}

void ZVRReviewModel::load() {
    // The request is reused by every publish. Only the review, and the account refreshed at each
    // publish, change on it.
    m_upload = std::make_shared<ZVRBookReviewByIdRequest>();
    m_upload->accountId =
        platform::UserDefaults::standard().stringForKey(QStringLiteral("accountID"));
    m_upload->bookId = m_bookId;
    m_uploadService = std::make_unique<ZVRBookReviewByIdService>();
    // Delegating to this object routes the upload's answer to `requestDidSuccess` and
    // `requestDidFailed`.
    m_uploadService->setDelegate(this);
    m_accounts->load();
    m_pager->loadFirstPage();
}

void ZVRReviewModel::backAction(const QString &reviewText, const QString &title,
                                std::function<void()> leave) {
    // `wouldLoseReview` decides whether `leave` runs at once or waits for the discard question.
    m_discard.leave(wouldLoseReview(reviewText, title), std::move(leave));
}

bool ZVRReviewModel::wouldLoseReview(const QString &reviewText, const QString &title) {
    // White space alone counts as nothing typed: ("  ", "") gives false, while ("", "a") gives
    // true.
    return !reviewText.trimmed().isEmpty() || !title.trimmed().isEmpty();
}

QString ZVRReviewModel::countText() const {
    // The opener's string goes in unchanged, not the pager's total: "12" becomes "(共12条)".
    return QStringLiteral("(共%1条)").arg(m_total);
}

QString ZVRReviewModel::publishedTitle(const QString &typed) {
    const QString title = typed.trimmed();
    // "  Hi  " becomes "Hi". "   " becomes kReviewTitle. A 25-unit title is cut to its first 20
    // units.
    return title.isEmpty() ? kReviewTitle : ZVRTextCut::left(title, kTitleLimit);
}

void ZVRReviewModel::buttonPressed1(const QString &reviewText, const QString &title) {
    // Only the upload callbacks clear this flag, so a second press during an upload is ignored.
    if (m_uploading)
        return; // one review on its way at a time
    if (!ZVRCommon::isAccountLogin()) {
        // With index 1 being the "登录" button, only that answer asks for the login screen.
        ZVRAlertUtil::showAlertView(
            QStringLiteral("请登录后使用"), QString(), this,
            [this](int index) {
                if (index == 1)
                    Q_EMIT loginRequested();
            },
            QStringLiteral("取消"), QStringLiteral("登录"), kSignInTag);
        return;
    }
    if (reviewText.isEmpty()) {
        ZVRAlertUtil::showAlertView(QString(), QStringLiteral("正文不能为空"), nullptr, {},
                                    QStringLiteral("Ok"), QString());
        return;
    }
    // This covers a publish made before the screen called `load`.
    if (!m_upload)
        load();
    auto review = std::make_shared<ZVRBookReview>();
    review->title = publishedTitle(title);
    review->comment = reviewText;
    // The time is taken as local time when the button is pressed, not when the server accepts the
    // review.
    review->commentTime =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    m_upload->bookReview = review;
    // The account as it is now: the reader may have signed in from this screen.
    m_upload->accountId =
        platform::UserDefaults::standard().stringForKey(QStringLiteral("accountID"));
    m_uploading = true;
    // The text is kept for the social posts until a successful upload clears it.
    m_reviewText = reviewText;
    m_uploadService->uploadBookReview(m_upload);
    // The title and text stay on screen until the server has accepted the review.
    Q_EMIT keyboardDismissed();
    Q_EMIT changed();
}

ZVRReviewModel::Edit ZVRReviewModel::titleShouldChange(const QString &current, int position,
                                                       int length, const QString &replacement) {
    // A lone line break returns the default Edit (accept, no replacement) before any length check.
    if (replacement == QLatin1String("\n"))
        return Edit{};
    // Clamping keeps the replace within the string: position 30 in a 10-unit title gives from 10
    // and count 0, which appends.
    const int from = std::clamp(position, 0, int(current.size()));
    const int count = std::clamp(length, 0, int(current.size()) - from);
    const QString changed = QString(current).replace(from, count, replacement);
    // Example: a title of 18 units plus a 5-unit insertion gives 23, which is over 20, so the
    // alert shows, the edit is refused and the field becomes the first 20 units.
    if (changed.size() <= kTitleLimit)
        return Edit{};
    ZVRAlertUtil::showAlertView(QString(), QStringLiteral("超过最大字数不能输入了"), nullptr, {},
                                QStringLiteral("Ok"), QString());
    return Edit{false, ZVRTextCut::left(changed, kTitleLimit)};
}

bool ZVRReviewModel::reviewTextShouldChange(const QString &replacement) {
    if (replacement == QLatin1String("\n")) {
        Q_EMIT keyboardDismissed();
        return false;
    }
    return true;
}

void ZVRReviewModel::reviewTextChanged(const QString &reviewText) {
    // The ready-to-post handlers read this copy, so it must follow every edit.
    m_reviewText = reviewText;
}

QString ZVRReviewModel::sinaButtonTitle() const {
    return m_accounts->sinaButtonTitle();
}

QString ZVRReviewModel::tencentButtonTitle() const {
    return m_accounts->tencentButtonTitle();
}

QString ZVRReviewModel::sinaPostText(const QString &reviewText) {
    return reviewText;
}

QString ZVRReviewModel::tencentPostText(const QString &reviewText) {
    // Only Tencent Weibo is cut; the Sina Weibo text goes out whole.
    return ZVRTextCut::left(reviewText, kTencentLimit);
}

void ZVRReviewModel::buttonPressed2(const QString &reviewText) {
    // The keyboard goes away before the empty check, so a refused press closes it too.
    Q_EMIT keyboardDismissed();
    if (reviewText.isEmpty()) {
        refuseEmptyText(QStringLiteral("Ok"));
        return;
    }
    // `postToSina` reads this copy, also when it runs later from `sinaReadyToPost` after a
    // sign-in.
    m_reviewText = reviewText;
    // A network without its settings explains itself when asked to post.
    if (!m_accounts->isSinaConfigured() || m_accounts->isSinaBound())
        postToSina();
    else
        m_accounts->loginToSina();
}

void ZVRReviewModel::refuseEmptyText(const QString &button) {
    // After a sign-in the overlay of the post that is not going out comes down.
    m_host.hideProgress();
    ZVRAlertUtil::showAlertView(QString(), QStringLiteral("正文不能为空"), nullptr, {}, button,
                                QString());
}

void ZVRReviewModel::postToSina() {
    // The text may have gone while the sign-in ran (published meanwhile): nothing to post.
    if (m_reviewText.isEmpty()) {
        refuseEmptyText(QStringLiteral("确定"));
        return;
    }
    // The text posted is `m_reviewText` as it stands when posting starts, not as it stood at the
    // press.
    m_accounts->postToSina(sinaPostText(m_reviewText));
}

void ZVRReviewModel::buttonPressed3(const QString &reviewText) {
    Q_EMIT keyboardDismissed();
    if (reviewText.isEmpty()) {
        refuseEmptyText(QStringLiteral("Ok"));
        return;
    }
    // Stored so that `tencentReadyToPost` can press again with the same text after the account is
    // bound.
    m_reviewText = reviewText;
    if (!m_accounts->isTencentConfigured() || m_accounts->isTencentBound())
        m_accounts->postToTencent(tencentPostText(reviewText));
    else
        m_accounts->loginToTencent();
}

void ZVRReviewModel::requestDidSuccess(const std::shared_ptr<ZVRBookReviewByIdRequest> &) {
    m_uploading = false;
    m_reviewText.clear();
    Q_EMIT reviewTextCleared();
    // `popRequested` follows any answer to the success alert.
    ZVRAlertUtil::showAlertView(
        QString(), QStringLiteral("评论成功"), this, [this](int) { Q_EMIT popRequested(); },
        QStringLiteral("确定"), QString(), kUploadedTag);
    Q_EMIT changed();
}

void ZVRReviewModel::requestDidFailed(const std::shared_ptr<ZVRBookReviewByIdRequest> &reply) {
    m_uploading = false;
    // The review stays on screen to be sent again; the screen stays. A lapsed sign-in that could
    // not be renewed has been told by the service layer, with the login offered.
    if (reply && reply->errorCode == ZVRErrorCode::LoginExpired) {
        Q_EMIT changed();
        return;
    }
    // A null reply shows the alert with an empty message.
    ZVRAlertUtil::showAlertView(QString(), reply ? reply->errorMessage : QString(), this, {},
                                QStringLiteral("确定"), QString(), kUploadedTag);
    Q_EMIT changed();
}
