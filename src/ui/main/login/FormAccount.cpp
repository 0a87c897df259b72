/*
 * Runs the account window: the user's avatar, drawn rounded from the avatar file or the skin's
 * default, and one label per provider telling whether it is bound. UpdateState redraws the avatar
 * and asks the service for the bindings. OnBindings stores each provider's bound flag and account
 * id as properties on its label, and ShowLabel turns those into text and color. Hovering a label
 * shows the action a click would take. A click cancels the binding and then asks for the state
 * again, or hands the provider's connect page to OpenLogin.
 */
#include "ui/main/login/FormAccount.h"

#include <QEvent>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>

#include "net/QueryThread.h"
#include "net/service/Requests.h"
#include "shell/CommonLog.h"
#include "shell/ServiceConfig.h"
#include "shell/UserInfo.h"
#include "ui/main/login/AvatarPicture.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/QualityImage.h"
#include "ui/widgets/Skin.h"
#include "ui/widgets/SkinnedWidgets.h"
#include "ui/widgets/UiFonts.h"

namespace zefo {
namespace {

// Label text colors: kNormal at rest, kHover under the pointer.
const QColor kNormal(0x6A, 0x6E, 0x70);
const QColor kHover(0x2B, 0x9B, 0xE0);
// The hints name the provider as users know it; the bound account's id is
// the service's business, kept aside for unbinding.
const QString kSinaHint = QStringLiteral("新浪微博");
const QString kQQHint = QStringLiteral("QQ");

QLabel* ProviderLabel(QWidget* parent, const char* name, QPoint at, const QString& hint,
                      const QString& text) {
  // A 60 by 18 clickable label at `at`, starting unbound (tag 0) in the normal color.
  auto* label = MakeChild<QLabel>(parent, name, {at.x(), at.y(), 60, 18});
  QFont font = UiFont();
  font.setPixelSize(12);
  label->setFont(font);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, kNormal);
  label->setPalette(pal);
  label->setToolTip(hint);
  label->setText(text);
  label->setProperty("tag", 0);
  label->setCursor(Qt::PointingHandCursor);
  return label;
}

}  // namespace

TAccountForm::TAccountForm(TUserInfo& user, QWidget* parent) : TZFCommonForm(parent), FUser(user) {
  setObjectName(QStringLiteral("AccountForm"));
  setWindowTitle(QStringLiteral("账户信息"));
  SetUpDialog(QSize(311, 271));
  for (QWidget* b : {FButtonMin, FButtonMax, FButtonRestore}) b->hide();

  // Never shown: it only holds the default picture that ShowAvatar falls back on.
  QualityImage1 = MakeSkinImage(this, "QualityImage1", {0, 0, 78, 78}, "avatar_default");
  QualityImage1->hide();
  Avatar = MakeChild<TQualityImage>(this, "Avatar", {116, 56, 78, 78});
  Avatar->SetStretch(true);
  Avatar->SetQuality(TQualityImage::HighQualityBicubic);
  // Same rectangle as Avatar and made after it, so the frame picture is stacked on top.
  Mask = MakeSkinImage(this, "Mask", {116, 56, 78, 78}, "avatar_mask");
  Image3 = MakeSkinImage(this, "Image3", {23, 159, 266, 88}, "account_rows");
  LabelSina = ProviderLabel(this, "LabelSina", {227, 174}, kSinaHint, QStringLiteral("未绑定"));
  LabelQQ = ProviderLabel(this, "LabelQQ", {227, 214}, kQQHint, QStringLiteral("立即绑定"));
  for (QLabel* l : {LabelSina, LabelQQ}) {
    // Raised above the row picture and filtered, so the form handles their hover and clicks.
    l->raise();
    l->installEventFilter(this);
  }
}

void TAccountForm::UpdateState() {
  ShowAvatar();
  // The labels change only later, when the reply reaches the callback.
  RunRequest(this, std::make_shared<TGetUserBindings>(nullptr, FUser.GetLoginName()),
             [this](IOnData& data) { OnBindings(data.GetData()); });
}

void TAccountForm::ShowAvatar() {
  const QString file = FUser.Avatar();
  // Read through QImage: a pixmap loaded by name may come from the pixmap
  // cache, which tells files apart only by their second and size.
  const QPixmap avatar = QFileInfo::exists(file) ? QPixmap::fromImage(QImage(file)) : QPixmap();
  // A missing or unreadable file gives a null pixmap and the default picture; otherwise the
  // picture is cut to the frame's outline at the avatar's size.
  Avatar->SetPicture(avatar.isNull() ? QualityImage1->Picture() : RoundedAvatar(avatar, Avatar->size()));
}

void TAccountForm::OnBindings(const QString& reply) {
  LogLow(QStringLiteral("TAccountForm.OnBindings => %1").arg(reply));
  const QJsonObject o = QJsonDocument::fromJson(reply.toUtf8()).object();
  // Another code, or no reply at all, leaves the states as they were.
  if (!o.value(QLatin1String("code")).isDouble() || o.value(QLatin1String("code")).toInt() != 1) return;
  // Both labels are reset first, so a provider absent from the result shows as unbound.
  for (QLabel* l : {LabelQQ, LabelSina}) {
    l->setProperty("tag", 0);
    l->setProperty(kBoundId, QString());
  }
  for (const QJsonValue& v : o.value(QLatin1String("result")).toArray()) {
    const QJsonObject b = v.toObject();
    const QString source = b.value(QLatin1String("thirdPartySource")).toString();
    QLabel* label = source == QLatin1String("TENCENT") ? LabelQQ
                    : source == QLatin1String("SINA")  ? LabelSina
                                                       : nullptr;
    // Entries from any other source are skipped.
    if (!label) continue;
    label->setProperty("tag", 1);
    label->setProperty(kBoundId, b.value(QLatin1String("idstr")).toString());
  }
  // Drawn at rest even if the pointer is on a label; the next enter shows the hover text.
  ShowLabel(LabelQQ, false);
  ShowLabel(LabelSina, false);
}

void TAccountForm::CancelBind(const QString& third) {
  // third is the bound account id kept on the label. Whatever the reply, UpdateState runs again
  // and shows the service's new state.
  RunRequest(this, std::make_shared<TCancelUserBindings>(nullptr, FUser.GetLoginName(), third),
             [this](IOnData&) { OnCanceled(); });
}

void TAccountForm::OnCanceled() { UpdateState(); }

void TAccountForm::ShowLabel(QLabel* label, bool hover) {
  const bool bound = Tag(label) == 1;
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, hover ? kHover : kNormal);
  label->setPalette(pal);
  // Hover shows the action a click would take; at rest the label shows the state.
  if (hover)
    label->setText(bound ? QStringLiteral("取消绑定") : QStringLiteral("立即绑定"));
  else
    label->setText(bound ? QStringLiteral("已绑定") : QStringLiteral("未绑定"));
}

bool TAccountForm::eventFilter(QObject* watched, QEvent* event) {
  auto* label = qobject_cast<QLabel*>(watched);
  if (label && (label == LabelQQ || label == LabelSina)) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
      ShowLabel(label, event->type() == QEvent::Enter);
    } else if (event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      // A bound label cancels on click; an unbound one opens the provider's connect page under the
      // service URL, if OpenLogin is set.
      if (Tag(label) == 1) {
        CancelBind(BoundId(label));
      } else if (OpenLogin) {
        OpenLogin(ServiceConfig::ServiceUrl() + (label == LabelQQ ? QStringLiteral("/connect/qqConnect")
                                                                  : QStringLiteral("/connect/sinaConnect")));
      }
      // The release is consumed in both cases, so the label passes nothing on.
      return true;
    }
  }
  return TZFCommonForm::eventFilter(watched, event);
}

}  // namespace zefo
