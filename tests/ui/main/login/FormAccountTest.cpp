// The account window against the reference service: the binding states of
// the two providers, unbinding, and binding through a login page.

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPixmap>

#include "ServiceFixture.h"
#include "TestEnv.h"
#include "WaitFor.h"
#include "data/store/LocalCache.h"
#include "session/Session.h"
#include "shell/Defines.h"
#include "shell/IniHelper.h"
#include "shell/UserInfo.h"
#include "ui/main/SideWindows.h"
#include "ui/main/login/AvatarPicture.h"
#include "ui/main/login/FormAccount.h"
#include "ui/widgets/QualityImage.h"

namespace zefo {
namespace {

// Each test gets the reference service from ServiceTest, a user with a login name, and a shown
// TAccountForm whose OpenLogin only appends the asked URL to logins instead of opening anything.
class FormAccountTest : public test::ServiceTest {
 protected:
  void SetUp() override {
    test::ServiceTest::SetUp();
    // A settings file of the test's own: what one test stores never holds
    // for the tests after it in the process.
    ini = std::make_unique<TIniHelper>(test::MakeTempDir(QStringLiteral("ini")) +
                                       QStringLiteral("/config.ini"));
    user = std::make_unique<TUserInfo>(*ini);
    user->SetLoginName(QStringLiteral("zefo_qq_demo"));  // the reference service binds QQ10001 to it
    form = std::make_unique<TAccountForm>(*user);
    form->OpenLogin = [this](const QString& url) { logins << url; };
    form->show();
  }
  void TearDown() override {
    // The form is reset before the base TearDown, the reverse of the order SetUp made them in.
    form.reset();
    test::ServiceTest::TearDown();
  }
  // Sends a bare Enter or Leave straight to the label, with no pointer involved; the bound row's
  // text changes on these events alone.
  void Hover(QLabel* label, bool in) {
    if (in) {
      QEnterEvent e(QPointF(1, 1), QPointF(1, 1), label->mapToGlobal(QPointF(1, 1)));
      QCoreApplication::sendEvent(label, &e);
    } else {
      QEvent e(QEvent::Leave);
      QCoreApplication::sendEvent(label, &e);
    }
  }
  // A release alone, with no press before it, is enough for the label to act; the unbind and login
  // clicks rely on this.
  void Click(QLabel* label) {
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(1, 1), label->mapToGlobal(QPointF(1, 1)),
                  Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(label, &e);
  }

  std::unique_ptr<TIniHelper> ini;
  std::unique_ptr<TUserInfo> user;
  std::unique_ptr<TAccountForm> form;
  QStringList logins;
};

TEST_F(FormAccountTest, ShowsTheDesignTextsThenTheRealStates) {
  EXPECT_EQ(form->LabelSina->text(), QStringLiteral("未绑定"));
  EXPECT_EQ(form->LabelQQ->text(), QStringLiteral("立即绑定"));
  form->UpdateState();
  // Tag 1 marks a bound row and 0 an unbound one. The bindings come in an asynchronous reply,
  // hence the wait.
  ASSERT_TRUE(test::WaitFor([&] { return form->Tag(form->LabelQQ) == 1; }));
  EXPECT_EQ(form->LabelQQ->text(), QStringLiteral("已绑定"));
  EXPECT_EQ(form->BoundId(form->LabelQQ), QStringLiteral("QQ10001"));
  EXPECT_EQ(form->LabelSina->text(), QStringLiteral("未绑定"));
  Hover(form->LabelQQ, true);
  EXPECT_EQ(form->LabelQQ->text(), QStringLiteral("取消绑定"));
  Hover(form->LabelQQ, false);
  EXPECT_EQ(form->LabelQQ->text(), QStringLiteral("已绑定"));
}

// A provider bound from the open window: its login's picture arrives after
// the login has been shown, and the window shows it then.
TEST_F(FormAccountTest, ABindingsPictureShowsInTheOpenWindow) {
  const QString dir = test::MakeTempDir(QStringLiteral("binding"));
  QPixmap square(100, 100);
  square.fill(Qt::red);
  ASSERT_TRUE(square.save(dir + QStringLiteral("/face.png")));
  // This picture is shown until the new binding brings its own. Red at (39, 39) is checked before
  // the login and must be gone after it.
  user->SetAvatar(dir + QStringLiteral("/face.png"));
  TDataModule2 cache;
  ASSERT_TRUE(cache.init(dir + QStringLiteral("/cache.db")));
  // A session over the test's settings and user, with a cache of its own, which TSideWindows needs
  // in order to open the account window.
  TSession session(*ini, *user, cache, QStringList());
  QWidget panel;
  TSideWindows windows(session, TMainFormWindows(), &panel);
  windows.ShowAccount();
  TAccountForm* account = windows.Account();
  ASSERT_TRUE(account);
  const auto shown = [&] { return account->Avatar->Picture().toImage(); };
  EXPECT_EQ(shown().pixelColor(39, 39), QColor(Qt::red));

  // What the Sina login page hands over for an account not bound yet.
  const QJsonObject result{
      {"code", 1},
      {"user", QJsonArray{QJsonObject{
                   {"name", QStringLiteral("微博新朋友")},
                   {"idstr", "SINA40004"},
                   {"Bind", false},
                   {"profileImageUrl", Service()->HttpUrl() + QStringLiteral("/avatar/sina.png")}}}}};
  // OnLogin takes the login page's JSON as text. With code 1 and Bind false the account is new:
  // its picture is fetched from profileImageUrl on the service, and a binding is requested.
  windows.OnLogin(QString::fromUtf8(QJsonDocument(result).toJson()));
  // The user's avatar turns to another .png path once the download is saved.
  ASSERT_TRUE(test::WaitFor([&] {
    return user->Avatar().endsWith(QStringLiteral(".png")) &&
           user->Avatar() != dir + QStringLiteral("/face.png");
  }));
  const QImage picture(user->Avatar());
  ASSERT_FALSE(picture.isNull());
  // The expected picture is the downloaded file passed through RoundedAvatar at the avatar's size,
  // which the shown picture must equal.
  const QImage expected = RoundedAvatar(QPixmap::fromImage(picture), account->Avatar->size()).toImage();
  EXPECT_TRUE(test::WaitFor([&] { return shown() == expected; }));
  EXPECT_NE(shown().pixelColor(39, 39), QColor(Qt::red));
  // The bind request carries the login name and the new id in its path.
  EXPECT_TRUE(test::WaitFor([&] {
    for (const auto& r : Service()->Requests())
      if (r.path == QStringLiteral("/user/bind/zefo_qq_demo/SINA40004")) return true;
    return false;
  }));
  // Once the service has made the binding, the open window says so.
  EXPECT_TRUE(test::WaitFor([&] { return account->Tag(account->LabelSina) == 1; }))
      << "the Sina row still says 未绑定";
  EXPECT_EQ(account->BoundId(account->LabelSina), QStringLiteral("SINA40004"));
}

// A square picture would stand out of the avatar's rounded frame.
TEST_F(FormAccountTest, TheUsersPictureIsCutToTheRoundedFrame) {
  const QString file = test::MakeTempDir(QStringLiteral("avatar")) + QStringLiteral("/face.png");
  QPixmap square(100, 100);
  square.fill(Qt::red);
  ASSERT_TRUE(square.save(file));
  user->SetAvatar(file);
  form->UpdateState();
  const QImage shown = form->Avatar->Picture().toImage();
  ASSERT_EQ(shown.size(), form->Avatar->size());
  // A 100 x 100 square cut to the frame: the corner turns fully transparent, while (39, 0) on the
  // top edge stays fully opaque.
  EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0) << "the corners stay clear";
  EXPECT_EQ(shown.pixelColor(39, 39), QColor(Qt::red));
  EXPECT_EQ(qAlpha(shown.pixel(39, 0)), 255);
  // UpdateState also asked for the bindings, and the test waits for that reply before it ends.
  ASSERT_TRUE(test::WaitFor([&] { return form->Tag(form->LabelQQ) == 1; }));
}

TEST_F(FormAccountTest, HintsNameTheProvidersAndNeverAnAccountId) {
  const auto hints = [&] {
    EXPECT_EQ(form->LabelSina->toolTip(), QStringLiteral("新浪微博"));
    EXPECT_EQ(form->LabelQQ->toolTip(), QStringLiteral("QQ"));
  };
  hints();
  form->UpdateState();
  ASSERT_TRUE(test::WaitFor([&] { return form->Tag(form->LabelQQ) == 1; }));
  hints();
  // A reply that binds nothing any more forgets the id.
  form->OnBindings(QStringLiteral(R"({"code":1,"result":[]})"));
  EXPECT_EQ(form->Tag(form->LabelQQ), 0);
  EXPECT_TRUE(form->BoundId(form->LabelQQ).isEmpty());
  hints();
}

// A bound row's click sends /user/cancelBind with the bound id in its query and turns the row to
// unbound. An unbound row's click hands the provider's connect URL to OpenLogin.
TEST_F(FormAccountTest, ABoundProviderIsUnboundAndAnUnboundOneLogsIn) {
  form->UpdateState();
  ASSERT_TRUE(test::WaitFor([&] { return form->Tag(form->LabelQQ) == 1; }));
  Click(form->LabelQQ);
  ASSERT_TRUE(test::WaitFor([&] { return form->Tag(form->LabelQQ) == 0; }));
  EXPECT_EQ(form->LabelQQ->text(), QStringLiteral("未绑定"));
  bool sent = false;
  for (const auto& r : Service()->Requests())
    sent =
        sent || (r.path == QLatin1String("/user/cancelBind") && r.query.contains(QLatin1String("QQ10001")));
  EXPECT_TRUE(sent);

  Click(form->LabelSina);
  ASSERT_EQ(logins.size(), 1);
  EXPECT_TRUE(logins.first().endsWith(QStringLiteral("/connect/sinaConnect")));
}

TEST_F(FormAccountTest, ABindingsReplyWithAnotherCodeLeavesTheStates) {
  form->UpdateState();
  ASSERT_TRUE(test::WaitFor([&] { return form->Tag(form->LabelQQ) == 1; }));
  // Only a JSON reply whose code is the number 1 is applied. Code 0, a reply that is not JSON, and
  // code given as the string "1" each leave the bound row as it was.
  for (const char* reply : {R"({"code":0,"result":[]})", "not json", R"({"code":"1","result":[]})"}) {
    form->OnBindings(QString::fromLatin1(reply));
    EXPECT_EQ(form->Tag(form->LabelQQ), 1) << reply;
    EXPECT_EQ(form->LabelQQ->text(), QStringLiteral("已绑定")) << reply;
  }
}

}  // namespace
}  // namespace zefo
