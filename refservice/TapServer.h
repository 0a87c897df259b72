#pragma once
// An HTTP server that also keeps the raw bytes of the request being handled.
// cpp-httplib keeps headers sorted by name; the record needs them in the
// order received, and failure injection needs the connection itself (to drop
// it without a reply), so this server reads through its own stream.

#include <httplib.h>

#include <QByteArray>

namespace zefo::refsvc {

class TTapServer : public httplib::Server {
 public:
  // Raw bytes (request line, headers, body) of the request this thread is
  // handling; empty outside a handler.
  static QByteArray CurrentRaw();
  // Closes the current request's connection at once: nothing is answered.
  static void DropCurrentConnection();

 private:
  bool process_and_close_socket(socket_t sock) override;
};

}  // namespace zefo::refsvc
