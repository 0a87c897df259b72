#include "ui/detail/FormResource.h"

#include <QCloseEvent>

#include "net/service/NetProtocol.h"
#include "shell/CommonLog.h"
#include "shell/ServiceConfig.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/QualityImage.h"
#include "ui/widgets/Skin.h"

namespace zefo {
namespace {

bool IsBlankOrControl(QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x7F; }

}  // namespace

TResourceForm::TResourceForm(TMakeWebView makeView, QWidget* parent)
    : TZFCommonForm(parent), FMakeView(std::move(makeView)) {
  setObjectName(QStringLiteral("ResourceForm"));
  setWindowTitle(QStringLiteral("资源库"));
  Frame()->SetResizeZone(4);
  SetUpDialog(QSize(820, 635));
  setMinimumSize(820, 635);
  Icon()->SetPicture(SkinPixmap(QStringLiteral("library_icon")));

  Wrap = new QWidget(this);
  Wrap->setObjectName(QStringLiteral("Wrap"));
  OutterContainer = new QWidget(Wrap);
  OutterContainer->setObjectName(QStringLiteral("OutterContainer"));
}

bool TResourceForm::EnsureView() {
  if (FView) return true;
  FView = FMakeView ? FMakeView(OutterContainer) : nullptr;
  if (!FView) return false;
  FView->SetShowScroll(true);
  FView->OnFollowResource = [this](const QString& text) {
    if (OnFollowed) OnFollowed(text);
  };
  FView->OnNoFollow = [this](const QString& id) {
    if (CancelFollow) CancelFollow(id);
  };
  FView->OnMakeWish = [this](const QString& text) {
    if (OnMakeWish) OnMakeWish(text);
  };
  FView->OnExternalClose = [this] { close(); };
  // The guide links to the library: the caption follows the page the view
  // shows, not only the one the window was opened with.
  FView->OnPageChanged = [this](const QUrl& page) { OnPageChanged(page); };
  FView->Widget()->setGeometry(OutterContainer->rect());
  FView->Widget()->show();
  return true;
}

QString TResourceForm::CaptionFor(const QUrl& page) {
  const QString guide = QString::fromLatin1(proto::kPageBeginner).section(QLatin1Char('/'), 0, 1);
  const QString path = page.path();
  const bool inGuide = path == guide || path.startsWith(guide + QLatin1Char('/'));
  return inGuide ? QStringLiteral("新手引导") : QStringLiteral("资源库");
}

void TResourceForm::OnPageChanged(const QUrl& page) {
  if (page.isEmpty()) return;
  setWindowTitle(CaptionFor(page));
}

QByteArray TResourceForm::UserNameHeader(const QString& name) {
  QString clean;
  for (const QChar c : name)
    if (c.unicode() >= 0x20 && c.unicode() != 0x7F) clean += c;
  return clean.toUtf8();
}

void TResourceForm::SetUserName(const QString& name) {
  UserName = name;
  ApplyUserName();
}

void TResourceForm::ApplyUserName() {
  // Every request of the view to the service carries the name, the pages'
  // own links and forms too; requests to other origins never do, so it is
  // not put on the navigation itself (a redirect would take it along).
  const QByteArray header = UserNameHeader(UserName);
  if (header.size() != UserName.toUtf8().size())
    LogError(QStringLiteral("TResourceForm: control characters left out of the user name"));
  if (FView) FView->SetServiceHeader(QByteArrayLiteral("username"), header);
}

void TResourceForm::Navi(const QString& url) {
  qsizetype first = 0, last = url.size();
  while (first < last && IsBlankOrControl(url[first])) ++first;
  while (last > first && IsBlankOrControl(url[last - 1])) --last;
  if (!EnsureView()) {
    LogError(QStringLiteral("TResourceForm: no web view for ") + url);
    return;
  }
  // The public field may have been set without SetUserName.
  ApplyUserName();
  FView->Load(QUrl(url.mid(first, last - first)));
}

QUrl TResourceForm::SearchUrl(const QString& keyword) {
  // The whole address is encoded as it stands: what may not stand in an
  // address becomes %XX of its UTF-8 bytes, separators stay separators.
  const QString text = ServiceConfig::ServiceUrl() + QStringLiteral("/client/listSearch?keyWord=") + keyword;
  return QUrl::fromEncoded(QUrl(text, QUrl::TolerantMode).toEncoded());
}

void TResourceForm::Search(const QString& keyword) { Navi(SearchUrl(keyword).toString(QUrl::FullyEncoded)); }

void TResourceForm::changeEvent(QEvent* event) {
  TZFCommonForm::changeEvent(event);
  // The frame copies the caption into its title bar when it paints, and a
  // new page repaints only the view.
  if (event->type() == QEvent::WindowTitleChange) update();
}

void TResourceForm::closeEvent(QCloseEvent* event) {
  // The window lives on; the next opening shows it with a new page.
  hide();
  event->ignore();
}

void TResourceForm::resizeEvent(QResizeEvent* event) {
  TZFCommonForm::resizeEvent(event);
  FButtonClose->move(width() - 27, FButtonClose->y());
  FButtonMin->move(width() - 71, FButtonMin->y());
  FButtonMax->move(width() - 48, FButtonMax->y());
  FButtonRestore->move(width() - 48, FButtonRestore->y());
  Wrap->setGeometry(1, 30, width() - 2, height() - 31);
  OutterContainer->setGeometry(Wrap->rect());
  if (FView) FView->Widget()->setGeometry(OutterContainer->rect());
}

}  // namespace zefo
