#pragma once
// The program's panel: shows its parent's background behind itself unless
// given its own colour. Qt double-buffers every widget already.

#include <QColor>
#include <QWidget>

namespace zefo {

class TPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TPanel(QWidget* parent = nullptr);
  // Paints the parent's background (the default) or its own colour.
  void SetParentBackground(bool on);
  bool ParentBackground() const { return !autoFillBackground(); }
  void SetColor(const QColor& color);
  QColor Color() const;
};

}  // namespace zefo
