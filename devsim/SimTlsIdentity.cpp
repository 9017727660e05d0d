/*
 * Makes a fresh P-256 EC key and a self-signed X.509 certificate with OpenSSL. Both are written
 * out as PEM through memory BIOs and then loaded into Qt's QSslKey and QSslCertificate. Each
 * failure sets error and returns false.
 */
#include "SimTlsIdentity.h"

#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace {

// Lets unique_ptr call the matching OpenSSL free function, so every early return releases the key,
// certificate and BIO.
template <typename T, void (*Free)(T*)> struct Deleter
{
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

// Runs the writer into a memory BIO and returns empty when either fails. The bytes are copied into
// the QByteArray before the BIO, which owns them, is freed.
QByteArray pemOf(const std::function<int(BIO*)>& write)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get()) != 1)
        return {};
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, int(size));
}

} // namespace

bool SimTlsIdentity::make(SimTlsIdentity& out, QString& error)
{
    KeyPtr key(EVP_EC_gen("P-256"));
    CertPtr cert(X509_new());
    if (!key || !cert) {
        error = QStringLiteral("cannot make a TLS key");
        return false;
    }
    // The value 2 is zero-based and means X.509 version 3.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Validity runs from one hour in the past to seven days ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("kestrix-devsim"), -1, -1, 0);
    // Using the subject as issuer and signing with the certificate's own key makes it self-signed.
    X509_set_issuer_name(cert.get(), name);
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) {
        error = QStringLiteral("cannot sign the TLS certificate");
        return false;
    }
    const QByteArray keyPem = pemOf([&](BIO* bio) {
        // The private key is written without a cipher or passphrase.
        return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    const QByteArray certPem = pemOf([&](BIO* bio) { return PEM_write_bio_X509(bio, cert.get()); });
    out.key = QSslKey(keyPem, QSsl::Ec, QSsl::Pem);
    out.certificate = QSslCertificate(certPem, QSsl::Pem);
    // Qt's own parsing of the PEM is the final check.
    if (out.key.isNull() || out.certificate.isNull()) {
        error = QStringLiteral("the TLS library refused the made certificate");
        return false;
    }
    return true;
}
