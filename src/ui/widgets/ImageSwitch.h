/*
 * Exposes six picture slots as the properties img0..img5, each passing through SetImg's range
 * check. The active index, text, offsets and stretch are also properties, and every setter
 * repaints at once.
 */
#pragma once
// Shows one of six pictures (or none) with a caption or an offset text.

#include <QLabel>
#include <QPixmap>
#include <array>

namespace zefo {

class TImageSwitch : public QLabel {
  Q_OBJECT
  Q_PROPERTY(QPixmap img0 READ Img0 WRITE SetImg0)
  Q_PROPERTY(QPixmap img1 READ Img1 WRITE SetImg1)
  Q_PROPERTY(QPixmap img2 READ Img2 WRITE SetImg2)
  Q_PROPERTY(QPixmap img3 READ Img3 WRITE SetImg3)
  Q_PROPERTY(QPixmap img4 READ Img4 WRITE SetImg4)
  Q_PROPERTY(QPixmap img5 READ Img5 WRITE SetImg5)
  Q_PROPERTY(int ActiveImg READ ActiveImg WRITE SetActiveImg)
  Q_PROPERTY(QString Text READ Text WRITE SetText)
  Q_PROPERTY(int OffsetX READ OffsetX WRITE SetOffsetX)
  Q_PROPERTY(int OffsetY READ OffsetY WRITE SetOffsetY)
  Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)

 public:
  explicit TImageSwitch(QWidget* parent = nullptr);

  // An out-of-range index gives a null pixmap instead of reading past the array.
  QPixmap Img(int n) const { return n >= 0 && n < 6 ? m_img[n] : QPixmap(); }
  void SetImg(int n, const QPixmap& p);
  QPixmap Img0() const { return m_img[0]; }
  void SetImg0(const QPixmap& p) { SetImg(0, p); }
  QPixmap Img1() const { return m_img[1]; }
  void SetImg1(const QPixmap& p) { SetImg(1, p); }
  QPixmap Img2() const { return m_img[2]; }
  void SetImg2(const QPixmap& p) { SetImg(2, p); }
  QPixmap Img3() const { return m_img[3]; }
  void SetImg3(const QPixmap& p) { SetImg(3, p); }
  QPixmap Img4() const { return m_img[4]; }
  void SetImg4(const QPixmap& p) { SetImg(4, p); }
  QPixmap Img5() const { return m_img[5]; }
  void SetImg5(const QPixmap& p) { SetImg(5, p); }

  // The value is -1 while no picture is shown, which is also the starting value.
  int ActiveImg() const { return m_currentImg; }
  // Anything outside 0..5 means no picture.
  void SetActiveImg(int n);
  QString Text() const { return m_text; }
  void SetText(const QString& text);
  // OffsetX and OffsetY give the text's top-left corner. When both are 0 the text is centred
  // instead, so an offset of exactly 0,0 cannot be used.
  int OffsetX() const { return m_offsetX; }
  void SetOffsetX(int v) {
    m_offsetX = v;
    update();
  }
  int OffsetY() const { return m_offsetY; }
  void SetOffsetY(int v) {
    m_offsetY = v;
    update();
  }
  // With stretch on, the active picture is scaled to the whole widget; otherwise it is drawn
  // unscaled at the top-left corner.
  bool Stretch() const { return m_stretch; }
  void SetStretch(bool v) {
    m_stretch = v;
    update();
  }

 signals:
  void Clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Slots are indexed 0 to 5; a null slot draws nothing even when it is active.
  std::array<QPixmap, 6> m_img;
  int m_currentImg = -1;
  QString m_text;
  int m_offsetX = 0;
  int m_offsetY = 0;
  bool m_stretch = false;
};

}  // namespace zefo
