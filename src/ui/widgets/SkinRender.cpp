// Build-time tool: renders each SVG of the skin to "<name>@1x.png" and
// "<name>@2x.png" in OUT_DIR. Parsing and painting SVG (and loading
// a font for the logo's text) costs the panel's start about 15 ms; a PNG of
// the designed size loads in a fraction of that.
//
//   zefo-skin-render OUT_DIR SVG...
//
// With --icon, renders one SVG as the application's icon in the icon
// theme's sizes: OUT_DIR/<size>x<size>/apps/<name>.png.
//
//   zefo-skin-render --icon OUT_DIR SVG SIZE...

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>

namespace {

bool Render(QSvgRenderer& renderer, QSize size, const QString& file) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    renderer.render(&painter);
  }
  if (QDir().mkpath(QFileInfo(file).absolutePath()) && image.save(file, "PNG")) return true;
  std::fprintf(stderr, "zefo-skin-render: cannot write %s\n", qPrintable(file));
  return false;
}

int RenderIcon(int argc, char** argv) {
  const QDir out(QString::fromLocal8Bit(argv[2]));
  const QString svg = QString::fromLocal8Bit(argv[3]);
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) {
    std::fprintf(stderr, "zefo-skin-render: %s is not a valid SVG\n", argv[3]);
    return 1;
  }
  const QString name = QFileInfo(svg).completeBaseName();
  for (int i = 4; i < argc; ++i) {
    const int size = atoi(argv[i]);
    if (size <= 0) return 2;
    if (!Render(renderer, QSize(size, size),
                out.filePath(QStringLiteral("%1x%1/apps/%2.png").arg(size).arg(name))))
      return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc >= 5 && qstrcmp(argv[1], "--icon") == 0) return RenderIcon(argc, argv);
  if (argc < 3) {
    std::fprintf(
        stderr,
        "usage: zefo-skin-render OUT_DIR SVG...\n       zefo-skin-render --icon OUT_DIR SVG SIZE...\n");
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
    for (const int scale : {1, 2})
      if (!Render(renderer, renderer.defaultSize() * scale,
                  out.filePath(QStringLiteral("%1@%2x.png").arg(name).arg(scale))))
        return 1;
  }
  return 0;
}
