/*
 * Builds each web-service address by joining the base address and a fixed path exactly as given,
 * adding or removing no slash. The base address is resolved at every call: first the process-wide
 * override, otherwise the merged configuration (files, user overrides and fallbacks), which is
 * read afresh each time. A base already ending in '/' therefore yields '//' before the path.
 */
#include "Utils/ZVRURLUtil.h"

#include "Utils/ZVRPlistUtil.h"

namespace {
// A null text means no override. An empty but non-null text still counts as one, and every
// endpoint then becomes its bare path.
QString &overrideHost() {
    static QString s;
    return s;
}
} // namespace

QString ZVRURLUtil::host() {
    if (!overrideHost().isNull())
        return overrideHost();
    // Without an override the configuration is read on every call, so edits to the user's file or
    // a newly set fallback host show up in the next address built.
    return ZVRPlistUtil::getWebServiceHost();
}

void ZVRURLUtil::setHostOverride(const QString &host) {
    overrideHost() = host;
}

QString ZVRURLUtil::endpoint(const QString &path) {
    // A null host leaves the path alone, e.g. "/Page/Home".
    return host() + path;
}

// Every getter below only fixes a path. The host is looked up when the getter is called, so an
// override set later applies to every address built after it.
QString ZVRURLUtil::getLoginUrl() {
    return endpoint(QStringLiteral("/AccountService.svc/Login"));
}
QString ZVRURLUtil::getRegisterUrl() {
    return endpoint(QStringLiteral("/AccountService.svc/Register"));
}
QString ZVRURLUtil::getThirdPartLoginUrl() {
    return endpoint(QStringLiteral("/AccountService.svc/ThirdPartyLogin"));
}
QString ZVRURLUtil::getQqAppID() {
    return endpoint(QStringLiteral("/AccountService.svc/GetAppID"));
}
QString ZVRURLUtil::getVersion() {
    return endpoint(QStringLiteral("/Version.svc/VersionController"));
}
QString ZVRURLUtil::getApnsToken() {
    return endpoint(QStringLiteral("/APNSService.svc/UploadApnsToken"));
}
QString ZVRURLUtil::getDownloadUrl() {
    return endpoint(QStringLiteral("/Download.svc/DownloadBook"));
}
QString ZVRURLUtil::getUploadadUserInfoUrl() {
    return endpoint(QStringLiteral("/Congradient.svc/UplodadUserInfo"));
}
QString ZVRURLUtil::getCongradientUrl() {
    return endpoint(QStringLiteral("/Congradient.svc/CongradientUserInfo"));
}
QString ZVRURLUtil::getBookBuyUrl() {
    return endpoint(QStringLiteral("/Congradient.svc/GetBookBuy"));
}
QString ZVRURLUtil::saveNoteUrl() {
    return endpoint(QStringLiteral("/SaveService.svc/SaveBookMinutes"));
}
QString ZVRURLUtil::getNoteUrl() {
    return endpoint(QStringLiteral("/SearchService.svc/GetAllMinutesByBookId"));
}
QString ZVRURLUtil::SendExperienceDataUrl() {
    return endpoint(QStringLiteral("/ExperienceService.svc/SendExperienceList"));
}
QString ZVRURLUtil::getExperienceInfoUrl() {
    return endpoint(QStringLiteral("/ExperienceService.svc/GetExperienceInfo"));
}
QString ZVRURLUtil::getBookByIdUrl() {
    return endpoint(QStringLiteral("/SearchService.svc/GetBookById"));
}
QString ZVRURLUtil::getBookListUrl() {
    return endpoint(QStringLiteral("/SearchService.svc/GetBookList"));
}
// Paths without a ".svc" segment are joined to the same base address in the same way.
QString ZVRURLUtil::getRecommendBookList() {
    return endpoint(QStringLiteral("/Page/Home"));
}
QString ZVRURLUtil::getSearchKeyWords() {
    return endpoint(QStringLiteral("/Search/FrequencyKeywords"));
}
QString ZVRURLUtil::getSpecialBookList() {
    return endpoint(QStringLiteral("/Node/Books"));
}
QString ZVRURLUtil::getBannerUrl() {
    return endpoint(QStringLiteral("/SearchService.svc/GetBanner"));
}
QString ZVRURLUtil::getCatalogUrl() {
    return endpoint(QStringLiteral("/SearchService.svc/GetCatalog"));
}
QString ZVRURLUtil::getBookReviewUrl() {
    return endpoint(QStringLiteral("/SearchService.svc/GetBookReview"));
}
QString ZVRURLUtil::getUploadadBookReviewUrl() {
    return endpoint(QStringLiteral("/BookReview.svc/UploadBookReview"));
}
QString ZVRURLUtil::getOrderUrl() {
    return endpoint(QStringLiteral("/PayService.svc/order"));
}
QString ZVRURLUtil::getIosProductUrl() {
    return endpoint(QStringLiteral("/PayService.svc/IosProduct"));
}
QString ZVRURLUtil::getIosPayResultUrl() {
    return endpoint(QStringLiteral("/PayService.svc/IosPayResult"));
}
QString ZVRURLUtil::getIosRestoreUrl() {
    return endpoint(QStringLiteral("/PayService.svc/IosRestore"));
}
QString ZVRURLUtil::getBookByProductIdUrl() {
    return endpoint(QStringLiteral("/SearchService.svc/BookDetail"));
}
QString ZVRURLUtil::getTagUrl() {
    return endpoint(QStringLiteral("/entry/tag/get"));
}
QString ZVRURLUtil::getHotKeyUrl() {
    return endpoint(QStringLiteral("/entry/hotkeys/get"));
}
QString ZVRURLUtil::deleteOneNoteUrl() {
    return endpoint(QStringLiteral("/DeleteService.svc/DeleteMinuteById"));
}
QString ZVRURLUtil::deleteNoteByOffsetUrl() {
    return endpoint(QStringLiteral("/DeleteService.svc/DeleteMinuteByOff"));
}
