#include "ui/widgets/UiFonts.h"

#include <QLabel>
#include <QStringList>

namespace zefo {

QFont UiFont(qreal pointSize) {
  QFont font;
  font.setFamilies({QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                    QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                    QStringLiteral("sans-serif")});
  if (pointSize > 0) font.setPointSizeF(pointSize);
  return font;
}

void StyleLabel(QLabel* label, int pixelSize, const char* color, bool bold) {
  QFont font = UiFont(0);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  label->setFont(font);
  // A palette, not a style sheet: entries copy these labels by the
  // thousand, and style sheets make every copy slow to polish.
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, QColor(QLatin1String(color)));
  label->setPalette(pal);
}

}  // namespace zefo
