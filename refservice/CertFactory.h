#pragma once
// The push server's certificates, made fresh at every start: a private CA
// and a server certificate for IP 127.0.0.1 and DNS localhost signed by it.
// Clients trust the CA file named in the ready line.

#include <string>

namespace zefo::refsvc {

struct TCertFiles {
  std::string caFile;    // CA certificate (PEM)
  std::string certFile;  // server certificate (PEM)
  std::string keyFile;   // server private key (PEM)
};

// Writes ca.pem, server-cert.pem and server-key.pem into `dir`.
[[nodiscard]] bool MakeCertificates(const std::string& dir, TCertFiles* files, std::string* error);

}  // namespace zefo::refsvc
