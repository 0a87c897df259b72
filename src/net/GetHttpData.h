#pragma once
// A getter that fetches its text over HTTP. One request object makes one
// request with its own client. Subclasses shape the request through four
// hooks called on the worker just before it is sent.

#include <QStringList>

#include "net/Executable.h"
#include "net/HttpTransfer.h"

namespace zefo {

enum THTTPMethod { hmGet, hmPost, hmPut };

// The client a request object owns: what will be sent, and what the last
// reply said.
class THttpClient {
 public:
  // Headers go out in the order added; an empty value is not sent.
  void AddHeader(const QByteArray& name, const QByteArray& value);
  const THttpTransferOptions& Request() const { return FRequest; }
  THttpTransferOptions& Request() { return FRequest; }
  QString LastStatusLine() const { return FLastStatusLine; }
  void SetLastStatusLine(const QString& line) { FLastStatusLine = line; }

 private:
  THttpTransferOptions FRequest;
  QString FLastStatusLine;
};

class TGetHttpData : public TGetDataBase {
 public:
  TGetHttpData(TNotifyEvent onFail, QString url, THTTPMethod method);

  QString Get(int& resultCode) override;
  QString ClassName() const override { return QStringLiteral("TGetHttpData"); }

  // The form fields of a POST, one "name=value" line each, in order.
  QStringList& Source() { return FSource; }
  const QStringList& Source() const { return FSource; }
  QString URL() const { return FURL; }
  THTTPMethod Method() const { return FMethod; }

 protected:
  virtual void OnHeader(THttpClient& client);
  virtual void OnGet(THttpClient& client, QString& url);
  virtual void OnPost(THttpClient& client, QString& url, QStringList& source);
  virtual void OnPut(THttpClient& client, QString& url, QByteArray& putBody);

 private:
  THTTPMethod FMethod;
  QStringList FSource;
  QString FURL;
  THttpClient FIdhttp;
};

// The form body for the lines of a Source list: values percent-encoded from
// UTF-8, fields joined by "&" in list order.
QByteArray FormBodyFromLines(const QStringList& lines);

}  // namespace zefo
