#pragma once
// The search panel (pnlSearch): it lies over the search bar, the tabs and
// the lists, and filters the user's own resources (followed and recently
// watched) by name, pinyin initials or full pinyin while the user types.
// Its last entry offers to search the resource library for the text.
// Results are rows of a model, shown through a few reused entries.

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "data/ResourceInfo.h"
#include "ui/main/entries/T_ResourceItem.h"
#include "ui/main/search/SearchModel.h"

class QLineEdit;

namespace zefo {

class TAddingItem;
class TAddingItemForm;
class TImageButton;
class TResourceListItemForm;
class TScrolledList;

class TSearchPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TSearchPanel(QWidget* window);
  ~TSearchPanel() override;

  // A resource the panel may find: followed, or recently watched.
  struct TSource {
    IResourceInfoPtr info;
    bool recent = false;
  };
  // Opens the panel at geometry with the edit cleared; the sources it does
  // not hold yet join the results (a result stays until the program ends).
  void Open(const QRect& geometry, const std::vector<TSource>& sources);
  void Close();
  // Every result goes (a user switch: the shows were the other user's).
  void Clear();
  // Lays out the results for the text typed (the library entry last).
  void LayoutSearch();
  // A turn of the mouse wheel while the panel is shown.
  void Wheel(int delta);

  QString Keyword() const { return FKeyword; }
  // What "去资源库搜索" asks the library for: the names of the shows found
  // for a pinyin text, or the text (LibraryKeyword).
  QString LibrarySearchText() const;
  // The ids of the results shown, top first.
  QStringList VisibleIds() const;
  TResourceItem* Item(const QString& id) const;  // while its row is in view
  TAddingItem* SearchItem() const { return FSearchItem; }
  QLineEdit* Edit() const { return edtSearch; }
  TImageButton* CloseButton() const { return imgbtnSearchClose; }
  TScrolledList* List() const { return FList; }

  TEntryEvents Events;
  std::function<bool(const QString& id)> IsFollowed;
  // "去资源库搜索": the library window searching LibrarySearchText().
  std::function<void(const QString& keyword)> OnSearchInLibrary;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnTextChanged(const QString& text);
  void OnEnter();
  void ShowRow(int slot, int row, const QRect& rect);
  // Empties the slot, but for `keep`.
  void HideSlot(int slot, const QWidget* keep = nullptr);
  template <class T>
  T* SlotItem(std::vector<T*>& pool, int slot);

  QWidget* pnl1;
  QLineEdit* edtSearch;
  TImageButton* imgbtnSearchClose;
  QWidget* shp1;
  QWidget* pnlSearchWrap;
  TScrolledList* FList;  // the viewport with vscrlbrSearch
  std::unique_ptr<TResourceListItemForm> FItemForm;
  std::unique_ptr<TAddingItemForm> FAddingItemForm;
  TAddingItem* FSearchItem = nullptr;

  TSearchModel FModel;
  std::vector<TSource> FSources;  // in the model's order
  std::vector<int> FVisible;      // model indices, in display order
  QString FKeyword;
  // The reused entries of each kind, one per slot; children of the list.
  std::vector<TSubsListResourceItem*> FFollowSlots;
  std::vector<TRecentResourceItem*> FRecentSlots;
  int FSearchItemSlot = -1;
};

}  // namespace zefo
