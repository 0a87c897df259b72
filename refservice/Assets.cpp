#include "Assets.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QPainter>

#include "Catalogue.h"

namespace zefo::refsvc {
namespace {

constexpr int kPosterWidth = 120;
constexpr int kPosterHeight = 160;

// A poster of its own for every resource: a colour from the id, a diagonal
// band and a few discs, so lists and pop-ups show different pictures.
QImage DrawPoster(int seed, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  const QColor base = QColor::fromHsv((seed * 47) % 360, 150, 200);
  image.fill(base);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(base.darker(140));
  p.drawPolygon(QPolygon({QPoint(0, height * 2 / 3), QPoint(width, height / 3), QPoint(width, height / 2),
                          QPoint(0, height * 5 / 6)}));
  for (int i = 0; i < 3; ++i) {
    p.setBrush(QColor::fromHsv((seed * 47 + 120 * (i + 1)) % 360, 120, 240));
    const int r = 10 + (seed + i * 7) % 14;
    p.drawEllipse(QPoint(20 + (seed * 13 + i * 37) % (width - 40), 20 + (seed * 29 + i * 53) % (height - 40)),
                  r, r);
  }
  p.end();
  return image;
}

QByteArray Encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, 85);
  return bytes;
}

// Qt reads GIF but does not write it: a small encoder for one image whose
// pixels index a 128-colour palette. Every code is written at 8 bits and a
// clear code is sent before the table would need wider codes.
QByteArray EncodeGif(const QImage& source) {
  QList<QRgb> palette;  // a 4 x 8 x 4 colour cube
  for (int r = 0; r < 4; ++r)
    for (int g = 0; g < 8; ++g)
      for (int b = 0; b < 4; ++b) palette.append(qRgb(r * 85, g * 36, b * 85));
  const QImage image = source.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither);
  const int w = image.width(), h = image.height();
  QByteArray out("GIF89a");
  auto put16 = [&out](int v) {
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>((v >> 8) & 0xFF));
  };
  put16(w);
  put16(h);
  out.append(static_cast<char>(0xF6));  // global table of 128 entries
  out.append('\0');
  out.append('\0');
  const QList<QRgb> table = image.colorTable();
  for (int i = 0; i < 128; ++i) {
    const QRgb c = i < table.size() ? table[i] : 0;
    out.append(static_cast<char>(qRed(c)));
    out.append(static_cast<char>(qGreen(c)));
    out.append(static_cast<char>(qBlue(c)));
  }
  out.append(',');
  put16(0);
  put16(0);
  put16(w);
  put16(h);
  out.append('\0');
  out.append(static_cast<char>(7));  // minimum code size: 7 bits -> 8-bit codes
  QByteArray codes;
  const char kClear = static_cast<char>(128), kEnd = static_cast<char>(129);
  int sinceClear = 0;
  codes.append(kClear);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (sinceClear == 125) {
        codes.append(kClear);
        sinceClear = 0;
      }
      codes.append(static_cast<char>(image.pixelIndex(x, y) & 0x7F));
      ++sinceClear;
    }
  codes.append(kEnd);
  for (int i = 0; i < codes.size(); i += 255) {
    const QByteArray block = codes.mid(i, 255);
    out.append(static_cast<char>(block.size()));
    out.append(block);
  }
  out.append('\0');
  out.append(';');
  return out;
}

}  // namespace

TAssets::TAssets() {
  int seed = 0;
  for (const TResource& res : TCatalogue::Demo().Resources()) {
    const QImage image = DrawPoster(++seed, kPosterWidth, kPosterHeight);
    switch (res.poster) {
      case TPosterKind::Png:
        FPosters.insert(res.rid + ".png", {Encode(image, "PNG"), "image/png"});
        break;
      case TPosterKind::Jpeg:
        FPosters.insert(res.rid + ".jpg", {Encode(image, "JPG"), "image/jpeg"});
        break;
      case TPosterKind::Gif:
        FPosters.insert(res.rid + ".gif",
                        {EncodeGif(image.convertToFormat(QImage::Format_RGB32)), "image/gif"});
        break;
      case TPosterKind::Missing:
        break;  // answered with 404
    }
  }
  FAvatars.insert("qq.jpg", {Encode(DrawPoster(101, 100, 100), "JPG"), "image/jpeg"});
  FAvatars.insert("qq-small.png", {Encode(DrawPoster(102, 50, 50), "PNG"), "image/png"});
  FAvatars.insert("sina.png", {Encode(DrawPoster(103, 100, 100), "PNG"), "image/png"});
  FAvatars.insert("sina-small.png", {Encode(DrawPoster(104, 50, 50), "PNG"), "image/png"});
  // Stands in for the installer: the client only downloads and starts it,
  // so it records how it was started, one line per start, the arguments
  // separated by tabs, in $ZEFO_INSTALLER_RECORD or beside itself.
  FInstaller = QByteArray(
      "#!/bin/sh\n"
      "# Zefo installer stand-in from the reference service\n"
      "record=\"${ZEFO_INSTALLER_RECORD:-$(dirname \"$0\")/installer-args.txt}\"\n"
      "IFS=\"$(printf '\\t')\"\n"
      "printf '%s\\n' \"$*\" >> \"$record\"\n");
}

std::optional<TServedFile> TAssets::Poster(const QString& name) const {
  const auto it = FPosters.find(name);
  if (it == FPosters.end()) return std::nullopt;
  return *it;
}

std::optional<TServedFile> TAssets::Avatar(const QString& name) const {
  const auto it = FAvatars.find(name);
  if (it == FAvatars.end()) return std::nullopt;
  return *it;
}

QString TAssets::InstallerSha256() const {
  return QString::fromLatin1(QCryptographicHash::hash(FInstaller, QCryptographicHash::Sha256).toHex());
}

}  // namespace zefo::refsvc
