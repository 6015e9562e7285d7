/*
 * Defines the request's constructor, which only keeps the call's address, path, parameters, method
 * and delegate for the accessors; nothing is sent here.
 */
#include "Platform/social/SinaWeiboRequest.h"

namespace platform {

SinaWeiboRequest::SinaWeiboRequest(const QUrl &url, const QString &path, const QVariantMap &params,
                                   const QByteArray &httpMethod, SinaWeiboRequestDelegate *delegate,
                                   QObject *parent)
    : QObject(parent), m_url(url), m_path(path), m_params(params), m_method(httpMethod),
      m_delegate(delegate) {}

} // namespace platform
