#pragma once
// The service's web pages: resource library and search, beginner's guide,
// provider login pages, feedback hand-over, forum, product home page and the
// video sites' episode pages. Plain HTML with a little script; the library
// and login pages talk to the client through window.external.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "ServiceState.h"

namespace zefo::refsvc {

struct TPageContext {
  QString base;          // "http://host:port"
  QString user;          // from the "username" header; may be empty
  QStringList followed;  // the user's follow list
};

QByteArray LibraryPage(const TPageContext& ctx, const QString& keyword);
QByteArray BeginnerPage(const TPageContext& ctx);
// `qq` selects the provider; `autoPick` ("bound"/"unbound") logs in on load.
QByteArray LoginPage(const TPageContext& ctx, bool qq, const QList<TBinding>& bindings,
                     const QString& autoPick);
QByteArray FeedbackPage(const TPageContext& ctx, const QString& idStr, const QString& callback);
QByteArray ForumPage(const TPageContext& ctx, const QString& path);
QByteArray HomePage(const TPageContext& ctx);
// The page of one episode on a video site; nothing for unknown ones.
std::optional<QByteArray> VideoPage(const QString& site, const QString& rid, const QString& episode,
                                    const QString& part);

}  // namespace zefo::refsvc
