#pragma once
// A button drawn from four pictures (normal, hover, pressed, disabled).

#include <QLabel>
#include <QPixmap>

namespace zefo {

enum TButtonStatus { ibsNormal, ibsHover, ibsPressed, ibsDisable };

class TImageButton : public QLabel {
  Q_OBJECT
  Q_PROPERTY(QPixmap imgNormal READ imgNormal WRITE setImgNormal)
  Q_PROPERTY(QPixmap imgHover READ imgHover WRITE setImgHover)
  Q_PROPERTY(QPixmap imgPress READ imgPress WRITE setImgPress)
  Q_PROPERTY(QPixmap imgDisable READ imgDisable WRITE setImgDisable)
  Q_PROPERTY(QString Text READ Text WRITE SetText)
  Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)

 public:
  explicit TImageButton(QWidget* parent = nullptr);

  QPixmap imgNormal() const { return m_imgNormal; }
  void setImgNormal(const QPixmap& p) {
    m_imgNormal = p;
    update();
  }
  QPixmap imgHover() const { return m_imgHover; }
  void setImgHover(const QPixmap& p) {
    m_imgHover = p;
    update();
  }
  QPixmap imgPress() const { return m_imgPress; }
  void setImgPress(const QPixmap& p) {
    m_imgPress = p;
    update();
  }
  QPixmap imgDisable() const { return m_imgDisable; }
  void setImgDisable(const QPixmap& p) {
    m_imgDisable = p;
    update();
  }
  QString Text() const { return m_text; }
  void SetText(const QString& text);
  bool Stretch() const { return m_stretch; }
  void SetStretch(bool value) {
    m_stretch = value;
    update();
  }

  TButtonStatus Status() const { return m_currentStatus; }
  // The picture painted for the current status and enabled state.
  QPixmap CurrentPicture() const;

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void SetStatus(TButtonStatus status);

  QPixmap m_imgNormal, m_imgHover, m_imgPress, m_imgDisable;
  TButtonStatus m_currentStatus = ibsNormal;
  QString m_text;
  bool m_stretch = false;
};

}  // namespace zefo
