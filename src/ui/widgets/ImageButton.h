/*
 * Declares the button's pictures, text and stretch flag as Qt properties whose setters repaint at
 * once, together with the status that the mouse handlers move through.
 */
#pragma once
// A button drawn from four pictures (normal, hover, pressed, disabled).

#include <QLabel>
#include <QPixmap>

namespace zefo {

// This is the status the picture is chosen by; a disabled widget shows the disabled picture
// whatever its status is.
enum TButtonStatus { ibsNormal, ibsHover, ibsPressed, ibsDisable };

class TImageButton : public QLabel {
  Q_OBJECT
  Q_PROPERTY(QPixmap imgNormal READ ImgNormal WRITE SetImgNormal)
  Q_PROPERTY(QPixmap imgHover READ ImgHover WRITE SetImgHover)
  Q_PROPERTY(QPixmap imgPress READ ImgPress WRITE SetImgPress)
  Q_PROPERTY(QPixmap imgDisable READ ImgDisable WRITE SetImgDisable)
  Q_PROPERTY(QString Text READ Text WRITE SetText)
  Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)

 public:
  explicit TImageButton(QWidget* parent = nullptr);

  QPixmap ImgNormal() const { return m_imgNormal; }
  void SetImgNormal(const QPixmap& p) {
    m_imgNormal = p;
    update();
  }
  QPixmap ImgHover() const { return m_imgHover; }
  void SetImgHover(const QPixmap& p) {
    m_imgHover = p;
    update();
  }
  QPixmap ImgPress() const { return m_imgPress; }
  void SetImgPress(const QPixmap& p) {
    m_imgPress = p;
    update();
  }
  QPixmap ImgDisable() const { return m_imgDisable; }
  void SetImgDisable(const QPixmap& p) {
    m_imgDisable = p;
    update();
  }
  // m_text backs the property. SetText also puts the text into the label, and the label's text()
  // is what gets painted.
  QString Text() const { return m_text; }
  void SetText(const QString& text);
  bool Stretch() const { return m_stretch; }
  // With stretch on, the picture covers the whole widget; otherwise it is drawn at its own size
  // from the top-left corner.
  void SetStretch(bool value) {
    m_stretch = value;
    update();
  }

  TButtonStatus Status() const { return m_currentStatus; }
  // The picture painted for the current status and enabled state.
  QPixmap CurrentPicture() const;

 signals:
  // Emitted when an enabled button gets a left release inside itself after a left press on it.
  void Clicked();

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
