// The login window with a real WebEngine view on the reference service's
// login pages: the provider choice, the result handed over, the 6-second
// close, and a page of another origin turned away.

#include <gtest/gtest.h>

#include <QPointer>
#include <QUrl>

#include "ServiceFixture.h"
#include "WaitFor.h"
#include "shell/Delays.h"
#include "ui/common/ExternalCall.h"
#include "ui/detail/FormLogin.h"
#include "ui/widgets/ImageButton.h"

namespace zefo {
namespace {

// Each test gets a freshly shown login window whose web view is a TExWebBrower, with every login
// result collected in results and its closing recorded in closed.
class FormLoginTest : public test::ServiceTest {
 protected:
  void SetUp() override {
    test::ServiceTest::SetUp();
    // Scales the window's delays by 0.02 for the test's run; TearDown puts the scale back to 1.0
    // so later tests see real delays.
    SetDelayScaleForTesting(0.02);
    form = new TLoginForm([](QWidget* parent) { return new TExWebBrower(parent); });
    form->OnLogin = [this](const QString& json) { results << json; };
    form->OnClosed = [this] { closed = true; };
    form->show();
  }
  void TearDown() override {
    // form is a QPointer, so a window that already closed itself reads as null here and deleting
    // nullptr does nothing; a window still open is deleted.
    delete form.data();
    SetDelayScaleForTesting(1.0);
    test::ServiceTest::TearDown();
  }

  QPointer<TLoginForm> form;
  QStringList results;
  bool closed = false;
};

TEST_F(FormLoginTest, TheProviderChoiceLeadsToTheServicesLoginPage) {
  EXPECT_TRUE(form->PanelLoginSel->isVisible());
  // No web view exists until a provider is chosen, so View() is null at first.
  EXPECT_EQ(form->View(), nullptr) << "a web view before a provider was chosen";
  EXPECT_FALSE(form->FButtonMin->isVisible());
  // Emits the provider button's signal directly instead of sending a mouse click.
  emit form->ImageButtonQQ->Clicked();
  EXPECT_FALSE(form->PanelLoginSel->isVisible());
  EXPECT_TRUE(form->Browser()->isVisible());
  // Only the path of the view's address is compared, so host and query do not matter.
  EXPECT_TRUE(
      test::WaitFor([&] { return form->Browser()->url().path() == QLatin1String("/connect/qqConnect"); }));
}

TEST_F(FormLoginTest, TheLoginPageHandsOverItsResultAndTheWindowClosesSoonAfter) {
  // With auto=bound the service's page hands over a bound result without any input, so no clicks
  // are needed.
  form->Navi(Service()->HttpUrl() + QStringLiteral("/connect/qqConnect?auto=bound"));
  ASSERT_TRUE(test::WaitFor([&] { return !results.isEmpty(); }));
  EXPECT_TRUE(results.first().contains(QLatin1String("\"idstr\":\"QQ10001\"")))
      << results.first().toStdString();
  EXPECT_TRUE(results.first().contains(QLatin1String("\"Bind\":true")));
  form->StartCloseTimer();
  // Waits up to 10 s for the window to destroy itself, which nulls form, then checks the close was
  // reported.
  ASSERT_TRUE(test::WaitFor([&] { return form.isNull(); }, 10000));
  EXPECT_TRUE(closed);
}

TEST_F(FormLoginTest, ALoginPageOfAnotherOriginHandsOverNothing) {
  QString url = Service()->HttpUrl() + QStringLiteral("/connect/sinaConnect?auto=unbound");
  url.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
  form->Navi(url);
  ASSERT_TRUE(test::WaitFor([&] {
    return form->Browser()->url().host() == QLatin1String("localhost") &&
           !form->Browser()->page()->isLoading();
  }));
  // After the load ends, events are pumped 500 ms more so a late handover would still show up
  // before asserting none came.
  test::PumpFor(500);
  EXPECT_TRUE(results.isEmpty());
}

}  // namespace
}  // namespace zefo
