#pragma once
// A vertical stack of panels placed by their top coordinate. Scrolling
// shifts every panel, so the first one's top may be negative; the anchor
// keeps that offset when the first panel changes.

#include <QList>
#include <QPointer>
#include <functional>

#include "ui/widgets/PanelEx.h"

namespace zefo {

class TPanelContainer : public TPanel {
  Q_OBJECT
 public:
  explicit TPanelContainer(QWidget* parent = nullptr);

  void Insert(int index, QWidget* panel);
  // Detaches the panel; it is not destroyed.
  void Remove(QWidget* panel);
  void Move(int currentIndex, int newIndex);
  // Detaches every panel; none is destroyed.
  void Clear();
  int IndexOf(QWidget* panel) const { return FChildList.indexOf(panel); }
  int GetContentLength() const { return FChildList.size(); }
  QWidget* Item(int index) const { return FChildList.value(index); }
  const QList<QWidget*>& Items() const { return FChildList; }

  void SetSuppressAlign(bool value);
  bool SuppressAlign() const { return FSuppressAlign; }
  void ReAlignFrom(int index);
  void UpdateBase();
  int ContentHeight() const { return FContentHeight; }
  QWidget* BaseItem() const { return FBaseItem; }

  std::function<void(TPanelContainer* sender)> OnContentChange;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void NotifyContentChange();

  QList<QWidget*> FChildList;
  int FContentHeight = 0;
  QPointer<QWidget> FBaseItem;
  bool FSuppressAlign = false;
};

}  // namespace zefo
