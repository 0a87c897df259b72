#pragma once
// The records of a resource, of one episode on one site and of one site that
// carries a resource, plus the episode key and its order. Records are shared
// objects (std::shared_ptr) passed through their interfaces; the producers
// (converters, episode manager, cache) write the public fields directly.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

namespace zefo {

class IResourceInfo;

// Anything the id-keyed collections store.
class IIDElement {
 public:
  virtual ~IIDElement() = default;
  // The element as a resource record, or null: a dynamic_cast costs more
  // where lists of thousands are walked.
  virtual IResourceInfo* AsResourceInfo() { return nullptr; }
  virtual const IResourceInfo* AsResourceInfo() const { return nullptr; }
  // Takes over the content of another element of the same kind; an element
  // of another kind changes nothing.
  virtual void Assign(const IIDElement& other) = 0;
  virtual QString GetId() const = 0;
};
using IIDElementPtr = std::shared_ptr<IIDElement>;

// The ordinal is what the cache stores; the service sends codes 1 to 4.
enum TResourceCategory : uint8_t {
  rc_EpisodeShow = 0,  // TV series, and the default of a new record
  rc_CartoonShow = 1,
  rc_VarietyShow = 2,  // episodes numbered by date
  rc_PersonalShow = 3,
};

enum TPlayStatus : uint8_t {
  psUndefined = 0,
  psNotReleased = 1,  // the status text contains "上映"
  psUpdating = 2,
  psEnd = 3,
};

class IResourceInfo : public IIDElement {
 public:
  using IIDElement::Assign;
  IResourceInfo* AsResourceInfo() override { return this; }
  const IResourceInfo* AsResourceInfo() const override { return this; }
  virtual QString GetResID() const = 0;
  virtual TResourceCategory GetCategory() const = 0;
  // The detail window treats a show whose episode keys are numbers as
  // numbered, whatever the service said.
  virtual void SetCategory(TResourceCategory category) = 0;
  virtual QString GetResName() const = 0;
  virtual int32_t GetTotalEpisode() const = 0;
  virtual int32_t GetCurrentEpisode() const = 0;
  virtual QString GetUpdateTime() const = 0;
  // The update time as a number for ordering (UpdateTimeKey of Defines),
  // worked out once per update-time text.
  virtual qint64 GetUpdateTimeKey() const = 0;
  virtual QString GetPoster() const = 0;
  virtual QString GetPosterFile() const = 0;
  virtual void SetPosterFile(const QString& fileName) = 0;
  virtual QString GetSummary() const = 0;
  // The same as UTF-8 (what the cache keeps).
  virtual QByteArray GetSummaryUtf8() const { return GetSummary().toUtf8(); }
  virtual QString GetStatus() const = 0;
  virtual QString GetYear() const = 0;
  virtual int32_t GetUpdateCount() const = 0;
  virtual TPlayStatus GetPlayStatus() const = 0;
  virtual QString GetLastPlayedEp() const = 0;
  virtual void SetLastPlayedEp(const QString& episode) = 0;
  virtual QString GetRegion() const = 0;
  virtual QString GetClass() const = 0;
  // Copies everything but region and genre; the poster file only when the
  // other record knows one (a service record never does).
  virtual void Assign(const IResourceInfo& other) = 0;
  // Sets the update count to 0; telling the service is the window's task.
  virtual void MarkAsRead() = 0;
};
using IResourceInfoPtr = std::shared_ptr<IResourceInfo>;

class TResourceInfo : public IResourceInfo {
 public:
  QString FdwResID;
  TResourceCategory FCategory = rc_EpisodeShow;
  QString FstrResName;
  QString FRegion;  // "madeinlist"
  QString FClass;   // "playstype"
  int32_t FdwTotalepisode = 0;
  int32_t FdwCurentepisode = 0;
  QString FstrUpdateTime;
  TPlayStatus FPlayStatus = psUndefined;
  QString FstrPoster;    // poster URL ("placard")
  QString FstrLocalPic;  // poster file on disk; empty while none is known
  QString FstrSummary;
  // The summary as the service sent it, read only when asked for; holds
  // when FstrSummary is empty. The texts of a list of thousands are mostly
  // their summaries, and few are ever shown.
  QByteArray FSummaryUtf8;
  QString FstrStatus;
  QString FnYear;
  int32_t FUpdateCount = 0;
  QString FLastPlayedEp;  // displayed form, not the key

  void Assign(const IIDElement& other) override;
  QString GetId() const override { return FdwResID; }

  QString GetResID() const override { return FdwResID; }
  TResourceCategory GetCategory() const override { return FCategory; }
  void SetCategory(TResourceCategory category) override { FCategory = category; }
  QString GetResName() const override { return FstrResName; }
  int32_t GetTotalEpisode() const override { return FdwTotalepisode; }
  int32_t GetCurrentEpisode() const override { return FdwCurentepisode; }
  QString GetUpdateTime() const override { return FstrUpdateTime; }
  qint64 GetUpdateTimeKey() const override;
  QString GetPoster() const override { return FstrPoster; }
  QString GetPosterFile() const override { return FstrLocalPic; }
  void SetPosterFile(const QString& fileName) override { FstrLocalPic = fileName; }
  QString GetSummary() const override;
  QByteArray GetSummaryUtf8() const override;
  QString GetStatus() const override { return FstrStatus; }
  QString GetYear() const override { return FnYear; }
  int32_t GetUpdateCount() const override { return FUpdateCount; }
  TPlayStatus GetPlayStatus() const override { return FPlayStatus; }
  QString GetLastPlayedEp() const override { return FLastPlayedEp; }
  void SetLastPlayedEp(const QString& episode) override { FLastPlayedEp = episode; }
  QString GetRegion() const override { return FRegion; }
  QString GetClass() const override { return FClass; }
  void Assign(const IResourceInfo& other) override;
  void MarkAsRead() override { FUpdateCount = 0; }

 private:
  mutable QString FKeyText;  // the update-time text FKey was worked out from
  mutable qint64 FKey = 0;
  mutable bool FKeyKnown = false;
};

// One episode of one resource on one site.
class IItemInfo {
 public:
  virtual ~IItemInfo() = default;
  virtual QString GetTitle() const = 0;
  virtual QString Getepisode() const = 0;  // the episode key
  virtual QString Getid() const = 0;
  virtual QString GetResID() const = 0;
  virtual QString GetsourceOfSite() const = 0;
  virtual QString GetsourceUrl() const = 0;
  virtual bool GetIsPlayed() const = 0;
  virtual QString GetDisplayedep() const = 0;  // the raw episode text
  virtual QString GetDuration() const = 0;
  virtual QString GetMin() const = 0;
};
using IItemInfoPtr = std::shared_ptr<IItemInfo>;

class TItemInfo : public IItemInfo {
 public:
  QString title;
  QString episode;
  QString id;
  QString ResID;
  QString sourceOfSite;
  QString sourceUrl;
  bool Played = false;
  QString duration;  // empty when the service sends none or "0"
  QString min;       // sub-episode ("minEpisode"); empty when none or "0"

  QString GetTitle() const override { return title; }
  QString Getepisode() const override;
  QString Getid() const override { return id; }
  QString GetResID() const override { return ResID; }
  QString GetsourceOfSite() const override { return sourceOfSite; }
  QString GetsourceUrl() const override { return sourceUrl; }
  bool GetIsPlayed() const override { return Played; }
  QString GetDisplayedep() const override { return episode; }
  QString GetDuration() const override { return duration; }
  QString GetMin() const override { return min; }
};

// One video site that carries a resource.
class ISiteInfo {
 public:
  virtual ~ISiteInfo() = default;
  virtual QString GetName() const = 0;
  virtual QString GetLatestEp() const = 0;
};
using ISiteInfoPtr = std::shared_ptr<ISiteInfo>;

class TSiteInfo : public ISiteInfo {
 public:
  QString name;      // site code
  QString LatestEp;  // "maxEpisode"; empty when not sent

  QString GetName() const override { return name; }
  QString GetLatestEp() const override { return LatestEp; }
};

// Episode text, then the sub-episode padded to 4 digits and the duration to
// 5; the bare episode text when both are "0" or both are empty.
QString MakeEpisodeKey(const QString& episode, const QString& min, const QString& duration);

// Negative, zero or positive: shorter keys first (so 9 before 10 and plain
// numbers before dates), then character by character with a-z counted as
// A-Z.
int CompareEpisodeKeys(const QString& left, const QString& right);

}  // namespace zefo
