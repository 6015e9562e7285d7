#include "Logic/Reading/ZVRReviewModel.h"

#include "Logic/Reading/ZVRReviewPager.h"
#include "Logic/Reading/ZVRTextCut.h"
#include "Models/Requests/ZVRBookReviewByIdRequest.h"
#include "Models/ZVRBookReview.h"
#include "Platform/UserDefaults.h"
#include "Services/ZVRBookReviewByIdService.h"
#include "Utils/ZVRAlertUtil.h"
#include "Utils/ZVRCommon.h"

#include <QDateTime>

ZVRReviewModel::ZVRReviewModel(qint64 bookId, const QString &total, QObject *parent)
    : QObject(parent), m_bookId(bookId), m_total(total),
      m_pager(new ZVRReviewPager(bookId, kPageSize, kPageSize, this)) {
    connect(m_pager, &ZVRReviewPager::changed, this, &ZVRReviewModel::changed);
}

ZVRReviewModel::~ZVRReviewModel() = default;

void ZVRReviewModel::load() {
    m_upload = std::make_shared<ZVRBookReviewByIdRequest>();
    m_upload->accountId =
        platform::UserDefaults::standard().stringForKey(QStringLiteral("accountID"));
    m_upload->bookId = m_bookId;
    m_uploadService = std::make_unique<ZVRBookReviewByIdService>();
    m_uploadService->setDelegate(this);
    m_pager->loadFirstPage();
}

QString ZVRReviewModel::countText() const {
    return QStringLiteral("(共%1条)").arg(m_total);
}

void ZVRReviewModel::buttonPressed1(const QString &reviewText) {
    if (!ZVRCommon::isAccountLogin()) {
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
    if (!m_upload)
        load();
    auto review = std::make_shared<ZVRBookReview>();
    review->title = kReviewTitle;
    review->comment = reviewText;
    review->commentTime =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    m_upload->bookReview = review;
    m_uploading = true;
    m_uploadService->uploadBookReview(m_upload);
    Q_EMIT reviewTextCleared();
    Q_EMIT keyboardDismissed();
}

ZVRReviewModel::Edit ZVRReviewModel::titleShouldChange(const QString &current, int position,
                                                       int length, const QString &replacement) {
    if (replacement == QLatin1String("\n"))
        return Edit{};
    const int from = std::clamp(position, 0, int(current.size()));
    const int count = std::clamp(length, 0, int(current.size()) - from);
    const QString changed = QString(current).replace(from, count, replacement);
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

QString ZVRReviewModel::sinaButtonTitle() const {
    return QStringLiteral("新浪微博 (未关联)");
}

QString ZVRReviewModel::tencentButtonTitle() const {
    return QStringLiteral("腾讯微博 (未关联)");
}

QString ZVRReviewModel::sinaPostText(const QString &reviewText) {
    return reviewText;
}

QString ZVRReviewModel::tencentPostText(const QString &reviewText) {
    return ZVRTextCut::left(reviewText, kTencentLimit);
}

void ZVRReviewModel::buttonPressed2(const QString &reviewText) {
    Q_EMIT keyboardDismissed();
    if (reviewText.isEmpty()) {
        ZVRAlertUtil::showAlertView(QString(), QStringLiteral("正文不能为空"), nullptr, {},
                                    QStringLiteral("Ok"), QString());
        return;
    }
    Q_EMIT sinaPostRequested(sinaPostText(reviewText));
}

void ZVRReviewModel::buttonPressed3(const QString &reviewText) {
    Q_EMIT keyboardDismissed();
    if (reviewText.isEmpty()) {
        ZVRAlertUtil::showAlertView(QString(), QStringLiteral("正文不能为空"), nullptr, {},
                                    QStringLiteral("Ok"), QString());
        return;
    }
    Q_EMIT tencentPostRequested(tencentPostText(reviewText));
}

void ZVRReviewModel::requestDidSuccess(const std::shared_ptr<ZVRBookReviewByIdRequest> &) {
    uploaded(QStringLiteral("评论成功"));
}

void ZVRReviewModel::requestDidFailed(const std::shared_ptr<ZVRBookReviewByIdRequest> &reply) {
    uploaded(reply ? reply->errorMessage : QString());
}

void ZVRReviewModel::uploaded(const QString &message) {
    m_uploading = false;
    ZVRAlertUtil::showAlertView(
        QString(), message, this, [this](int) { Q_EMIT popRequested(); }, QStringLiteral("确定"),
        QString(), kUploadedTag);
    Q_EMIT changed();
}
