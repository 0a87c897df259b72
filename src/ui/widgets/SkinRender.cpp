// Build-time tool: renders each SVG of the skin to "<name>@1x.png" and
// "<name>@2x.png" in OUT_DIR. Parsing and painting SVG (and loading
// a font for the logo's text) costs the panel's start about 15 ms; a PNG of
// the designed size loads in a fraction of that.
//
//   zefo-skin-render OUT_DIR SVG...

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: zefo-skin-render OUT_DIR SVG...\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  for (int i = 2; i < argc; ++i) {
    const QString svg = QString::fromLocal8Bit(argv[i]);
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
      std::fprintf(stderr, "zefo-skin-render: %s is not a valid SVG\n", argv[i]);
      return 1;
    }
    const QString name = QFileInfo(svg).completeBaseName();
    for (const int scale : {1, 2}) {
      QImage image(renderer.defaultSize() * scale, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      {
        QPainter painter(&image);
        renderer.render(&painter);
      }
      const QString file = QStringLiteral("%1@%2x.png").arg(name).arg(scale);
      if (!image.save(out.filePath(file), "PNG")) {
        std::fprintf(stderr, "zefo-skin-render: cannot write %s\n", qPrintable(out.filePath(file)));
        return 1;
      }
    }
  }
  return 0;
}
