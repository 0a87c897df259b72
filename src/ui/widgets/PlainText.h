#pragma once
// Text from the service, a page or the user is shown as the characters it
// holds, never as markup: a show named "<img src=/dev/zero>" would otherwise
// make a label read local files on the interface thread, and the name is
// cached, so it would do so at every start. Every label of Zefo's own
// controls is plain text from its creation; these cover what Qt decides by
// the text itself.

#include <QString>

class QLabel;

namespace zefo {

// A label shows its text exactly as it is.
void MakePlain(QLabel* label);

// A tooltip that shows `text` exactly as it is: Qt draws a tooltip as rich
// text whenever it looks like markup, so such a text is escaped and wrapped.
QString PlainToolTip(const QString& text);

}  // namespace zefo
