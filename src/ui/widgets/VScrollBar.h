#pragma once
// A vertical scroll bar drawn from pictures: up and down buttons, a
// three-part background and a three-part thumb.

#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace zefo {

class TVScrollBar : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int min READ Min WRITE SetMin)
  Q_PROPERTY(int max READ Max WRITE SetMax)
  Q_PROPERTY(int pageSize READ PageSize WRITE SetPageSize)
  Q_PROPERTY(int Position READ Position WRITE SetPosition)

 public:
  explicit TVScrollBar(QWidget* parent = nullptr);

  int Min() const { return m_min; }
  // Only recomputes the geometry.
  void SetMin(int v);
  int Max() const { return m_max; }
  // Re-applies the position, and so raises OnScroll.
  void SetMax(int v);
  int PageSize() const { return m_pageSize; }
  // Only recomputes the geometry.
  void SetPageSize(int v);
  int Position() const { return m_position; }
  // Clamped to [min, max - page]; raises OnScroll even when unchanged.
  void SetPosition(int p);

  // The eighteen pictures, by part and state.
  enum TPart { UpButton, DownButton, BgUpper, BgMid, BgLower, ThumbUpper, ThumbMid, ThumbLower };
  enum TState { Normal, Hover, Pressed };
  void SetPicture(TPart part, TState state, const QPixmap& picture);
  QPixmap Picture(TPart part, TState state) const;

  QRect UpButtonRect() const { return m_upButtonRect; }
  QRect DownButtonRect() const { return m_downButtonRect; }
  QRect MiddleBgRect() const { return m_middleBgRect; }
  QRect ThumbTrackRect() const { return m_thumbTrackRect; }
  bool ThumbFillsMiddle() const;

  std::function<void(TVScrollBar* sender, int& position)> m_OnScroll;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void Recompute();
  void RepeatStep();
  int PictureHeight(TPart part) const;
  QPixmap PartPicture(TPart part, bool pressed, bool hover) const;

  int m_min = 0, m_max = 300, m_pageSize = 15, m_position = 0;
  QPoint m_startDragPoint;
  int m_startDragPosition = 0;
  bool m_firstShow = true;
  QPixmap FPictures[8][3];
  QRect m_upButtonRect, m_downButtonRect, m_middleBgRect, m_thumbTrackRect;
  bool m_upButtonHover = false, m_downButtonHover = false, m_thumbTrackHover = false, m_bgUpperHover = false,
       m_bgLowerHover = false;
  bool m_upButtonPressed = false, m_downButtonPressed = false, m_thumbTrackPressed = false,
       m_bgUpperPressed = false, m_bgLowerPressed = false;
  QTimer m_repeatTimer;
};

}  // namespace zefo
