#pragma once
// Posters as the list entries show them: a file is decoded only when an
// entry shows its poster, scaled down at once to the size it is drawn at
// (the full picture is not kept), and kept for the few entries on screen,
// so scrolling back and forth decodes nothing twice.

#include <QPixmap>
#include <QString>
#include <list>
#include <utility>

namespace zefo {

class TPosterPictures {
 public:
  static TPosterPictures& Instance();

  // The poster at path fitted into box (kept proportional, never enlarged)
  // for a screen of dpr; a null pixmap when the file is no picture.
  QPixmap Get(const QString& path, QSize box, qreal dpr);

  // Decodes done so far (tests, benchmarks).
  int Decodes() const { return FDecodes; }

  static constexpr int kKept = 64;

 private:
  struct TEntry {
    QString key;
    QPixmap picture;
  };
  std::list<TEntry> FEntries;  // most recently used first
  int FDecodes = 0;
};

}  // namespace zefo
