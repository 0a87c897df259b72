#pragma once
// Copies the controls of a template window into another owner: the
// template's controls are written to a stream and read back, with their
// properties and geometry, under a fresh parent. A name already used under
// the root becomes the class name without its leading "T" plus the smallest
// free number. A template copied many times is decoded once (ReadRecords) and
// copied from the records (Create).

#include <QList>
#include <QRect>
#include <QString>
#include <QVariantMap>
#include <functional>

class QIODevice;
class QWidget;

namespace zefo {

class TComPersister {
 public:
  explicit TComPersister(QWidget* root);

  // Every control below the template window, parents before children.
  static bool SaveComsToStream(QIODevice& stream, QWidget* component);
  static bool SaveComsToStream(QIODevice& stream, const QList<QWidget*>& components);
  // The read controls, in stream order; their names are unique under the root.
  QList<QWidget*> LoadComsFromStream(QIODevice& stream, QWidget* parent);

  // A stream decoded once, to make many copies from: each control's class,
  // place and the properties that differ from a new control of its class.
  struct TRecord {
    QString cls, name;
    qint32 parentIndex = -1;
    QRect geometry;
    bool hidden = false, translucent = false, mouseTransparent = false;
    QVariantMap props;
  };
  static QList<TRecord> ReadRecords(QIODevice& stream);
  QList<QWidget*> Create(const QList<TRecord>& records, QWidget* parent);

  // Classes the stream can recreate (the standard and skinned controls are
  // registered already).
  using TFactory = std::function<QWidget*(QWidget* parent)>;
  static void RegisterClass(const QString& className, TFactory factory);

  // The name a copied control takes when its own is taken under root.
  static QString UniqueName(QWidget* root, const QString& name, const QString& className);

 private:
  QWidget* FRoot;
};

}  // namespace zefo
