#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

// A store web page (a banner's page), without its widgets: the address, the spinner while a load
// runs and the alert when it fails. The screens ZVRSubjectViewController and
// ZVRTranslationViewController show it in the store's own web view.
//
// Only https addresses, and http to loopback hosts, are loaded; anything else fails at once
// with the alert. Once the screen is left, late reports of its loads are ignored.
class ZVRStorePageModel : public QObject {
    Q_OBJECT
public:
    explicit ZVRStorePageModel(QObject *parent = nullptr);

    void setTargetUrl(const QString &url) { m_targetUrl = url; }
    QString targetUrl() const { return m_targetUrl; }

    // Whether an address may be opened.
    static bool isAllowedAddress(const QUrl &url);

    // Loading the screen: the address to load, or an empty one after the failure alert.
    QUrl start();
    // The web view's reports.
    void webViewDidStartLoad();
    void webViewDidFinishLoad();
    void webViewDidFailLoad();
    // The screen is leaving: the spinner goes and later reports are ignored.
    void leave();

    bool isSpinnerShown() const { return m_spinner; }
    bool hasLeft() const { return m_left; }

signals:
    void spinnerChanged(bool shown);

private:
    void setSpinner(bool shown);
    static void showFailure();

    QString m_targetUrl;
    bool m_spinner = false;
    bool m_left = false;
};
