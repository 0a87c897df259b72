#pragma once
// The frame every dialog window shares: a title bar with caption and icon,
// minimise, maximise, restore and close buttons placed from one hidden
// template window, a two-tone border, and dragging by the title or the
// background.

#include <QWidget>

class QLabel;

namespace zefo {

class TImageButton;
class TLabel;
class TQualityImage;

// The template the frame copies its parts from (never shown).
class TCommonInstForm : public QWidget {
  Q_OBJECT
 public:
  explicit TCommonInstForm(QWidget* parent = nullptr);
  static TCommonInstForm* Instance();

  TQualityImage* ImageTitle;
  TQualityImage* ImageIcon;
  QLabel* LabelCaption;
  TImageButton *ButtonClose, *ButtonMin, *ButtonMax, *ButtonRestore;
};

// True when the press at pos (the form's coordinates) is on one of its
// buttons or check boxes. They pass presses on to the form, which must not
// start a window move there: the move would take the release that makes
// their click.
bool PressOnControl(const QWidget& form, QPoint pos);

// The resize zones of a borderless window: `zone` pixels along each edge
// (corners where two meet); none while it is maximised.
Qt::Edges ResizeEdgesAt(const QWidget& window, QPoint pos, int zone = 4);
Qt::CursorShape CursorForEdges(Qt::Edges edges);
// The pointer at pos: the resize cursor of its zone, or the window's own.
void ShowResizeCursor(QWidget& window, QPoint pos, int zone = 4);
// A press at pos: the system's resize when it is in a zone (true), else false.
bool StartResize(QWidget& window, QPoint pos, int zone = 4);

class TZFCommonForm : public QWidget {
  Q_OBJECT
 public:
  explicit TZFCommonForm(QWidget* parent = nullptr);

  TLabel* CaptionLabel() const { return FLabelCap; }
  TQualityImage* Icon() const { return FImageIcon; }
  TImageButton *FButtonClose, *FButtonMin, *FButtonMax, *FButtonRestore;

 protected:
  // The close button's action: close the window.
  virtual void CloseButtonAction();
  // A white dialog of the given size, centred on the screen.
  void SetUpDialog(QSize size);
  void Maximize();
  void Restore();

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceButtons();

  TLabel* FLabelCap;
  TQualityImage* FImageTitle;
  TQualityImage* FImageIcon;
};

}  // namespace zefo
