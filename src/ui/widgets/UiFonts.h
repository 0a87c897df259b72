#pragma once
// The interface font: "微软雅黑" where it exists, else the installed CJK
// sans-serif faces.

#include <QFont>

class QLabel;

namespace zefo {

QFont UiFont(qreal pointSize = 9);

// The look of a label in lists and pop-ups: the interface font at a pixel
// size, and a colour ("#RRGGBB").
void StyleLabel(QLabel* label, int pixelSize, const char* color, bool bold = false);

}  // namespace zefo
