/*
 * Holds the check box's four pictures, state, offsets and text as Qt properties whose setters
 * repaint at once. Change notification goes through the OnChange callback rather than a signal.
 */
#pragma once
// A check box drawn from four pictures, with its text beside the picture.

#include <QPixmap>
#include <QWidget>
#include <functional>

namespace zefo {

// Hover comes only from enter and leave events, so no mouse tracking is needed.
class TImgCheckBox : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QPixmap imgUnchecked READ ImgUnchecked WRITE SetImgUnchecked)
  Q_PROPERTY(QPixmap imgChecked READ ImgChecked WRITE SetImgChecked)
  Q_PROPERTY(QPixmap imgUncheckedHover READ ImgUncheckedHover WRITE SetImgUncheckedHover)
  Q_PROPERTY(QPixmap imgCheckedHover READ ImgCheckedHover WRITE SetImgCheckedHover)
  Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
  Q_PROPERTY(int imgOffsetX READ ImgOffsetX WRITE SetImgOffsetX)
  Q_PROPERTY(int imgOffsetY READ ImgOffsetY WRITE SetImgOffsetY)
  Q_PROPERTY(int textOffsetX READ TextOffsetX WRITE SetTextOffsetX)
  Q_PROPERTY(int textOffsetY READ TextOffsetY WRITE SetTextOffsetY)
  Q_PROPERTY(QString Text READ Text WRITE SetText)

 public:
  explicit TImgCheckBox(QWidget* parent = nullptr);

  QPixmap ImgUnchecked() const { return m_imgUnchecked; }
  void SetImgUnchecked(const QPixmap& p) {
    m_imgUnchecked = p;
    update();
  }
  QPixmap ImgChecked() const { return m_imgChecked; }
  void SetImgChecked(const QPixmap& p) {
    m_imgChecked = p;
    update();
  }
  QPixmap ImgUncheckedHover() const { return m_imgUncheckedHover; }
  void SetImgUncheckedHover(const QPixmap& p) {
    m_imgUncheckedHover = p;
    update();
  }
  QPixmap ImgCheckedHover() const { return m_imgCheckedHover; }
  void SetImgCheckedHover(const QPixmap& p) {
    m_imgCheckedHover = p;
    update();
  }
  bool Checked() const { return m_checked; }
  // Sets the state without raising OnChange (only a click raises it).
  void SetChecked(bool v) {
    m_checked = v;
    update();
  }
  // Hovered has no setter; only enterEvent and leaveEvent change it.
  bool Hovered() const { return m_hovered; }
  // The image offsets move only the picture. The text's x comes from the picture's width plus the
  // text offset, not from these.
  int ImgOffsetX() const { return m_imgOffsetX; }
  void SetImgOffsetX(int v) {
    m_imgOffsetX = v;
    update();
  }
  int ImgOffsetY() const { return m_imgOffsetY; }
  void SetImgOffsetY(int v) {
    m_imgOffsetY = v;
    update();
  }
  int TextOffsetX() const { return m_textOffsetX; }
  void SetTextOffsetX(int v) {
    m_textOffsetX = v;
    update();
  }
  // TextOffsetY is the text's top edge; the baseline is placed below it by the font's ascent.
  int TextOffsetY() const { return m_textOffsetY; }
  void SetTextOffsetY(int v) {
    m_textOffsetY = v;
    update();
  }
  QString Text() const { return m_text; }
  void SetText(const QString& t) {
    m_text = t;
    update();
  }

  // Returns the hover picture for the state when hovered and that picture is set, otherwise the
  // state's plain picture, which may be null.
  QPixmap CurrentPicture() const;
  // Where the text starts: after the picture, plus the offsets and 10.
  QPoint TextOrigin() const;

  // Called after a click has toggled the state, with the box itself as sender. When unset, a click
  // only toggles and repaints.
  std::function<void(TImgCheckBox* sender)> OnChange;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QPixmap m_imgUnchecked, m_imgChecked, m_imgUncheckedHover, m_imgCheckedHover;
  bool m_checked = false;
  bool m_hovered = false;
  int m_imgOffsetX = 0, m_imgOffsetY = 0, m_textOffsetX = 0, m_textOffsetY = 0;
  QString m_text;
};

}  // namespace zefo
