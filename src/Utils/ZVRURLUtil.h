#pragma once

#include <QString>

// Endpoint addresses of the web service: the configured host ("ServerHost", the whole base
// address) with each call's path appended.
class ZVRURLUtil {
public:
    // The base address: the test override when set, else the configuration's "ServerHost".
    static QString host();
    // Test hook: point every endpoint at another base address (a null text clears it).
    static void setHostOverride(const QString &host);

    static QString endpoint(const QString &path);

    static QString getLoginUrl();
    static QString getRegisterUrl();
    static QString getThirdPartLoginUrl();
    static QString getQqAppID();
    static QString getVersion();
    static QString getApnsToken();
    static QString getDownloadUrl();
    static QString getUploadadUserInfoUrl();
    static QString getCongradientUrl();
    static QString getBookBuyUrl();
    static QString saveNoteUrl();
    static QString getNoteUrl();
    static QString SendExperienceDataUrl();
    static QString getExperienceInfoUrl();
    static QString getBookByIdUrl();
    static QString getBookListUrl();
    static QString getRecommendBookList();
    static QString getSearchKeyWords();
    static QString getSpecialBookList();
    static QString getBannerUrl();
    static QString getCatalogUrl();
    static QString getBookReviewUrl();
    static QString getUploadadBookReviewUrl();
    static QString getOrderUrl();
    static QString getIosProductUrl();
    static QString getIosPayResultUrl();
    static QString getIosRestoreUrl();
    static QString getBookByProductIdUrl();
    // Paths no call uses.
    static QString getTagUrl();
    static QString getHotKeyUrl();
    static QString deleteOneNoteUrl();
    static QString deleteNoteByOffsetUrl();
};
