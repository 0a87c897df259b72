#pragma once
// The frame every dialog window shares: a title bar with caption and icon,
// minimise, maximise, restore and close buttons placed from one hidden
// template window, a two-tone border, and dragging by the title or the
// background. Its moving, resizing and maximising are a helper of their own,
// which the detail window uses as well.

#include <QHash>
#include <QWidget>
#include <functional>

class QLabel;
class QWindow;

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

// The frame of a borderless window, as the dialog frame and the detail window
// both have it: moving the window with the mouse, resizing it by its edges,
// and maximising and restoring it with a pair of buttons of which the one
// that applies is shown.
class TWindowFrame : public QObject {
  Q_OBJECT
 public:
  // How a double-click on a title bar decides: by the window's state, or by
  // the button in view (nothing when neither is).
  enum TToggle { tgByState, tgByButtons };

  explicit TWindowFrame(QWidget& window);

  // The maximise and restore buttons; their clicks maximise and restore.
  void SetButtons(TImageButton* maximize, TImageButton* restore);
  // A maximised window is set to the work area of its screen, so the task bar
  // stays in sight; restored, it has its own geometry again.
  void SetFillsWorkArea(bool on) { FFillsWorkArea = on; }
  // `zone` pixels along each edge resize the window while it is not
  // maximised; 0 (as at first) for none.
  void SetResizeZone(int zone);
  // A double-click on `title` maximises or restores the window.
  void AddTitle(QWidget* title, TToggle toggle);
  // Runs the platform's move loop for the window; a test records it instead.
  void SetSystemMove(std::function<void(QWindow*)> move) { FSystemMove = std::move(move); }

  // A press at pos (the window's coordinates) in a resize zone starts the
  // system's resize: true then.
  bool StartResize(QPoint pos);
  // The pointer at pos: the resize cursor of its zone, or the window's own.
  void ShowResizeCursor(QPoint pos);
  void Move();
  void Maximize();
  void Restore();
  void Toggle(TToggle toggle);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& FWindow;
  TImageButton* FButtonMax = nullptr;
  TImageButton* FButtonRestore = nullptr;
  bool FFillsWorkArea = false;
  QRect FNormalGeometry;  // before Maximize filled the work area
  int FResizeZone = 0;
  QHash<QObject*, TToggle> FTitles;
  std::function<void(QWindow*)> FSystemMove;
};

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
  TWindowFrame* Frame() const { return FFrame; }

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceButtons();

  TLabel* FLabelCap;
  TQualityImage* FImageTitle;
  TQualityImage* FImageIcon;
  TWindowFrame* FFrame;
};

}  // namespace zefo
