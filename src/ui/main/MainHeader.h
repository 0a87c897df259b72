#pragma once
// The top of the main window: the header with logo, avatar, profile name
// and window buttons, the search bar, and the tab strip. It only lays out
// and reports; the window decides what a click does.

#include <QWidget>

class QLabel;

namespace zefo {

class TImageButton;
class TImageSwitch;
class TQualityImage;

// The picture numbers of a tab switch.
enum { kTabHover = 0, kTabNormal = 1, kTabActive = 2 };

class TMainHeader : public QWidget {
  Q_OBJECT
 public:
  explicit TMainHeader(QWidget* window);

  // Shows page 1 (follow list) or 2 (recently watched) as the active tab.
  void SetActivePage(int page);
  // A logged-in user: the profile name with the logout arrow after it.
  void ShowProfile(const QString& name);
  // The avatar from a picture file (the default stays when it cannot be read).
  void ShowAvatar(const QString& file);
  // Nobody logged in: no name, no arrow, the default avatar.
  void ShowLoggedOut();

  TQualityImage* ImageBG = nullptr;
  TQualityImage* ImageName = nullptr;
  TQualityImage* ImageAvatar = nullptr;
  TQualityImage* ImageMask = nullptr;
  QLabel* LabelProfileName = nullptr;
  TImageSwitch* ImageSwitchLogout = nullptr;  // after the name while logged in
  TImageButton* ButtonMenu = nullptr;
  TImageButton* ButtonMin = nullptr;
  TImageButton* ButtonClose = nullptr;
  QLabel* LabelVersion = nullptr;
  TQualityImage* imgSearchBK = nullptr;
  QLabel* LabelInput = nullptr;
  QWidget* TabContainer = nullptr;
  TImageSwitch* TabFollow = nullptr;
  TImageSwitch* TabRecent = nullptr;
  TImageSwitch* TabResource = nullptr;

 signals:
  void PageRequested(int page);
  void LibraryRequested();
  void SearchRequested();
  // A click on the avatar, the profile name or the arrow beside it.
  void ProfileClicked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPoint FPressAt;  // where a press on the header began, to tell a click from a drag
};

}  // namespace zefo
