#pragma once

#include "Platform/ui/LayerGuard.h"

#include <QUrl>
#include <QWebEngineView>

class QWebEngineProfile;

namespace platform {

// The web view of the store's own web pages (a banner's page). Apart from the reader's view:
// its pages live in a profile of their own that keeps nothing on disk (no cookies, cache or
// history survive the program) and shares nothing with the reader.
//
// Only https addresses, and plain http to loopback hosts, are loaded, for the page and for
// everything it asks for; a page may use data: and blob: pictures. Local files, the program's
// resources and any other scheme are refused, downloads are cancelled, pop-up windows are not
// opened. Page JavaScript runs, as store pages need it; it cannot open windows or reach the
// clipboard.
//
// Loads of the main frame are reported by `loadStarted` and `loadFinished(ok)`; a refused
// address, at the start or by a link, ends as `loadFinished(false)`.
class StorePageView : public QWebEngineView {
    Q_OBJECT
public:
    explicit StorePageView(QWidget *parent = nullptr);
    ~StorePageView() override;

    // Whether an address may be shown: https anywhere, http only to loopback hosts.
    static bool isAllowedAddress(const QUrl &url);
    // Whether a request of a page may go out: an allowed address, or data: and blob: content.
    static bool isAllowedRequest(const QUrl &url);

    // Loads an allowed address; anything else is refused and reported as a failed load.
    void loadAddress(const QUrl &url);
    bool isLoading() const { return m_loading; }
    // Requests of pages that were refused, and downloads cancelled, since the program started.
    static int refusedRequests();
    static int refusedDownloads();

    // The profile all store pages share (off the record).
    static QWebEngineProfile *storeProfile();

private:
    bool m_loading = false;
};

} // namespace platform
