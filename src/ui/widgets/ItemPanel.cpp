#include "ui/widgets/ItemPanel.h"

#include <QBuffer>
#include <QHash>

#include "ui/widgets/ComPersist.h"

namespace zefo {

QList<QWidget*> ChildWidgets(const QWidget* w) {
  QList<QWidget*> out;
  for (QObject* o : w->children())
    if (auto* cw = qobject_cast<QWidget*>(o); cw && !cw->isWindow()) out << cw;
  return out;
}

namespace {

// A template is written to its stream and decoded once, and copied from the
// records for every entry; they go when the template window does.
QList<TComPersister::TRecord> TemplateRecords(QWidget* form) {
  static QHash<QWidget*, QList<TComPersister::TRecord>> templates;
  if (const auto found = templates.constFind(form); found != templates.constEnd()) return *found;
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  QList<TComPersister::TRecord> records;
  if (TComPersister::SaveComsToStream(buffer, form)) {
    buffer.seek(0);
    records = TComPersister::ReadRecords(buffer);
  }
  QObject::connect(form, &QObject::destroyed, [form] { templates.remove(form); });
  templates.insert(form, records);
  return records;
}

}  // namespace

TItemPanel::TItemPanel(QWidget* root, QWidget* form) : TPanel(nullptr), FRoot(root), FForm(form) {
  // The entry itself is the naming root, so every entry keeps the
  // template's names (its own too); parts are found by index anyway.
  TComPersister(this).Create(TemplateRecords(form), this);
  setObjectName(form->objectName());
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
