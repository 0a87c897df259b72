#pragma once
// Opens an address in the desktop's browser; where none can be started the
// user is told in a window over parent, instead of a click that does nothing.

class QString;
class QWidget;

namespace zefo {

void OpenInBrowserOrSay(const QString& url, QWidget* parent);

}  // namespace zefo
