#include "ui/widgets/ComPersist.h"

#include <QDataStream>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QMetaProperty>
#include <QPixmap>
#include <QWidget>
#include <memory>

#include "shell/CommonLog.h"
#include "ui/widgets/AnimatedImage.h"
#include "ui/widgets/ColoredLabel.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/ImageCheckBox.h"
#include "ui/widgets/ImageSwitch.h"
#include "ui/widgets/QualityImage.h"
#include "ui/widgets/TLabel_Transparent.h"
#include "ui/widgets/VScrollBar.h"

namespace zefo {
namespace {

const QByteArray kSignature = QByteArrayLiteral("TPF0");

QHash<QString, TComPersister::TFactory>& Registry() {
  static QHash<QString, TComPersister::TFactory> registry = [] {
    QHash<QString, TComPersister::TFactory> r;
    r.insert(QStringLiteral("QWidget"), [](QWidget* p) { return new QWidget(p); });
    r.insert(QStringLiteral("QFrame"), [](QWidget* p) { return new QFrame(p); });
    r.insert(QStringLiteral("QLabel"), [](QWidget* p) { return new QLabel(p); });
    r.insert(QStringLiteral("TImageButton"), [](QWidget* p) { return new TImageButton(p); });
    r.insert(QStringLiteral("TImageSwitch"), [](QWidget* p) { return new TImageSwitch(p); });
    r.insert(QStringLiteral("TImgCheckBox"), [](QWidget* p) { return new TImgCheckBox(p); });
    r.insert(QStringLiteral("TQualityImage"), [](QWidget* p) { return new TQualityImage(p); });
    r.insert(QStringLiteral("TColoredLabel"), [](QWidget* p) { return new TColoredLabel(p); });
    r.insert(QStringLiteral("TLabel"), [](QWidget* p) { return new TLabel(p); });
    r.insert(QStringLiteral("TVScrollBar"), [](QWidget* p) { return new TVScrollBar(p); });
    r.insert(QStringLiteral("TAnimatedImage"), [](QWidget* p) { return new TAnimatedImage(p); });
    return r;
  }();
  return registry;
}

// "zefo::TImageButton" -> "TImageButton".
QString ClassName(const QObject* o) {
  const QString full = QString::fromLatin1(o->metaObject()->className());
  const int sep = full.lastIndexOf(QStringLiteral("::"));
  return sep < 0 ? full : full.mid(sep + 2);
}

// QWidget's own properties worth copying; the rest of QWidget's are either
// derived (pos, size, visible) or window-level.
const char* const kWidgetProperties[] = {"enabled",    "minimumSize",        "maximumSize",  "toolTip",
                                         "styleSheet", "autoFillBackground", "mouseTracking"};

// Pictures stay in memory and travel as references: copying an entry must
// not encode and decode every picture of its template. The stream is only
// ever read back by this process.
QHash<qint64, QPixmap>& PictureStore() {
  static QHash<qint64, QPixmap> store;
  return store;
}

// Moves the pictures out of props into references.
QMap<QString, qint64> TakePictures(QVariantMap& props) {
  QMap<QString, qint64> refs;
  for (auto it = props.begin(); it != props.end();) {
    if (it.value().userType() == QMetaType::QPixmap) {
      const QPixmap picture = it.value().value<QPixmap>();
      PictureStore().insert(picture.cacheKey(), picture);
      refs.insert(it.key(), picture.cacheKey());
      it = props.erase(it);
    } else {
      ++it;
    }
  }
  return refs;
}

QVariantMap ReadProperties(const QWidget* w) {
  QVariantMap props;
  for (const char* name : kWidgetProperties) props.insert(QString::fromLatin1(name), w->property(name));
  if (w->testAttribute(Qt::WA_SetFont)) props.insert(QStringLiteral("font"), w->font());
  if (w->testAttribute(Qt::WA_SetPalette)) props.insert(QStringLiteral("palette"), w->palette());
  if (w->testAttribute(Qt::WA_SetCursor)) props.insert(QStringLiteral("cursor"), w->cursor());
  const QMetaObject* mo = w->metaObject();
  for (int i = QWidget::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i) {
    const QMetaProperty p = mo->property(i);
    // Non-designable ones (frameRect, say) are derived from the geometry
    // and would fix the copy's margins to the template's size.
    if (!p.isReadable() || !p.isWritable() || !p.isStored() || !p.isDesignable()) continue;
    QVariant v = p.read(w);
    if (p.isEnumType()) v = v.toInt();  // enums travel as their ordinals
    props.insert(QString::fromLatin1(p.name()), v);
  }
  return props;
}

void WriteProperties(QWidget* w, const QVariantMap& props) {
  for (auto it = props.cbegin(); it != props.cend(); ++it) {
    const QByteArray name = it.key().toLatin1();
    const int index = w->metaObject()->indexOfProperty(name.constData());
    if (index < 0) continue;
    const QMetaProperty p = w->metaObject()->property(index);
    if (p.isEnumType())
      p.write(w, QVariant::fromValue(it.value().toInt()));
    else
      p.write(w, it.value());
  }
}

// The properties a control of the class has when it is made, read once.
const QVariantMap& DefaultProperties(const QString& cls, const TComPersister::TFactory& factory) {
  static QHash<QString, QVariantMap> defaults;
  if (const auto it = defaults.constFind(cls); it != defaults.constEnd()) return *it;
  std::unique_ptr<QWidget> fresh(factory(nullptr));
  return *defaults.insert(cls, ReadProperties(fresh.get()));
}

void Collect(QWidget* w, QList<QWidget*>& out) {
  for (QObject* child : w->children()) {
    auto* cw = qobject_cast<QWidget*>(child);
    if (!cw || cw->isWindow()) continue;
    out << cw;
    Collect(cw, out);
  }
}

}  // namespace

TComPersister::TComPersister(QWidget* root) : FRoot(root) {}

void TComPersister::RegisterClass(const QString& className, TFactory factory) {
  Registry().insert(className, std::move(factory));
}

bool TComPersister::SaveComsToStream(QIODevice& stream, QWidget* component) {
  QList<QWidget*> list;
  Collect(component, list);
  return SaveComsToStream(stream, list);
}

bool TComPersister::SaveComsToStream(QIODevice& stream, const QList<QWidget*>& components) {
  QDataStream out(&stream);
  out.setVersion(QDataStream::Qt_6_4);
  for (QWidget* w : components) {
    const QString cls = ClassName(w);
    if (!Registry().contains(cls)) {
      LogError(QStringLiteral("TComPersister.SaveComsToStream: unknown class %1").arg(cls));
      return false;
    }
    // A control whose parent was written before is read back under that copy.
    const int parentIndex = components.indexOf(w->parentWidget());
    QVariantMap props = ReadProperties(w);
    const QMap<QString, qint64> pictures = TakePictures(props);
    out << kSignature << cls << w->objectName() << qint32(parentIndex) << w->geometry() << w->isHidden()
        << w->testAttribute(Qt::WA_TranslucentBackground)
        << w->testAttribute(Qt::WA_TransparentForMouseEvents) << props << pictures;
  }
  out << QByteArray();  // the list's end
  return out.status() == QDataStream::Ok;
}

QString TComPersister::UniqueName(QWidget* root, const QString& name, const QString& className) {
  const auto taken = [root](const QString& n) {
    return !n.isEmpty() && root->findChild<QObject*>(n, Qt::FindChildrenRecursively) != nullptr;
  };
  if (name.isEmpty() || !taken(name)) return name;
  QString base = className;
  if (base.startsWith(QLatin1Char('T')) || base.startsWith(QLatin1Char('t'))) base.remove(0, 1);
  for (int n = 1;; ++n) {
    const QString candidate = base + QString::number(n);
    if (!taken(candidate)) return candidate;
  }
}

QList<TComPersister::TRecord> TComPersister::ReadRecords(QIODevice& stream) {
  QDataStream in(&stream);
  in.setVersion(QDataStream::Qt_6_4);
  QList<TRecord> records;
  while (true) {
    QByteArray signature;
    in >> signature;
    if (signature.isEmpty() || in.status() != QDataStream::Ok) break;
    if (signature != kSignature) {
      LogError(QStringLiteral("TComPersister.LoadComsFromStream: bad signature"));
      break;
    }
    TRecord r;
    QMap<QString, qint64> pictures;
    in >> r.cls >> r.name >> r.parentIndex >> r.geometry >> r.hidden >> r.translucent >> r.mouseTransparent >>
        r.props >> pictures;
    if (in.status() != QDataStream::Ok) break;
    const auto factory = Registry().value(r.cls);
    if (!factory) {
      LogError(QStringLiteral("TComPersister.LoadComsFromStream: unknown class %1").arg(r.cls));
      break;
    }
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
      r.props.insert(it.key(), PictureStore().value(it.value()));
    // What a new control of the class has already need not be written to
    // every copy.
    const QVariantMap& fresh = DefaultProperties(r.cls, factory);
    for (auto it = r.props.begin(); it != r.props.end();) {
      const auto same = fresh.constFind(it.key());
      if (same != fresh.constEnd() && same->userType() == it->userType() && *same == *it)
        it = r.props.erase(it);
      else
        ++it;
    }
    records << r;
  }
  return records;
}

QList<QWidget*> TComPersister::Create(const QList<TRecord>& records, QWidget* parent) {
  QList<QWidget*> loaded;
  for (const TRecord& r : records) {
    QWidget* owner = r.parentIndex >= 0 && r.parentIndex < loaded.size() ? loaded[r.parentIndex] : parent;
    QWidget* w = Registry().value(r.cls)(owner);
    w->setObjectName(UniqueName(FRoot, r.name, r.cls));
    w->setAttribute(Qt::WA_TranslucentBackground, r.translucent);
    w->setAttribute(Qt::WA_TransparentForMouseEvents, r.mouseTransparent);
    WriteProperties(w, r.props);
    // Placed before it is shown: a shown control without a size of its own
    // would first be sized to its contents, laying out its text for nothing.
    w->setGeometry(r.geometry);
    w->setHidden(r.hidden);
    loaded << w;
  }
  // Given their geometry again once all are in place, so the copies keep the
  // template's layout whatever the parents did on the way.
  for (int i = 0; i < loaded.size(); ++i) loaded[i]->setGeometry(records[i].geometry);
  return loaded;
}

QList<QWidget*> TComPersister::LoadComsFromStream(QIODevice& stream, QWidget* parent) {
  return Create(ReadRecords(stream), parent);
}

}  // namespace zefo
