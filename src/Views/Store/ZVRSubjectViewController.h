#pragma once

#include "Platform/ui/ViewController.h"
#include "Views/Common/ZVRNavigationBar.h"

#include <QPointer>

#include "Platform/web/StorePageView.h"

class ZVRStorePageModel;

// A store web page (a banner's page): the title bar with its back button and, below it, the
// store's own web view loading `targetUrl`, with a spinner (tag 1000) while a load runs and the
// alert "打开网页失败!" when it fails. The rules are ZVRStorePageModel's.
class ZVRSubjectViewController : public platform::ui::ViewController,
                                 public ZVRNavigationBarDelegate {
    Q_OBJECT
public:
    static constexpr int kSpinnerTag = 1000;

    explicit ZVRSubjectViewController(QObject *parent = nullptr);
    ~ZVRSubjectViewController() override;

    void setTargetUrl(const QString &url);
    QString targetUrl() const;
    ZVRStorePageModel *model() const { return m_model; }
    platform::StorePageView *webView() const { return m_webView; }

    void back() override;

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    void showSpinner(bool shown);

    ZVRStorePageModel *m_model = nullptr;
    QPointer<platform::StorePageView> m_webView;
};
