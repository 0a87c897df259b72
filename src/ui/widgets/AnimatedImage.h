/*
 * Exposes the timer interval and the on/off switch as Qt properties, so they can be set and read
 * by name. Frame reports which dot is lit.
 */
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
  int Speed() const { return FTimer.interval(); }
  // The interval defaults to the constructor's 100 ms and applies to a running timer as well.
  void SetSpeed(int ms) { FTimer.setInterval(ms); }
  bool Animate() const { return FAnimate; }
  void SetAnimate(bool on);
  int Frame() const { return FFrame; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QTimer FTimer;
  bool FAnimate = false;
  int FFrame = 0;
};

}  // namespace zefo
