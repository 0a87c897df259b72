#pragma once
// The list area of the main window (PageControlWrap): the follow page and
// the recently watched page, one shown at a time, and the loading entry
// that covers them until the follow list is there.

#include <QWidget>
#include <memory>

namespace zefo {

class TLoadingForm;
class TLoadingItem;
class TScrolledList;

class TListArea : public QWidget {
  Q_OBJECT
 public:
  explicit TListArea(QWidget* window);
  ~TListArea() override;

  TScrolledList* FollowPage() const { return WrapFollow; }
  TScrolledList* RecentPage() const { return WrapRecent; }
  // 1: the follow list, 2: the recently watched list.
  void ShowPage(int page);
  TScrolledList* ActivePage() const;

  // The loading entry over both pages, with its text; made on first use.
  void ShowLoading(const QString& text);
  void HideLoading();
  TLoadingItem* LoadingItem() const { return FLoadingItem; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* Wrap;
  TScrolledList* WrapFollow;
  TScrolledList* WrapRecent;
  std::unique_ptr<TLoadingForm> FLoadingForm;
  TLoadingItem* FLoadingItem = nullptr;
};

}  // namespace zefo
