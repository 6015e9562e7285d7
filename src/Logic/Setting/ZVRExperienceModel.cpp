/*
 * Turns the web service's reading record into what the page shows. queryBookList starts a service
 * call, and its answer arrives at requestDidSuccess or requestDidFailed. Those set the page, bins,
 * flags and record, hide the progress overlay and emit changed. After that the view reads the text
 * and chart getters. Every server figure passes through whole(), so it stays within the int range.
 */
#include "Logic/Setting/ZVRExperienceModel.h"

#include "Models/Requests/ZVRExperienceReq.h"
#include "Models/Requests/ZVRExperienceResp.h"
#include "Platform/UserDefaults.h"
#include "Platform/social/SharingKit.h"
#include "Services/ZVRExperienceService.h"
#include "Utils/ZVRPlistUtil.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// The whole part of a number from the server, kept within an int.
qint64 whole(double v) {
    // NaN and infinities give 0. Other values are clamped to the int range and then truncated, so
    // 3e10 gives 2147483647 and -2.7 gives -2.
    if (!std::isfinite(v))
        return 0;
    constexpr double lo = double(std::numeric_limits<int>::min());
    constexpr double hi = double(std::numeric_limits<int>::max());
    return qint64(std::trunc(std::clamp(v, lo, hi)));
}
double numberOf(const QJsonValue &v) {
    if (v.isDouble())
        return v.toDouble();
    // A numeric text such as " 12 " counts as 12. A text that is not a number counts as 0, and so
    // does a bool, null, array or object.
    if (v.isString())
        return v.toString().trimmed().toDouble();
    return 0;
}
} // namespace

ZVRExperienceModel::ZVRExperienceModel(QObject *parent) : QObject(parent) {}

ZVRExperienceModel::~ZVRExperienceModel() = default;

void ZVRExperienceModel::queryBookList() {
    m_screen.showProgress();
    auto record = std::make_shared<ZVRExperienceReq>();
    record->acountId = platform::UserDefaults::standard().stringForKey(QStringLiteral("accountID"));
    m_service = std::make_unique<ZVRExperienceService>();
    m_service->setDelegate(this);
    m_service->GetExperience(record);
}

void ZVRExperienceModel::refreshView() {
    // The page switches to Loading before cleared is emitted, so a listener that redraws on
    // cleared already sees the loading state.
    m_page = Page::Loading;
    emit cleared();
    queryBookList();
}

QString ZVRExperienceModel::rankText() const {
    // The fraction times 100 in single precision, cut to its whole part.
    const float percent = float(m_experience.ranking) * 100.0f;
    // Example: a ranking of 0.256 becomes 25.6f, which is cut to 25, giving "25%".
    return QString::number(whole(double(percent))) + QLatin1Char('%');
}

QString ZVRExperienceModel::readingQuantityText() const {
    return QString::number(m_experience.readingQuantity);
}

QString ZVRExperienceModel::readingTimeText() const {
    return QString::number(whole(m_experience.totalReadingTime));
}

QString ZVRExperienceModel::useDaysText() const {
    return QString::number(m_experience.useDays);
}

QList<ZVRExperienceModel::PieSlice> ZVRExperienceModel::pieSlices() const {
    return {PieSlice{QStringLiteral("中文书籍"), m_experience.zhReadingTime,
                     QColor::fromRgbF(0, 0.6f, 0.8f)},
            PieSlice{QStringLiteral("英文书籍"), m_experience.enReadingTime,
                     QColor::fromRgbF(0, 74 / 255.0f, 128 / 255.0f)}};
}

QList<int> ZVRExperienceModel::sumArray(const QJsonArray &hours) {
    QList<int> bins;
    if (hours.size() <= 1)
        return bins;
    // Entries are paired from the start and an odd last entry is dropped, so [1, 2, 3, 4, 5] gives
    // the bins 3 and 7. Each sum of two int-range values is formed in 64 bits and clamped back, so
    // it cannot overflow.
    for (int i = 0; i < hours.size() / 2; ++i)
        bins.append(int(std::clamp<qint64>(
            whole(numberOf(hours.at(2 * i))) + whole(numberOf(hours.at(2 * i + 1))),
            std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    return bins;
}

QList<ZVRExperienceModel::LinePoint> ZVRExperienceModel::linePoints() const {
    QList<LinePoint> points;
    for (int i = 0; i < kLinePointCount; ++i) {
        // The thirteenth point (i = 12) takes bin 0 again, at x 13 with the label "24".
        const int bin = i % kBinCount;
        points.append(LinePoint{i + 1, QString::number(2 * i),
                                double(bin < m_bins.size() ? m_bins.at(bin) : 0),
                                QString::number(i + 1)});
    }
    return points;
}

double ZVRExperienceModel::lineMaximum() const {
    double most = 0;
    for (const LinePoint &p : linePoints())
        most = std::max(most, p.value);
    return most + 2;
}

double ZVRExperienceModel::lineTickInterval(double maximum) {
    constexpr double kMostSteps = 6;
    // A maximum of six or less, NaN or infinity gives a step of 1. The infinity test also keeps
    // the loop below from running forever.
    if (!(maximum > kMostSteps) || !std::isfinite(maximum))
        return 1;
    // The loop tries 1, 2 and 5 times each rising power of ten and takes the first step that needs
    // at most six steps. For 14 it rejects 1 (14 steps) and 2 (7 steps), then takes 5 (2.8 steps).
    for (double power = 1;; power *= 10)
        for (double m : {1.0, 2.0, 5.0})
            if (maximum / (m * power) <= kMostSteps)
                return m * power;
}

QString ZVRExperienceModel::noRecordText() const {
    // m_ishave is true only after a successful reply with no reading time. The first text
    // therefore covers an account that has read nothing, and the second covers every failure.
    return m_ishave ? QStringLiteral("您还没有读书哟！快去选书吧!")
                    : QStringLiteral("当前网络状况不好，无法获取阅历数据!");
}

ZVRExperienceModel::ShareContent ZVRExperienceModel::shareContent() {
    ShareContent c;
    c.text = QStringLiteral("#我的阅历#(分享自@Zevrin网)");
    c.title = QStringLiteral("Zevrin阅读");
    c.url = QUrl(ZVRPlistUtil::getInfoPlistData().value(QStringLiteral("HomePageURL")).toString());
    c.description = QStringLiteral("我的阅历");
    c.mediaType = 2;
    return c;
}

void ZVRExperienceModel::shareFinished(bool success) {
    if (success) {
        // The kit's authorisations of Sina Weibo, RenRen and Tencent Weibo go after a share.
        platform::SharingKit &kit = platform::SharingKit::shared();
        for (platform::ShareType t : {platform::ShareType::SinaWeibo, platform::ShareType::RenRen,
                                      platform::ShareType::TencentWeibo})
            kit.cancelAuthWithType(t);
    }
    ZVRScreenHost::inform(
        QString(), success ? QStringLiteral("分享成功") : QStringLiteral("分享失败,请稍后再试"),
        QStringLiteral("确定"));
}

void ZVRExperienceModel::shareNotConfigured() {
    ZVRScreenHost::inform(QString(), NotConfiguredMessage, QStringLiteral("确定"));
}

void ZVRExperienceModel::requestDidSuccess(const std::shared_ptr<ZVRExperienceResp> &reply) {
    const auto &resp = reply;
    // A record with numbers out of range cannot be shown: it goes the failure road.
    const auto experience = resp ? ZVRExperience::fromReply(*resp) : std::nullopt;
    if (!experience) {
        requestDidFailed(reply);
        return;
    }
    m_service.reset();
    m_experience = *experience;
    m_readingArray = resp->readingHabit;
    // A total reading time of 0 counts as no record. The bins and number texts keep their earlier
    // values, and the no-record view replaces the charts.
    if (m_experience.totalReadingTime != 0) {
        m_bins = sumArray(m_readingArray);
        m_numArray.clear();
        for (int b : std::as_const(m_bins))
            m_numArray.append(QString::number(b));
        m_isready = true;
        m_ishave = false;
        m_page = Page::Record;
    } else {
        m_ishave = true;
        m_page = Page::NoRecord;
    }
    m_screen.hideProgress();
    emit changed();
}

void ZVRExperienceModel::requestDidFailed(const std::shared_ptr<ZVRExperienceResp> &reply) {
    // This is also reached from requestDidSuccess when a reply cannot be read. The earlier record
    // stays in m_experience, but isready turns false and the page shows the network text.
    m_service.reset();
    m_screen.hideProgress();
    m_isready = false;
    m_ishave = false;
    m_page = Page::NoRecord;
    emit changed();
    // A lapsed sign-in: the service layer's silent re-login could not renew it and has said so
    // once, with the login screen offered.
    if (reply && reply->errorCode == ZVRErrorCode::LoginExpired)
        return;
    ZVRScreenHost::inform(QString(), QStringLiteral("当前网络连接失败！请检查你的网络状态"),
                          QStringLiteral("确定"));
}
