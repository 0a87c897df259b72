#pragma once
// The hidden template windows of the main window's list entries. Each is
// laid out once; entries copy its controls (TItemPanel) and find their parts
// by the template control.

#include <QWidget>

class QLabel;

namespace zefo {

class TAnimatedImage;
class TImageButton;
class TImageSwitch;
class TQualityImage;

class TResourceListItemForm : public QWidget {
  Q_OBJECT
 public:
  explicit TResourceListItemForm(QWidget* parent = nullptr);
  TQualityImage* ImagePoster;
  TQualityImage* ImageMask;
  QLabel* LabelName;
  QLabel* LabelStatus;
  QLabel* LabelStatus2;
  TQualityImage* NumBG;
  QLabel* Num;
  TImageSwitch* ButtonFollow;
  TImageButton* ButtonPlay;
  TImageButton* ButtonNext;
};

class TLoadingForm : public QWidget {
  Q_OBJECT
 public:
  explicit TLoadingForm(QWidget* parent = nullptr);
  TAnimatedImage* Img;
  QLabel* Label;
};

class TAddingItemForm : public QWidget {
  Q_OBJECT
 public:
  explicit TAddingItemForm(QWidget* parent = nullptr);
  QLabel* lbl1;
  TQualityImage* Image2;
  QLabel* Label1;
  TQualityImage* img1;
};

}  // namespace zefo
