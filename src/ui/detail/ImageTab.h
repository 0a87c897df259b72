#pragma once
// A page, year or month tab of the detail panel: an image switch that lights
// while hovered or selected and is selected by a click.

#include <QColor>
#include <functional>

#include "ui/widgets/ImageSwitch.h"

namespace zefo {

class TImageTab : public TImageSwitch {
  Q_OBJECT
 public:
  explicit TImageTab(QWidget* parent = nullptr);
  bool Selected() const { return FSelected; }
  // Raises FOnSelected when set to true.
  void SetSelected(bool value);

  std::function<void(TImageTab*)> FOnSelected;
  QColor SelectedFontC;
  QColor NonSelectedFontC;
  int Tag = 0;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool FSelected = false;
};

}  // namespace zefo
