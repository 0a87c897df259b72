/*
 * Builds and sends one HTTP request per Get. The hooks let a subclass add headers and rewrite the
 * address or body, and the method picks the verb and body. HttpTransfer then runs the blocking
 * transfer, which ends early on shutdown. The result code is 1 only after a successful transfer,
 * and the reply body is decoded as UTF-8.
 */
#include "net/GetHttpData.h"

#include "net/QueryThread.h"
#include "net/WorkerRegistry.h"
#include "shell/CommonLog.h"

namespace zefo {

void THttpClient::AddHeader(const QByteArray& name, const QByteArray& value) {
  FRequest.headers.emplace_back(name, value);
}

TGetHttpData::TGetHttpData(TNotifyEvent onFail, QString url, THTTPMethod method)
    : TGetDataBase(std::move(onFail)), FMethod(method), FURL(std::move(url)) {}

void TGetHttpData::OnHeader(THttpClient&) {}
void TGetHttpData::OnGet(THttpClient&, QString&) {}
void TGetHttpData::OnPost(THttpClient&, QString&, QStringList&) {}
void TGetHttpData::OnPut(THttpClient&, QString&, QByteArray&) {}

QString TGetHttpData::Get(int& resultCode) {
  // Set to failure first, so the failed-transfer return reports -1 without setting it again.
  resultCode = -1;
  QByteArray putBody;
  LogMedium(ClassName() + QStringLiteral(".Get begin"));

  OnHeader(FIdhttp);
  THttpTransferOptions& request = FIdhttp.Request();
  // A copy, so a hook can rewrite the address for this call without changing FURL.
  QString url = FURL;
  switch (FMethod) {
    case hmGet:
      OnGet(FIdhttp, url);
      request.method = THttpVerb::Get;
      break;
    case hmPost:
      OnPost(FIdhttp, url, FSource);
      request.method = THttpVerb::Post;
      request.body = FormBodyFromLines(FSource);
      request.contentType = kFormContentType;
      break;
    case hmPut:
      OnPut(FIdhttp, url, putBody);
      request.method = THttpVerb::Put;
      request.body = putBody;
      break;
  }
  request.url = url;
  // Asked while the transfer runs, so shutdown ends a hanging request instead of waiting for its
  // time-outs.
  request.shouldAbort = [] { return TWorkerRegistry::ShuttingDown(); };

  const THttpTransferResult reply = HttpTransfer(request);
  FIdhttp.SetLastStatusLine(reply.statusLine);
  if (!reply.ok) {
    // Only the status line (or the transfer's reason when no reply came):
    // never a header, so no token reaches the log.
    const QString reason = reply.statusLine.isEmpty() ? reply.error : reply.statusLine;
    LogMedium(ClassName() + QStringLiteral(".Get Exception: ") + reason);
    return QString();
  }
  LogMedium(ClassName() + QStringLiteral(".Get end"));
  resultCode = 1;
  // The service sends UTF-8 whatever charset the reply declares.
  return QString::fromUtf8(reply.body);
}

QByteArray FormBodyFromLines(const QStringList& lines) {
  std::vector<std::pair<QString, QString>> fields;
  fields.reserve(static_cast<size_t>(lines.size()));
  for (const QString& line : lines) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // A line without '=' becomes a name with an empty value: "flag" goes out as "flag=".
    if (eq < 0) {
      fields.emplace_back(line, QString());
    } else {
      // Split at the first '=', so "q=a=b" gives name "q" and value "a=b", which is sent as
      // q=a%3Db.
      fields.emplace_back(line.left(eq), line.mid(eq + 1));
    }
  }
  return EncodeFormFields(fields);
}

}  // namespace zefo
