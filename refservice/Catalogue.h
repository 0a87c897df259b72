#pragma once
// The demo catalogue: resources, the sites that carry them and their
// episodes. Generated in code from a few tables so it is the same on every
// start and large enough to look at (numbered and dated shows, long series,
// sub-episodes, a show not yet released, one-site and six-site resources).

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace zefo::refsvc {

struct TEpisode {
  QString episode;           // number, or date number (yyyyMMdd) for dated shows
  QString minEpisode = "0";  // sub-episode, "0" when none
  QString duration = "0";    // duration in seconds, "0" when none
  qint64 Number() const { return episode.toLongLong(); }
  bool HasParts() const { return minEpisode != QLatin1String("0") || duration != QLatin1String("0"); }
};

enum class TPosterKind { Png, Jpeg, Gif, Missing };

struct TResource {
  QString rid;
  QString name;
  int category = 1;  // 1 series, 2 cartoon, 3 variety, 4 personal
  int totalEpisode = -1;
  int currentEpisode = 0;
  QString updateTime;
  QString summary, status, year, region, genre;
  TPosterKind poster = TPosterKind::Png;
  QStringList sites;         // the first one answers the detail request
  QList<TEpisode> episodes;  // ascending
};

class TCatalogue {
 public:
  // The one demo catalogue of the service (built on first use, thread-safe).
  static const TCatalogue& Demo();

  const QList<TResource>& Resources() const { return FResources; }
  const TResource* Find(const QString& rid) const;
  // Episodes a site carries: sites after the first lag behind by a few.
  QList<TEpisode> EpisodesOnSite(const TResource& res, const QString& site) const;

  // Reply objects. `base` is the service's own address ("http://host:port").
  static QJsonObject ResourceJson(const TResource& res, const QString& base);
  static QJsonObject EntryJson(const TResource& res, const TEpisode& ep, const QString& site,
                               const QString& base);
  static QString EpisodeTitle(const TResource& res, const TEpisode& ep, int siteIndex);
  static QString VideoUrl(const QString& base, const QString& site, const QString& rid, const TEpisode& ep);
  static QString PosterUrl(const QString& base, const TResource& res);
  // Sites whose pages show the player as an object element.
  static bool IsVideoModeSite(const QString& site);

 private:
  TCatalogue();
  QList<TResource> FResources;
};

}  // namespace zefo::refsvc
