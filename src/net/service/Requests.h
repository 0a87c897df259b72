/*
 * Declares one THeaderGet subclass per request, each built from an onFail callback plus the names
 * and ids that request needs, and each reporting its own class name through ZEFO_REQUEST_NAME.
 * TGetDetail, TGetAllEp and TGetMoreDetail also replace the base's Get with their own. That Get
 * takes the result code by reference and returns a QString. The other requests use THeaderGet's
 * Get unchanged.
 */
#pragma once
// Every request of the service's programming interface. Each class only
// fixes method, address and body; parameters go into paths and queries as
// they are.

#include "net/service/HeaderGet.h"

namespace zefo {

// Stringizes its argument, so ZEFO_REQUEST_NAME(TGetDetail) becomes a ClassName override returning
// "TGetDetail". Nothing checks that the argument matches the enclosing class, so a copied line
// left unedited reports the wrong name.
#define ZEFO_REQUEST_NAME(name) \
  QString ClassName() const override { return QStringLiteral(#name); }

// Needs only the name; the address and method come from the definition of this constructor.
class TGetSubscription : public THeaderGet {
 public:
  TGetSubscription(TNotifyEvent onFail, const QString& name);
  ZEFO_REQUEST_NAME(TGetSubscription)
};

class TGetDetail : public THeaderGet {
 public:
  TGetDetail(TNotifyEvent onFail, const QString& name, const QString& id);
  // The first of the three overrides of Get declared here.
  QString Get(int& resultCode) override;
  ZEFO_REQUEST_NAME(TGetDetail)
};

class TGetAllEp : public THeaderGet {
 public:
  TGetAllEp(TNotifyEvent onFail, const QString& name, const QString& id);
  QString Get(int& resultCode) override;
  ZEFO_REQUEST_NAME(TGetAllEp)
};

class TGetMoreDetail : public THeaderGet {
 public:
  // The only constructor here with non-string parameters: count is an int and later is a bool.
  TGetMoreDetail(TNotifyEvent onFail, const QString& name, const QString& id, const QString& site,
                 const QString& fromEp, int count, bool later);
  QString Get(int& resultCode) override;
  ZEFO_REQUEST_NAME(TGetMoreDetail)
};

class TFollowResource : public THeaderGet {
 public:
  TFollowResource(TNotifyEvent onFail, const QString& userName, const QString& id);
  ZEFO_REQUEST_NAME(TFollowResource)
};

class TCancelFollow : public THeaderGet {
 public:
  TCancelFollow(TNotifyEvent onFail, const QString& userName, const QString& id);
  ZEFO_REQUEST_NAME(TCancelFollow)
};

class TMarkAsRead : public THeaderGet {
 public:
  TMarkAsRead(TNotifyEvent onFail, const QString& userName, const QString& id);
  ZEFO_REQUEST_NAME(TMarkAsRead)
};

class TWatchProgress : public THeaderGet {
 public:
  // The episode numbers and the duration are passed as strings, not numbers.
  TWatchProgress(TNotifyEvent onFail, const QString& userName, const QString& ep, const QString& minEp,
                 const QString& duration, const QString& id, const QString& site);
  ZEFO_REQUEST_NAME(TWatchProgress)
};

class TGetPlayHistory : public THeaderGet {
 public:
  TGetPlayHistory(TNotifyEvent onFail, const QString& userName);
  ZEFO_REQUEST_NAME(TGetPlayHistory)
};

class TGetResource : public THeaderGet {
 public:
  TGetResource(TNotifyEvent onFail, const QString& userName, const QString& id);
  ZEFO_REQUEST_NAME(TGetResource)
};

class TUserBind : public THeaderGet {
 public:
  // Carries both the old and the new name besides the user's own.
  TUserBind(TNotifyEvent onFail, const QString& userName, const QString& oldName, const QString& newName);
  ZEFO_REQUEST_NAME(TUserBind)
};

class TGetUserBindings : public THeaderGet {
 public:
  TGetUserBindings(TNotifyEvent onFail, const QString& name);
  ZEFO_REQUEST_NAME(TGetUserBindings)
};

class TCancelUserBindings : public THeaderGet {
 public:
  TCancelUserBindings(TNotifyEvent onFail, const QString& name, const QString& third);
  ZEFO_REQUEST_NAME(TCancelUserBindings)
};

// The only request that carries the channel and machine code.
class TGetLatestVersion : public THeaderGet {
 public:
  TGetLatestVersion(TNotifyEvent onFail, const QString& userName, const QString& channel,
                    const QString& machine);
  ZEFO_REQUEST_NAME(TGetLatestVersion)
};

// Asks the router where the push server is.
class TGetIp : public THeaderGet {
 public:
  TGetIp(TNotifyEvent onFail, const QString& userName);
  ZEFO_REQUEST_NAME(TGetIp)
};

}  // namespace zefo
