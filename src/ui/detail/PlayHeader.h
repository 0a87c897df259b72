#pragma once
// The play panel's header: back to the details, reload, the address shown
// (which opens in the default browser), the video, switch and page mode
// buttons, and the buttons of the episode and site selectors.

#include <QWidget>

#include "ui/detail/PlayView.h"

namespace zefo {

class TImageButton;
class TImageSwitch;
class TLinkLabel;
class TModeButton;

class TPlayHeader : public QWidget {
  Q_OBJECT
 public:
  explicit TPlayHeader(QWidget* parent);

  // The view the header reloads and whose addresses and mode it shows
  // (made with the first play).
  void SetPlayback(IPlayView* playback);
  // Across the top of a play panel `width` wide.
  void Place(int width);
  // The address label shows `text`; the browse button follows it, shown
  // only with an address.
  void SetURL(const QString& text);
  QString URL() const;
  // The three mode buttons' pictures for the play mode in force: the video
  // or page button lit in its mode (or while hovered), the switch button
  // showing the mode.
  void ShowPlayMode();
  void ShowEpSelectorOpen(bool open);
  void ShowSiteSelectorOpen(bool open);

 signals:
  void BackClicked();
  void PlayModeChosen(TPlayMode mode);
  void SelEpClicked();
  void SelSiteClicked();

 private:
  void ModeClick();

  IPlayView* FPlayback = nullptr;
  TImageButton *ButtonBack, *ButtonRefresh, *ButtonBrowse;
  TLinkLabel* LabelURL;
  TModeButton *ButtonVideo, *ButtonPage;
  TImageSwitch *ButtonMode, *ButtonSelSite, *ButtonSelEp;
};

}  // namespace zefo
