/*
 * Shows a store web page under a title bar and leaves the page's rules to ZVRStorePageModel.
 * viewDidLoad builds the bar and the web view, forwards the web view's load start and finish to
 * the model, and loads the address the model's start() returns. The model reports back through
 * spinnerChanged, which adds or removes a single tagged spinner. On leaving, the model is told
 * before the web view's link to it is cut and any running load stops.
 */
#include "Views/Store/ZVRSubjectViewController.h"

#include "Logic/Store/ZVRStorePageModel.h"
#include "Platform/ui/ActivityIndicatorView.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TabOrder.h"
#include "Platform/web/StorePageView.h"

using namespace platform::ui;

ZVRSubjectViewController::ZVRSubjectViewController(QObject *parent)
    : ViewController(parent), m_model(new ZVRStorePageModel(this)) {
    setObjectName(QStringLiteral("ZVRSubjectViewController"));
    connect(m_model, &ZVRStorePageModel::spinnerChanged, this,
            &ZVRSubjectViewController::showSpinner);
}

ZVRSubjectViewController::~ZVRSubjectViewController() {
    // leave() also runs in viewWillDisappear; calling it here covers a controller that is
    // destroyed without disappearing first.
    m_model->leave();
}

void ZVRSubjectViewController::setTargetUrl(const QString &url) {
    m_model->setTargetUrl(url);
}

QString ZVRSubjectViewController::targetUrl() const {
    return m_model->targetUrl();
}

void ZVRSubjectViewController::viewDidLoad() {
    // Tab goes through the screen as a person reads it.
    platform::ui::setTabOrderFollowsLayout(view());
    QWidget *v = view();
    const QRectF b = bounds(v);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true);
    auto *bar = new ZVRNavigationBar(QRectF(0, 0, b.width(), 44), v);
    bar->setDelegate(this);

    m_webView = new platform::StorePageView(v);
    m_webView->setObjectName(QStringLiteral("webView"));
    setFrame(m_webView, QRectF(0, 44, b.width(), b.height() - 44));
    m_webView->show();
    connect(m_webView, &QWebEngineView::loadStarted, m_model,
            &ZVRStorePageModel::webViewDidStartLoad);
    connect(m_webView, &QWebEngineView::loadFinished, m_model, [this](bool ok) {
        if (ok)
            m_model->webViewDidFinishLoad();
        else
            m_model->webViewDidFailLoad();
    });
    // start() may return an empty URL, and then nothing is loaded.
    const QUrl url = m_model->start();
    if (!url.isEmpty())
        m_webView->loadAddress(url);
}

void ZVRSubjectViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    // Detached first: the stopped load reports nothing to the screen.
    m_model->leave();
    if (m_webView) {
        m_webView->disconnect(m_model);
        if (m_webView->isLoading())
            m_webView->stop();
    }
}

void ZVRSubjectViewController::back() {
    if (auto *nav = navigationController(); nav && nav->topViewController() == this)
        nav->popViewController(true);
}

void ZVRSubjectViewController::showSpinner(bool shown) {
    // Spinner changes that arrive before the view is loaded are dropped.
    if (!isViewLoaded())
        return;
    QWidget *v = view();
    if (!shown) {
        if (QWidget *spinner = viewWithTag(v, kSpinnerTag))
            removeFromSuperview(spinner);
        return;
    }
    // The tag lookup keeps at most one spinner on the view.
    if (viewWithTag(v, kSpinnerTag))
        return;
    auto *spinner = new ActivityIndicatorView(ActivityIndicatorView::Style::Gray, v);
    spinner->setObjectName(QStringLiteral("pageSpinner"));
    const QRectF b = bounds(v);
    // Centres the 30 by 30 spinner; for example, bounds of 320 by 480 put it at 145, 225.
    setFrame(spinner, QRectF(b.width() / 2 - 15, b.height() / 2 - 15, 30, 30));
    setTag(spinner, kSpinnerTag);
    spinner->raise();
    spinner->startAnimating();
}
