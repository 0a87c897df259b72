#include "ItemPanel.h"

#include <QBuffer>

#include "ComPersist.h"

namespace zefo {

QList<QWidget*> ChildWidgets(const QWidget* w) {
  QList<QWidget*> out;
  for (QObject* o : w->children())
    if (auto* cw = qobject_cast<QWidget*>(o); cw && !cw->isWindow()) out << cw;
  return out;
}

TItemPanel::TItemPanel(QWidget* root, QWidget* form) : TPanel(nullptr), FRoot(root), FForm(form) {
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  if (TComPersister::SaveComsToStream(buffer, form)) {
    buffer.seek(0);
    // The entry itself is the naming root, so every entry keeps the
    // template's names; parts are found by index anyway.
    TComPersister(this).LoadComsFromStream(buffer, this);
  }
  SetParentBackground(false);
  SetColor(Qt::white);
  resize(form->size());
}

QWidget* TItemPanel::FindClone(const QWidget* templateControl) const {
  const int index = ChildWidgets(FForm).indexOf(const_cast<QWidget*>(templateControl));
  if (index < 0) return nullptr;
  const QList<QWidget*> mine = ChildWidgets(this);
  return index < mine.size() ? mine[index] : nullptr;
}

}  // namespace zefo
