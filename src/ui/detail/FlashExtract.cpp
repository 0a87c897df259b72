/*
 * Decides which element of a site page becomes video mode's player, and writes the local play page
 * a lifted player is shown in. Choose first runs Best's size test over the embeds and objects, and
 * looks at the videos only when none of them passes. Its result tells the caller whether to lift
 * an object, fill a video in place, or wait for the next try.
 */
#include "ui/detail/FlashExtract.h"

namespace zefo {
namespace {

constexpr int kMinSide = 400;
constexpr qint64 kMinArea = 100000;

}  // namespace

QList<THtmlElement> THtmlDocumentObject::GetObjects() const {
  QList<THtmlElement> objects;
  for (const THtmlElement& e : FElements)
    if (e.tag == QLatin1String("embed") || e.tag == QLatin1String("object")) objects << e;
  return objects;
}

// An element must be wider and higher than 400, and bestArea starts at the floor, so only a
// strictly larger area replaces the current best. For example, 401x401 (160801) wins, and a later
// element of equal area does not.
int THtmlDocumentObject::Best(const QList<int>& candidates) const {
  int best = -1;
  qint64 bestArea = kMinArea;
  for (const int i : candidates) {
    const THtmlElement& e = FElements[i];
    // Widening before multiplying keeps a very large width times height from overflowing int.
    const qint64 area = qint64(e.width) * e.height;
    if (e.width > kMinSide && e.height > kMinSide && area > bestArea) {
      best = i;
      bestArea = area;
    }
  }
  return best;
}

int THtmlDocumentObject::GetBestObject() const {
  QList<int> candidates;
  for (int i = 0; i < FElements.size(); ++i)
    if (FElements[i].tag == QLatin1String("embed") || FElements[i].tag == QLatin1String("object"))
      candidates << i;
  return Best(candidates);
}

TPlayerChoice THtmlDocumentObject::Choose(int* index) const {
  *index = GetBestObject();
  // A winning embed yields None without falling back to the videos.
  if (*index >= 0)
    return FElements[*index].tag == QLatin1String("object") ? TPlayerChoice::LiftObject : TPlayerChoice::None;
  // No large object or embed: today's sites play in a <video> whose stream
  // belongs to its page, so the largest one is enlarged where it is.
  QList<int> videos;
  for (int i = 0; i < FElements.size(); ++i)
    if (FElements[i].tag == QLatin1String("video")) videos << i;
  *index = Best(videos);
  return *index >= 0 ? TPlayerChoice::FillWithVideo : TPlayerChoice::None;
}

QString PlayPageText(const QString& outerHtml) {
  return QStringLiteral("<body style=\"padding:0;margin:0;\">\r\n") + outerHtml +
         QStringLiteral("\r\n</body>\r\n");
}

}  // namespace zefo
