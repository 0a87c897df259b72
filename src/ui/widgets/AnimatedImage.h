#pragma once
// A small running animation (a row of dots) for "loading" places.

#include <QTimer>
#include <QWidget>

namespace zefo {

class TAnimatedImage : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int Speed READ Speed WRITE SetSpeed)
  Q_PROPERTY(bool Animate READ Animate WRITE SetAnimate)
 public:
  explicit TAnimatedImage(QWidget* parent = nullptr);
  int Speed() const { return m_timer.interval(); }
  void SetSpeed(int ms) { m_timer.setInterval(ms); }
  bool Animate() const { return m_animate; }
  void SetAnimate(bool on);
  int Frame() const { return m_frame; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QTimer m_timer;
  bool m_animate = false;
  int m_frame = 0;
};

}  // namespace zefo
