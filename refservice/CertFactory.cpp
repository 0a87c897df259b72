/*
 * Makes a new P-256 key pair for a private CA and another for the server. It builds both
 * certificates, adds their extensions, signs both with the CA key and writes three PEM files into
 * the given directory. The OpenSSL objects and files are held in unique_ptr with custom deleters,
 * so every early return frees them. On failure, the error text is set and false is returned.
 */
#include "CertFactory.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>

namespace zefo::refsvc {
namespace {

// These deleters let unique_ptr release keys and certificates and close files on every return
// path.
struct TKeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct TCertFree {
  void operator()(X509* c) const { X509_free(c); }
};
struct TFileClose {
  void operator()(FILE* f) const { std::fclose(f); }
};
using TKey = std::unique_ptr<EVP_PKEY, TKeyFree>;
using TCert = std::unique_ptr<X509, TCertFree>;
using TFile = std::unique_ptr<FILE, TFileClose>;

// About ten years, counting every year as 365 days.
constexpr long kValiditySeconds = 10L * 365 * 24 * 3600;

// The context carries the issuer so "keyid:always" can read the CA's key identifier. The extension
// built here is freed after adding, because the certificate keeps its own copy.
bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

TCert NewCert(EVP_PKEY* key, const char* commonName, long serial) {
  TCert cert(X509_new());
  if (!cert) return nullptr;
  // The value 2 denotes X.509 v3, which the extensions below require.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Validity starts a day back, so a client whose clock runs a little behind still accepts the
  // certificate.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24 * 3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValiditySeconds);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Zefo reference service"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                             -1, 0);
  return cert;
}

bool WriteCert(const std::string& path, X509* cert) {
  TFile f(std::fopen(path.c_str(), "wb"));
  return f && PEM_write_X509(f.get(), cert) == 1;
}

}  // namespace

bool MakeCertificates(const std::string& dir, TCertFiles* files, std::string* error) {
  TKey caKey(EVP_EC_gen("P-256"));
  TKey serverKey(EVP_EC_gen("P-256"));
  if (!caKey || !serverKey) {
    *error = "key generation failed";
    return false;
  }
  // Distinct serials per start, so a client never mixes up two runs' certificates.
  const long serial = static_cast<long>(time(nullptr));
  TCert ca = NewCert(caKey.get(), "Zefo reference CA", serial);
  TCert server = NewCert(serverKey.get(), "localhost", serial + 1);
  if (!ca || !server) {
    *error = "certificate allocation failed";
    return false;
  }
  // The CA is self-issued. The server names the CA's subject as its issuer.
  X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
  X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
  // Order matters: the CA's subject key identifier must exist before the server's authority key
  // identifier, which copies it. The && chain stops at the first failure.
  const bool extOk =
      AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE") &&
      AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") &&
      AddExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash") &&
      AddExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE") &&
      AddExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
      AddExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth") &&
      AddExtension(server.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
      AddExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
  // The CA key signs both certificates, which makes the CA self-signed.
  if (!extOk || X509_sign(ca.get(), caKey.get(), EVP_sha256()) <= 0 ||
      X509_sign(server.get(), caKey.get(), EVP_sha256()) <= 0) {
    *error = "certificate signing failed";
    return false;
  }
  files->caFile = dir + "/ca.pem";
  files->certFile = dir + "/server-cert.pem";
  files->keyFile = dir + "/server-key.pem";
  TFile keyOut(std::fopen(files->keyFile.c_str(), "wb"));
  // Permissions are narrowed before any key bytes are written, so the key never sits in a more
  // open file.
  if (keyOut) ::fchmod(::fileno(keyOut.get()), 0600);  // the key is for this service only
  // On this failure the paths in files are already set, and some of the files may already have
  // been written.
  if (!keyOut ||
      PEM_write_PrivateKey(keyOut.get(), serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
      !WriteCert(files->caFile, ca.get()) || !WriteCert(files->certFile, server.get())) {
    *error = "cannot write certificate files to " + dir;
    return false;
  }
  return true;
}

}  // namespace zefo::refsvc
