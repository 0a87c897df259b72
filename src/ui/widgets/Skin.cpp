/*
 * Renders named skin pictures and keeps each one in a process-wide hash keyed by name, size and
 * pixel ratio. At 1x and 2x, a PNG built beforehand is used when its size fits; otherwise the SVG
 * resource is painted at the asked size. The hash is created on first use and emptied by a post
 * routine when the application object goes away. InstallScrollPictures gives both arrow buttons
 * the "scroll_btn" picture and fills all nine thumb part and state pictures of a scroll bar from
 * the skin.
 */
#include "ui/widgets/Skin.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include "ui/widgets/VScrollBar.h"

// Q_INIT_RESOURCE cannot be expanded inside a namespace, so this file-scope wrapper registers the
// compiled-in skin resources for SkinPixmap to call once.
static void InitSkinResource() { Q_INIT_RESOURCE(skin); }

namespace zefo {
namespace {

// Pictures are freed while the application object still exists (a pixmap
// outliving it is undefined), never by a static destructor.
QHash<QString, QPixmap>& Cache() {
  // The hash is allocated with new and never deleted, so no static destructor touches it; the post
  // routine calls Cache() again, which returns this same reference, and clears it.
  static QHash<QString, QPixmap>& cache = []() -> QHash<QString, QPixmap>& {
    auto* c = new QHash<QString, QPixmap>;
    qAddPostRoutine([] { Cache().clear(); });
    return *c;
  }();
  return cache;
}

}  // namespace

QPixmap SkinPixmap(const QString& name, QSize size, qreal dpr) {
  // A function-local static runs the resource registration exactly once, on the first call, before
  // any ":/skin" path is opened.
  static bool initialised = (InitSkinResource(), true);
  (void)initialised;
  // A ratio of 0 (the default argument) means the application's own ratio, or 1 when no
  // application object exists.
  if (dpr <= 0) dpr = qApp ? qApp->devicePixelRatio() : 1.0;
  QHash<QString, QPixmap>& cache = Cache();
  const QString key = QStringLiteral("%1/%2x%3@%4").arg(name).arg(size.width()).arg(size.height()).arg(dpr);
  if (const auto it = cache.constFind(key); it != cache.constEnd()) return *it;

  // At the designed size and a whole pixel ratio the picture rendered when
  // the client was built serves; other sizes are painted from the drawing.
  if (dpr == 1.0 || dpr == 2.0) {
    // int(dpr) turns 1.0 and 2.0 into the "@1x" and "@2x" file suffixes.
    QPixmap rendered(QStringLiteral(":/skin-png/%1@%2x.png").arg(name).arg(int(dpr)));
    // The PNG serves only when no size was asked for or its pixel size equals size times dpr: a
    // 20x10 request at 2x needs a 40x20 PNG, and anything else falls through to the SVG.
    if (!rendered.isNull() && (!size.isValid() || rendered.size() == size * dpr)) {
      rendered.setDevicePixelRatio(dpr);
      cache.insert(key, rendered);
      return rendered;
    }
  }
  QSvgRenderer renderer(QStringLiteral(":/skin/%1.svg").arg(name));
  // Unknown names give a null pixmap that is not cached, so each later call tries again.
  if (!renderer.isValid()) return QPixmap();
  if (!size.isValid()) size = renderer.defaultSize();
  // The pixmap holds device pixels: 16x16 at 1.5 becomes 24x24, which setDevicePixelRatio then
  // maps back to 16x16 logical pixels.
  QPixmap pixmap(size * dpr);
  pixmap.fill(Qt::transparent);
  {
    // The painter lives in its own block so painting has finished before the ratio is set and the
    // pixmap is cached.
    QPainter painter(&pixmap);
    renderer.render(&painter);
  }
  pixmap.setDevicePixelRatio(dpr);
  cache.insert(key, pixmap);
  return pixmap;
}

void InstallScrollPictures(TVScrollBar* bar) {
  // Only the Normal state of the arrow buttons is set; their heights, read from these pictures,
  // decide the button rects.
  const QPixmap none = SkinPixmap(QStringLiteral("scroll_btn"));
  bar->SetPicture(TVScrollBar::UpButton, TVScrollBar::Normal, none);
  bar->SetPicture(TVScrollBar::DownButton, TVScrollBar::Normal, none);
  const struct {
    TVScrollBar::TPart part;
    const char* name;
  } parts[] = {
      {TVScrollBar::ThumbUpper, "upper"}, {TVScrollBar::ThumbMid, "mid"}, {TVScrollBar::ThumbLower, "lower"}};
  const struct {
    TVScrollBar::TState state;
    const char* name;
  } states[] = {
      {TVScrollBar::Normal, "normal"}, {TVScrollBar::Hover, "hover"}, {TVScrollBar::Pressed, "press"}};
  // Nine names such as "thumb_upper_press" for ThumbUpper and Pressed; each SetPicture recomputes
  // the bar's geometry.
  for (const auto& p : parts)
    for (const auto& s : states)
      bar->SetPicture(
          p.part, s.state,
          SkinPixmap(QStringLiteral("thumb_%1_%2").arg(QLatin1String(p.name), QLatin1String(s.name))));
}

}  // namespace zefo
