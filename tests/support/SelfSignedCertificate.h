#pragma once

#include <QByteArray>

namespace zvrtest {

// A self-signed certificate made at run time with OpenSSL for the loopback server's TLS mode:
// an EC P-256 key, valid from an hour ago for two days, subject "CN=localhost", alternative
// names DNS "localhost" and IP 127.0.0.1. Both parts in PEM.
struct SelfSignedCertificate {
    QByteArray certificatePem;
    QByteArray privateKeyPem;
    bool isValid() const { return !certificatePem.isEmpty() && !privateKeyPem.isEmpty(); }

    static SelfSignedCertificate generate();
};

} // namespace zvrtest
