#pragma once
// The control interface (loopback only): tests and demos push messages,
// inject failures, change the version reply and the clock, read and clear
// the request record, and reset the service.

#include <QString>

namespace httplib {
class Server;
}

namespace zefo::refsvc {

class THttpService;
class TPushServer;
class TRequestLog;
class TServiceState;

class TControlService {
 public:
  // `httpBase` is the HTTP side's own address, for the links in pushed resources.
  TControlService(THttpService& http, TPushServer& push, TRequestLog& log, TServiceState& state,
                  QString httpBase);
  void Install(httplib::Server& server);

 private:
  THttpService& FHttp;
  TPushServer& FPush;
  TRequestLog& FLog;
  TServiceState& FState;
  QString FHttpBase;
};

}  // namespace zefo::refsvc
