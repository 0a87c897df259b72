/*
 * Defines the service request classes. Each constructor only chooses the HTTP method and builds
 * the address: the path constant with its parameters filled in, behind the configured service
 * base, or the router's base for TGetIp. All of them sign their requests through THeaderGet, and
 * the Get overrides shown only forward to it.
 */
#include "net/service/Requests.h"

#include "net/service/NetProtocol.h"
#include "shell/ServiceConfig.h"

namespace zefo {
namespace {

// Parameters are filled into the path before the base is put in front, so a
// "%" in the configured address is never taken for a placeholder.
QString Path(const char* path) { return QLatin1String(path); }
// Plain concatenation: the base is prefixed as it is, and the path supplies the leading "/".
QString Service(const QString& path) { return ServiceConfig::ServiceUrl() + path; }

}  // namespace

TGetSubscription::TGetSubscription(TNotifyEvent onFail, const QString& name)
    : THeaderGet(std::move(onFail), name, Service(Path(proto::kPathSubscription)), hmGet) {}

TGetDetail::TGetDetail(TNotifyEvent onFail, const QString& name, const QString& id)
    : THeaderGet(std::move(onFail), name, Service(Path(proto::kPathDetail).arg(id)), hmGet) {}
// Forwards unchanged to THeaderGet::Get.
QString TGetDetail::Get(int& resultCode) { return THeaderGet::Get(resultCode); }

TGetAllEp::TGetAllEp(TNotifyEvent onFail, const QString& name, const QString& id)
    : THeaderGet(std::move(onFail), name, Service(Path(proto::kPathAllEpisodes).arg(id)), hmPost) {}
QString TGetAllEp::Get(int& resultCode) { return THeaderGet::Get(resultCode); }

TGetMoreDetail::TGetMoreDetail(TNotifyEvent onFail, const QString& name, const QString& id,
                               const QString& site, const QString& fromEp, int count, bool later)
    : THeaderGet(std::move(onFail), name, Service(Path(proto::kPathMoreEpisodes)), hmPost) {
  // Five key=value texts go into Source(), with values as given. later selects direct=1, otherwise
  // direct=0.
  Source() << QStringLiteral("rid=") + id << QStringLiteral("site=") + site
           << QStringLiteral("startEpisode=") + fromEp << QStringLiteral("limit=") + QString::number(count)
           << (later ? QStringLiteral("direct=1") : QStringLiteral("direct=0"));
}
QString TGetMoreDetail::Get(int& resultCode) { return THeaderGet::Get(resultCode); }

TFollowResource::TFollowResource(TNotifyEvent onFail, const QString& userName, const QString& id)
    : THeaderGet(std::move(onFail), userName, Service(Path(proto::kPathFollow).arg(id)), hmGet) {}

TCancelFollow::TCancelFollow(TNotifyEvent onFail, const QString& userName, const QString& id)
    : THeaderGet(std::move(onFail), userName, Service(Path(proto::kPathCancelFollow) + id), hmGet) {}

TMarkAsRead::TMarkAsRead(TNotifyEvent onFail, const QString& userName, const QString& id)
    : THeaderGet(std::move(onFail), userName, Service(Path(proto::kPathMarkAsRead).arg(id)), hmGet) {}

TWatchProgress::TWatchProgress(TNotifyEvent onFail, const QString& userName, const QString& ep,
                               const QString& minEp, const QString& duration, const QString& id,
                               const QString& site)
    : THeaderGet(std::move(onFail), userName,
                 Service(Path(proto::kPathWatchProgress).arg(ep, minEp, duration, id, site)), hmGet) {}

TGetPlayHistory::TGetPlayHistory(TNotifyEvent onFail, const QString& userName)
    : THeaderGet(std::move(onFail), userName, Service(Path(proto::kPathPlayHistory)), hmGet) {}

TGetResource::TGetResource(TNotifyEvent onFail, const QString& userName, const QString& id)
    : THeaderGet(std::move(onFail), userName, Service(Path(proto::kPathLoadResource).arg(id)), hmGet) {}

TUserBind::TUserBind(TNotifyEvent onFail, const QString& userName, const QString& oldName,
                     const QString& newName)
    : THeaderGet(std::move(onFail), userName, Service(Path(proto::kPathUserBind).arg(oldName, newName)),
                 hmGet) {}

TGetUserBindings::TGetUserBindings(TNotifyEvent onFail, const QString& name)
    : THeaderGet(std::move(onFail), name, Service(Path(proto::kPathUserBindings).arg(name)), hmPost) {}

TCancelUserBindings::TCancelUserBindings(TNotifyEvent onFail, const QString& name, const QString& third)
    : THeaderGet(std::move(onFail), name, Service(Path(proto::kPathCancelBind).arg(third)), hmPut) {}

TGetLatestVersion::TGetLatestVersion(TNotifyEvent onFail, const QString& userName, const QString& channel,
                                     const QString& machine)
    : THeaderGet(std::move(onFail), userName, Service(Path(proto::kPathLatestVersion)), hmGet, channel,
                 machine) {}

TGetIp::TGetIp(TNotifyEvent onFail, const QString& userName)
    : THeaderGet(std::move(onFail), userName, ServiceConfig::RouterUrl() + QLatin1String(proto::kPathPushIp),
                 hmPost) {}

}  // namespace zefo
