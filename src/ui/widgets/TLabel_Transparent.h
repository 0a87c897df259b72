#pragma once
// A standard label created transparent.

#include <QLabel>

namespace zefo {

class TLabel : public QLabel {
  Q_OBJECT
  Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransp)
 public:
  explicit TLabel(QWidget* parent = nullptr);
  bool Transparent() const { return !autoFillBackground(); }
  void SetTransp(bool value);
};

}  // namespace zefo
