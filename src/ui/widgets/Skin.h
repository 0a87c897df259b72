#pragma once
// The client's pictures: SVG drawings compiled in and rendered at the
// screen's pixel ratio, so they stay sharp on high-DPI screens. At their
// designed size on 1x and 2x screens they come rendered with the build.

#include <QPixmap>
#include <QString>

namespace zefo {

// The picture "<name>.svg" of the skin at its designed size (or the given
// one), for the device pixel ratio; a null pixmap for an unknown name.
QPixmap SkinPixmap(const QString& name, QSize size = QSize(), qreal dpr = 0);

class TVScrollBar;
// The skin's thin scroll bar: a thumb without arrow buttons.
void InstallScrollPictures(TVScrollBar* bar);

}  // namespace zefo
