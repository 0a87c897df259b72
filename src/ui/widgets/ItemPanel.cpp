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

// A template is written to its stream once and copied from it for every
// entry; the stream goes when the template window does.
QByteArray TemplateStream(QWidget* form) {
  static QHash<QWidget*, QByteArray> streams;
  const auto found = streams.constFind(form);
  if (found != streams.constEnd()) return *found;
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  if (!TComPersister::SaveComsToStream(buffer, form)) return QByteArray();
  streams.insert(form, buffer.data());
  QObject::connect(form, &QObject::destroyed, [form] { streams.remove(form); });
  return buffer.data();
}

}  // namespace

TItemPanel::TItemPanel(QWidget* root, QWidget* form) : TPanel(nullptr), FRoot(root), FForm(form) {
  QByteArray stream = TemplateStream(form);
  QBuffer buffer(&stream);
  buffer.open(QIODevice::ReadOnly);
  // The entry itself is the naming root, so every entry keeps the
  // template's names; parts are found by index anyway.
  TComPersister(this).LoadComsFromStream(buffer, this);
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
