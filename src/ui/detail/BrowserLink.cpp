/*
 * Tries OpenUrl first, and only when it reports failure shows a modal warning with NoBrowserText
 * over the parent's top-level window.
 */
#include "ui/detail/BrowserLink.h"

#include <QMessageBox>
#include <QString>
#include <QWidget>

#include "shell/Defines.h"

namespace zefo {

void OpenInBrowserOrSay(const QString& url, QWidget* parent) {
  if (OpenUrl(url)) return;
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Zefo"), NoBrowserText(url), QMessageBox::Ok,
                  parent ? parent->window() : nullptr);
  box.setObjectName(QStringLiteral("MessageWindow"));
  // Plain text, so the address in the message is never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace zefo
