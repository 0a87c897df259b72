#pragma once
// A picture scaled once per change with a chosen interpolation quality and
// kept, so painting only copies the kept image.

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace zefo {

class TQualityImage : public QWidget {
  Q_OBJECT
 public:
  enum TQuality {
    Invalid,
    Low,
    High,
    Default,
    Bilinear,
    Bicubic,
    NearestNeighbor,
    HighQualityBilinear,
    HighQualityBicubic
  };
  Q_ENUM(TQuality)

 private:
  Q_PROPERTY(QPixmap Picture READ Picture WRITE SetPicture)
  Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)
  Q_PROPERTY(TQuality Quality READ Quality WRITE SetQuality)
  Q_PROPERTY(bool Proportional READ Proportional WRITE SetProportional)
  Q_PROPERTY(bool Center READ Center WRITE SetCenter)

 public:
  explicit TQualityImage(QWidget* parent = nullptr);

  QPixmap Picture() const { return m_picture; }
  void SetPicture(const QPixmap& picture);
  bool Stretch() const { return m_stretch; }
  void SetStretch(bool v);
  TQuality Quality() const { return m_Quality; }
  void SetQuality(TQuality q);
  bool Proportional() const { return m_Proportional; }
  void SetProportional(bool v);
  bool Center() const { return m_Center; }
  void SetCenter(bool v);

  // Where the picture is drawn for a w x h picture in a W x H client.
  static QRect DrawingRect(QSize picture, QSize client, bool stretch, bool proportional, bool center);
  QRect DrawingRect() const;
  // The kept, pre-scaled image (null when there is none).
  const QImage& PreScaled() const;
  int RebuildCount() const { return FRebuilds; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // A change only marks the kept image stale; it is scaled once, when it is
  // next needed, so controls built and changed off-screen cost nothing.
  void Invalidate();
  void Rebuild() const;

  QPixmap m_picture;
  mutable QImage m_gpNewImage;
  mutable bool FStale = true;
  bool m_stretch = false;
  TQuality m_Quality = HighQualityBicubic;
  bool m_Proportional = false;
  bool m_Center = false;
  mutable int FRebuilds = 0;
  mutable QSize FBuiltSize;
};

// A picture file decoded at the size it is drawn at in box (kept
// proportional, never enlarged, as a proportional centred image draws it)
// for a screen of dpr: told that size, the JPEG reader decodes a fraction of
// the full picture instead of all of it. Null when the file is no picture.
QPixmap DecodeFitted(const QString& path, QSize box, qreal dpr);

}  // namespace zefo
