#pragma once
// The account window: the user's avatar and which of the two providers (QQ,
// Sina Weibo) are bound to the account, with binding and unbinding.

#include <QLabel>
#include <functional>

#include "ui/widgets/CommonForm.h"

namespace zefo {

class TQualityImage;
class TUserInfo;

class TAccountForm : public TZFCommonForm {
  Q_OBJECT
 public:
  explicit TAccountForm(TUserInfo& user, QWidget* parent = nullptr);

  // The avatar again, and the bindings asked of the service.
  void UpdateState();
  // The user's picture as the file holds it now (the default one when it
  // cannot be read): a binding brings a new one after the window opened.
  void ShowAvatar();
  void OnBindings(const QString& reply);
  void CancelBind(const QString& third);
  void OnCanceled();

  // A provider's login page, to bind it (set by the owner).
  std::function<void(const QString& url)> OpenLogin;

  TQualityImage* Avatar;
  TQualityImage* Mask;
  TQualityImage* Image3;
  TQualityImage* QualityImage1;
  QLabel* LabelSina;
  QLabel* LabelQQ;
  // 1 when the provider is bound (its account id is then the label's hint).
  int Tag(const QLabel* label) const { return label->property("tag").toInt(); }
  // The id of the account bound through this label's provider (empty when
  // none is bound).
  static constexpr const char* kBoundId = "boundId";
  QString BoundId(const QLabel* label) const { return label->property(kBoundId).toString(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowLabel(QLabel* label, bool hover);

  TUserInfo& FUser;
};

}  // namespace zefo
