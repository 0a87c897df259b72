#pragma once
// A label that acts as a link: a hand cursor, a click on a left release
// within it, and, if asked, an underline while the mouse is over it.

#include <QLabel>

namespace zefo {

class TLinkLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TLinkLabel(QWidget* parent = nullptr);
  void SetUnderlineOnHover(bool on) { FUnderlineOnHover = on; }

 signals:
  void Clicked();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Underline(bool on);
  bool FUnderlineOnHover = false;
};

}  // namespace zefo
