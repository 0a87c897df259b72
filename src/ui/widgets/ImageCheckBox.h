#pragma once
// A check box drawn from four pictures, with its text beside the picture.

#include <QPixmap>
#include <QWidget>
#include <functional>

namespace zefo {

class TImgCheckBox : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QPixmap imgUnchecked READ imgUnchecked WRITE setImgUnchecked)
  Q_PROPERTY(QPixmap imgChecked READ imgChecked WRITE setImgChecked)
  Q_PROPERTY(QPixmap imgUncheckedHover READ imgUncheckedHover WRITE setImgUncheckedHover)
  Q_PROPERTY(QPixmap imgCheckedHover READ imgCheckedHover WRITE setImgCheckedHover)
  Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
  Q_PROPERTY(int imgOffsetX READ imgOffsetX WRITE setImgOffsetX)
  Q_PROPERTY(int imgOffsetY READ imgOffsetY WRITE setImgOffsetY)
  Q_PROPERTY(int textOffsetX READ textOffsetX WRITE setTextOffsetX)
  Q_PROPERTY(int textOffsetY READ textOffsetY WRITE setTextOffsetY)
  Q_PROPERTY(QString Text READ Text WRITE SetText)

 public:
  explicit TImgCheckBox(QWidget* parent = nullptr);

  QPixmap imgUnchecked() const { return m_imgUnchecked; }
  void setImgUnchecked(const QPixmap& p) {
    m_imgUnchecked = p;
    update();
  }
  QPixmap imgChecked() const { return m_imgChecked; }
  void setImgChecked(const QPixmap& p) {
    m_imgChecked = p;
    update();
  }
  QPixmap imgUncheckedHover() const { return m_imgUncheckedHover; }
  void setImgUncheckedHover(const QPixmap& p) {
    m_imgUncheckedHover = p;
    update();
  }
  QPixmap imgCheckedHover() const { return m_imgCheckedHover; }
  void setImgCheckedHover(const QPixmap& p) {
    m_imgCheckedHover = p;
    update();
  }
  bool Checked() const { return m_checked; }
  // Sets the state without raising OnChange (only a click raises it).
  void SetChecked(bool v) {
    m_checked = v;
    update();
  }
  bool Hovered() const { return m_hovered; }
  int imgOffsetX() const { return m_imgOffsetX; }
  void setImgOffsetX(int v) {
    m_imgOffsetX = v;
    update();
  }
  int imgOffsetY() const { return m_imgOffsetY; }
  void setImgOffsetY(int v) {
    m_imgOffsetY = v;
    update();
  }
  int textOffsetX() const { return m_textOffsetX; }
  void setTextOffsetX(int v) {
    m_textOffsetX = v;
    update();
  }
  int textOffsetY() const { return m_textOffsetY; }
  void setTextOffsetY(int v) {
    m_textOffsetY = v;
    update();
  }
  QString Text() const { return m_text; }
  void SetText(const QString& t) {
    m_text = t;
    update();
  }

  QPixmap CurrentPicture() const;
  // Where the text starts: after the picture, plus the offsets and 10.
  QPoint TextOrigin() const;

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
