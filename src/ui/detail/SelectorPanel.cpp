/*
 * Makes a dark 306-by-300 panel, hidden at first, holding a scroll box driven by an 8-pixel bar.
 * Place sizes it to the space it is given, and Open brings it to the front.
 */
#include "ui/detail/SelectorPanel.h"

#include "ui/detail/DetailStyle.h"
#include "ui/detail/ScrollBox.h"
#include "ui/widgets/SkinnedWidgets.h"
#include "ui/widgets/VScrollBar.h"

namespace zefo {

TSelectorPanel::TSelectorPanel(QWidget* window, const char* name, const char* containerName,
                               const char* barName, int inset)
    : QWidget(window), FInset(inset) {
  setObjectName(QLatin1String(name));
  FillBackground(this, QColor(0x27, 0x2A, 0x32));
  resize(306, 300);
  hide();
  FBox = new TScrollBox(this, containerName);
  FBar = MakeChild<TVScrollBar>(this, barName, {298, 0, 8, 100});
  FBox->SetBar(FBar);
  InstallScrollPictures(FBar);
  FBar->hide();
}

void TSelectorPanel::Place(int windowWidth, int top, int bottom) {
  // The right edge sits FInset pixels in from the window's; the box and the bar split the width,
  // with the bar in the last 8 pixels.
  setGeometry(windowWidth - width() - FInset, top, width(), bottom - top);
  FBox->setGeometry(0, 0, width() - 8, height());
  FBar->setGeometry(width() - 8, 0, 8, height());
}

void TSelectorPanel::Open() {
  show();
  raise();
}

}  // namespace zefo
