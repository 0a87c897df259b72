#include "ui/widgets/UiFonts.h"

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

}  // namespace zefo
