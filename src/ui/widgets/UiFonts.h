#pragma once
// The interface font: "微软雅黑" where it exists, else the installed CJK
// sans-serif faces.

#include <QFont>

namespace zefo {

QFont UiFont(qreal pointSize = 9);

}  // namespace zefo
