#pragma once
// A clickable, selectable label (opaque, centred caption).

#include <QLabel>
#include <functional>

namespace zefo {

class TColoredLabel : public QLabel {
  Q_OBJECT
  Q_PROPERTY(bool Selected READ Selected WRITE SetSelected)
 public:
  explicit TColoredLabel(QWidget* parent = nullptr);

  bool Selected() const { return FSelected; }
  // Raises OnSelected when set to true.
  void SetSelected(bool value);

  std::function<void(TColoredLabel* sender)> OnClick;
  std::function<void(TColoredLabel* sender)> FOnSelected;

 signals:
  void Clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool FSelected = false;
};

}  // namespace zefo
