/*
 * Builds a self-signed EC P-256 certificate in memory and returns it with its private key as PEM
 * text. generate makes the key and fills a version 3 certificate: a random serial, a validity
 * window, one name used as both subject and issuer, and the SAN and CA extensions added through
 * addExtension. It signs the certificate with SHA-256, writes certificate and key to memory BIOs,
 * and bioText copies them out. Any failing step returns the result with both fields empty, which
 * isValid reports as false.
 */
#include "support/SelfSignedCertificate.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace zvrtest {

namespace {

// Lets std::unique_ptr call an OpenSSL free function, given as a template argument, so each object
// is released on every early return.
template <typename T, void (*F)(T *)> struct Deleter {
    void operator()(T *p) const { F(p); }
};
using PKeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

QByteArray bioText(BIO *bio) {
    char *data = nullptr;
    // The pointer aims into the BIO's own buffer, so the bytes are copied into the QByteArray
    // while the BIO is still alive; an empty BIO gives an empty array.
    const long n = BIO_get_mem_data(bio, &data);
    return n > 0 ? QByteArray(data, static_cast<int>(n)) : QByteArray();
}

bool addExtension(X509 *cert, int nid, const char *value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is passed as both issuer and subject, which the "hash" subject key
    // identifier needs to reach the public key.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    // The local extension is freed whether or not adding it worked.
    X509_EXTENSION_free(ext);
    return ok;
}

} // namespace

SelfSignedCertificate SelfSignedCertificate::generate() {
    SelfSignedCertificate out;
    PKeyPtr key(EVP_EC_gen("P-256"));
    if (!key)
        return out;
    X509Ptr cert(X509_new());
    if (!cert)
        return out;
    // The version field counts from zero, so 2 marks an X.509 v3 certificate, the kind that
    // carries extensions.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit of the first byte keeps the serial a positive ASN.1 integer.
    serial[0] &= 0x7f;
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    // The window runs from 3600 s back to 2*24*3600 = 172800 s ahead, which tolerates small clock
    // skew.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2 * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("Zevrin loopback"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("localhost"), -1, -1, 0);
    // Issuer equals subject, which makes the certificate self-signed; the key signs its own
    // certificate below.
    X509_set_issuer_name(cert.get(), name);
    if (!addExtension(cert.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1") ||
        !addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE") ||
        !addExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign") ||
        !addExtension(cert.get(), NID_ext_key_usage, "serverAuth") ||
        !addExtension(cert.get(), NID_subject_key_identifier, "hash"))
        return out;
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0)
        return out;

    BioPtr certBio(BIO_new(BIO_s_mem()));
    BioPtr keyBio(BIO_new(BIO_s_mem()));
    if (!certBio || !keyBio || PEM_write_bio_X509(certBio.get(), cert.get()) != 1 ||
        PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) !=
            1)
        return out;
    out.certificatePem = bioText(certBio.get());
    out.privateKeyPem = bioText(keyBio.get());
    return out;
}

} // namespace zvrtest
