#pragma once
// The base of every list entry: a panel built by copying the controls of a
// hidden template window, whose parts are then found by their index in the
// template.

#include "ui/widgets/PanelEx.h"

namespace zefo {

class TItemPanel : public TPanel {
  Q_OBJECT
 public:
  // root: the control that builds the entry; form: the template window. The
  // entry has no parent: whoever takes it out of its list destroys it.
  TItemPanel(QWidget* root, QWidget* form);

  // The entry's part at the index of templateControl among the template's
  // direct children; nullptr when it is not one of them.
  QWidget* FindClone(const QWidget* templateControl) const;
  template <class T>
  T* FindCloneAs(const QWidget* templateControl) const {
    return qobject_cast<T*>(FindClone(templateControl));
  }

  QWidget* Root() const { return FRoot; }
  QWidget* Form() const { return FForm; }

 private:
  QWidget* FRoot;
  QWidget* FForm;
};

// The direct child widgets of w, in creation order.
QList<QWidget*> ChildWidgets(const QWidget* w);

}  // namespace zefo
