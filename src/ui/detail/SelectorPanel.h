#pragma once
// A drop-down list of the play panel: dark, 306 pixels wide, hanging from
// the header at the window's right edge down to the panel's bottom, with a
// container that scrolls by its own bar. The episode and site selectors are
// its two kinds.

#include <QWidget>

namespace zefo {

class TScrollBox;
class TVScrollBar;

class TSelectorPanel : public QWidget {
  Q_OBJECT
 public:
  // `inset`: how far in from the window's right edge it hangs.
  TSelectorPanel(QWidget* window, const char* name, const char* containerName, const char* barName,
                 int inset);

  TScrollBox* Box() const { return FBox; }
  // Under a header whose bottom is at `top`, down to `bottom`.
  void Place(int windowWidth, int top, int bottom);
  // Shown in front.
  void Open();

 protected:
  TScrollBox* FBox;
  TVScrollBar* FBar;

 private:
  int FInset;
};

}  // namespace zefo
