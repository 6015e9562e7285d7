#pragma once

#include "Platform/WeakDelegate.h"
#include "Platform/social/SinaWeiboDelegate.h"

#include <QByteArray>
#include <QObject>
#include <QUrl>
#include <QVariantMap>

namespace platform {

// One call of the Sina Weibo API made by `SinaWeibo::requestWithURL`. The client owns it; it
// goes once its delegate has been told the outcome.
class SinaWeiboRequest : public QObject {
    Q_OBJECT
public:
    SinaWeiboRequest(const QUrl &url, const QString &path, const QVariantMap &params,
                     const QByteArray &httpMethod, SinaWeiboRequestDelegate *delegate,
                     QObject *parent = nullptr);

    // The API address of the call, without its query: its ending tells answers apart
    // ("users/show.json", "statuses/update.json").
    QUrl url() const { return m_url; }
    QString path() const { return m_path; }
    QVariantMap params() const { return m_params; }
    QByteArray httpMethod() const { return m_method; }
    SinaWeiboRequestDelegate *delegate() const { return m_delegate.get(); }

private:
    QUrl m_url;
    QString m_path;
    QVariantMap m_params;
    QByteArray m_method;
    WeakDelegate<SinaWeiboRequestDelegate> m_delegate;
};

} // namespace platform
