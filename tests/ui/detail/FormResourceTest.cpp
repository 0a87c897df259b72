// The resource library window on the common dialog frame, with a real
// WebEngine view on the reference service's library pages.

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPointer>
#include <QUrl>
#include <optional>

#include "ServiceFixture.h"
#include "WaitFor.h"
#include "ui/common/ExternalCall.h"
#include "ui/detail/FormResource.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/QualityImage.h"
#include "ui/widgets/TLabel_Transparent.h"

namespace zefo {
namespace {

// Each test gets a shown library window; the follow, unfollow and wish callbacks append to events
// as text starting with their kind, and a followed text is cut to 40 characters so only the start
// of its JSON is matched.
class FormResourceTest : public test::ServiceTest {
 protected:
  void SetUp() override {
    test::ServiceTest::SetUp();
    form = std::make_unique<TResourceForm>([](QWidget* parent) { return new TExWebBrower(parent); });
    form->OnFollowed = [this](const QString& text) { events << QStringLiteral("followed ") + text.left(40); };
    form->CancelFollow = [this](const QString& id) { events << QStringLiteral("unfollow ") + id; };
    form->OnMakeWish = [this](const QString& text) { events << QStringLiteral("wish ") + text; };
    form->show();
  }
  void TearDown() override {
    form.reset();
    test::ServiceTest::TearDown();
  }
  // True once the view has stopped loading and has a valid address, within 20 s; the address check
  // keeps the state before any navigation, with an empty address, from counting as loaded.
  bool Loaded() {
    return test::WaitFor(
        [&] { return !form->Browser()->page()->isLoading() && form->Browser()->url().isValid(); }, 20000);
  }
  // The last request of the service to `path`.
  std::optional<test::TRecordedRequest> LastTo(const QString& path) {
    // Every recorded request is scanned in order and each match overwrites the last, so the latest
    // one wins; the path is compared exactly, without the query, and no match gives an empty
    // optional.
    std::optional<test::TRecordedRequest> last;
    for (const auto& r : Service()->Requests())
      if (r.path == path) last = r;
    return last;
  }
  // runJavaScript returns before the click runs, so callers wait on events or requests afterwards;
  // the id goes into the script as it stands.
  void Click(const char* id) {
    form->Browser()->page()->runJavaScript(
        QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(id)));
  }

  std::unique_ptr<TResourceForm> form;
  QStringList events;
};

TEST_F(FormResourceTest, EveryPageIsAskedForWithTheUserName) {
  form->SetUserName(QStringLiteral("lib-user"));
  // The address is padded with spaces, a tab and CRLF; the request still arriving at
  // /client/resource shows the padding does not stop the load.
  form->Navi(QStringLiteral("  \t") + Service()->HttpUrl() + QStringLiteral("/client/resource\r\n "));
  ASSERT_TRUE(test::WaitFor([&] { return LastTo(QStringLiteral("/client/resource")).has_value(); }));
  EXPECT_EQ(LastTo(QStringLiteral("/client/resource"))->Header(QStringLiteral("username")),
            QStringLiteral("lib-user"));
}

TEST_F(FormResourceTest, ASearchIsSentAsUtf8PercentEncoded) {
  form->SetUserName(QStringLiteral("lib-user"));
  form->Search(QStringLiteral("长安 歌"));
  ASSERT_TRUE(test::WaitFor([&] { return LastTo(QStringLiteral("/client/listSearch")).has_value(); }));
  const auto r = *LastTo(QStringLiteral("/client/listSearch"));
  // 长安 歌 travels as its UTF-8 bytes percent-encoded, with the space as %20 rather than +.
  EXPECT_EQ(r.query, QStringLiteral("keyWord=%E9%95%BF%E5%AE%89%20%E6%AD%8C"));
  EXPECT_EQ(r.Header(QStringLiteral("username")), QStringLiteral("lib-user"));
  // The address's own separators stay what they are.
  EXPECT_EQ(TResourceForm::SearchUrl(QStringLiteral("a&b")).query(QUrl::FullyEncoded),
            QStringLiteral("keyWord=a&b"));
}

TEST_F(FormResourceTest, ThePagesOwnSearchAndFollowKeepTheUser) {
  form->SetUserName(QStringLiteral("lib-user"));
  form->Navi(Service()->HttpUrl() + QStringLiteral("/client/resource"));
  ASSERT_TRUE(Loaded());
  // The library page's own search form, for a resource the user does not follow.
  Service()->ClearRequests();
  // Fills the form's keyWord field with the displayed name of resource 10021 and submits it.
  form->Browser()->page()->runJavaScript(QStringLiteral(
      "var f = document.forms[0]; f.keyWord.value = document.querySelector('#r10021 .name').textContent;"
      "f.submit()"));
  // Also waits for the new page to finish loading, because the follow button clicked next belongs
  // to that page.
  ASSERT_TRUE(test::WaitFor([&] {
    return LastTo(QStringLiteral("/client/listSearch")).has_value() &&
           form->Browser()->url().path() == QLatin1String("/client/listSearch") && Loaded();
  }));
  EXPECT_EQ(LastTo(QStringLiteral("/client/listSearch"))->Header(QStringLiteral("username")),
            QStringLiteral("lib-user"));
  // That page's follow button follows for the user.
  Click("f10021");
  ASSERT_TRUE(test::WaitFor([&] { return !events.isEmpty(); }));
  EXPECT_TRUE(events[0].startsWith(QStringLiteral("followed {\"code\":1"))) << events[0].toStdString();
  ASSERT_TRUE(LastTo(QStringLiteral("/client/follow")).has_value());
  EXPECT_TRUE(LastTo(QStringLiteral("/client/follow"))->query.contains(QStringLiteral("user=lib-user")));
  // The service's own record for resource 10021 lists lib-user, so the follow reached it for that
  // user.
  EXPECT_EQ(Service()->AddNews(QStringLiteral("10021")), QStringList{"lib-user"});
}

TEST_F(FormResourceTest, APageOfAnotherOriginNeverGetsTheUserName) {
  form->SetUserName(QStringLiteral("lib-user"));
  QString other = Service()->HttpUrl() + QStringLiteral("/client/resource");
  other.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
  form->Navi(other);
  ASSERT_TRUE(Loaded());
  const auto r = LastTo(QStringLiteral("/client/resource"));
  ASSERT_TRUE(r.has_value());
  // The Host header starting with localhost: shows this request came from the other-origin load,
  // not an earlier one.
  EXPECT_TRUE(r->Header(QStringLiteral("Host")).startsWith(QStringLiteral("localhost:")));
  // Header names are lowercased before comparing, so no spelling of username may appear.
  for (const auto& h : r->headers) EXPECT_NE(h.first.toLower(), QStringLiteral("username"));
}

TEST_F(FormResourceTest, ALoginNameNeverEndsTheHeader) {
  // Only CR and LF are dropped, so the rest joins into one line; other text is encoded as UTF-8,
  // and an empty name gives an empty array.
  EXPECT_EQ(TResourceForm::UserNameHeader(QStringLiteral("bob\r\nX-Evil: 1")), QByteArray("bobX-Evil: 1"));
  EXPECT_EQ(TResourceForm::UserNameHeader(QStringLiteral("名字")), QStringLiteral("名字").toUtf8());
  EXPECT_EQ(TResourceForm::UserNameHeader(QString()), QByteArray());
}

TEST_F(FormResourceTest, TheLibraryPageFollowsUnfollowsWishesAndCloses) {
  form->SetUserName(QStringLiteral("lib-user"));
  form->Navi(Service()->HttpUrl() + QStringLiteral("/client/resource"));
  ASSERT_TRUE(Loaded());
  // The button follows, or unfollows what the user follows already; a
  // second press does the other.
  Click("f10001");
  ASSERT_TRUE(test::WaitFor([&] { return !events.isEmpty(); }));
  Click("f10001");
  ASSERT_TRUE(test::WaitFor([&] { return events.size() >= 2; }));
  // The two callbacks may arrive in either order, so the first two events are sorted: "followed"
  // sorts before "unfollow".
  QStringList both = events.mid(0, 2);
  both.sort();
  EXPECT_TRUE(both[0].startsWith(QStringLiteral("followed {\"code\":1"))) << both[0].toStdString();
  EXPECT_EQ(both[1], QStringLiteral("unfollow 10001"));
  // Fills the wish box with 新剧 and presses its button, which should give a third event.
  form->Browser()->page()->runJavaScript(QStringLiteral(
      "document.getElementById('wish').value = '新剧'; document.getElementById('wishButton').click()"));
  ASSERT_TRUE(test::WaitFor([&] { return events.size() >= 3; }));
  EXPECT_EQ(events[2], QStringLiteral("wish 新剧"));

  Click("close");
  // Closing only hides the window; the same object is navigated and shown again below.
  ASSERT_TRUE(test::WaitFor([&] { return !form->isVisible(); }));
  // Opened again: shown, with a new page.
  Service()->ClearRequests();
  form->Navi(Service()->HttpUrl() + QStringLiteral("/client/resource"));
  form->show();
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(test::WaitFor([&] { return LastTo(QStringLiteral("/client/resource")).has_value(); }));
}

TEST_F(FormResourceTest, TheFrameFollowsTheCaptionAndTheIcon) {
  form->setWindowTitle(QStringLiteral("新手引导"));
  (void)form->grab();  // a paint
  EXPECT_EQ(form->CaptionLabel()->text(), QStringLiteral("新手引导"));
  // With an icon the caption starts at x 30; once the icon is cleared it moves to x 10.
  EXPECT_EQ(form->CaptionLabel()->x(), 30);
  form->Icon()->SetPicture(QPixmap());
  (void)form->grab();
  EXPECT_EQ(form->CaptionLabel()->x(), 10);
  // The buttons keep their distance from the right edge.
  EXPECT_EQ(form->FButtonClose->x(), form->width() - 27);
  EXPECT_EQ(form->FButtonMin->x(), form->width() - 71);
}

// The guide links to the library: one window going from page to page says
// which one it shows, in its title and in its own title bar.
TEST_F(FormResourceTest, TheCaptionFollowsThePageShown) {
  // A page counts as shown once its path matches, loading has ended and both the window title and
  // the caption label equal the expected text.
  const auto shows = [&](const QString& path, const QString& caption) {
    return test::WaitFor([&] {
      return form->Browser()->url().path() == path && !form->Browser()->page()->isLoading() &&
             form->windowTitle() == caption && form->CaptionLabel()->text() == caption;
    });
  };
  const QString guide = QStringLiteral("新手引导"), library = QStringLiteral("资源库");
  form->Navi(Service()->HttpUrl() + QStringLiteral("/beginner/index"));
  ASSERT_TRUE(shows(QStringLiteral("/beginner/index"), guide)) << form->windowTitle().toStdString();
  form->Browser()->page()->runJavaScript(
      QStringLiteral("document.querySelector('a[href=\"/client/resource\"]').click()"));
  ASSERT_TRUE(shows(QStringLiteral("/client/resource"), library)) << form->windowTitle().toStdString();
  // The caption the owner sets goes with the page too.
  form->Navi(Service()->HttpUrl() + QStringLiteral("/beginner/index"));
  ASSERT_TRUE(shows(QStringLiteral("/beginner/index"), guide)) << form->windowTitle().toStdString();
  form->Search(QStringLiteral("长安"));
  ASSERT_TRUE(shows(QStringLiteral("/client/listSearch"), library)) << form->windowTitle().toStdString();

  // /beginner and anything under it is the guide; /beginners, other paths and a query that merely
  // contains /beginner/index are the library, so only the path is compared, by whole segments.
  const struct {
    const char* url;
    const char* caption;
  } cases[] = {
      {"http://127.0.0.1:1/beginner/index", "新手引导"},
      {"http://127.0.0.1:1/beginner", "新手引导"},
      {"http://127.0.0.1:1/beginner/step2?x=1", "新手引导"},
      {"http://127.0.0.1:1/beginners", "资源库"},
      {"http://127.0.0.1:1/client/resource", "资源库"},
      {"http://127.0.0.1:1/client/listSearch?keyWord=/beginner/index", "资源库"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TResourceForm::CaptionFor(QUrl(QString::fromLatin1(c.url))), QString::fromUtf8(c.caption))
        << c.url;
}

TEST_F(FormResourceTest, DoubleClickOnTheTitleMaximisesAndRestores) {
  // The title bar is found by object name; the test fails if the window has no child named
  // ImageTitle.
  QWidget* title = form->findChild<QWidget*>(QStringLiteral("ImageTitle"));
  ASSERT_TRUE(title);
  const auto doubleClick = [&] {
    // A double-click at (200, 10) in the title, with its global position mapped from the widget.
    QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(200, 10), title->mapToGlobal(QPointF(200, 10)),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(title, &e);
  };
  doubleClick();
  ASSERT_TRUE(test::WaitFor([&] { return form->isMaximized(); }, 5000));
  // isVisibleTo checks the button relative to the window itself, not whether the window is on
  // screen.
  EXPECT_TRUE(form->FButtonRestore->isVisibleTo(form.get()));
  doubleClick();
  ASSERT_TRUE(test::WaitFor([&] { return !form->isMaximized(); }, 5000));
  EXPECT_TRUE(form->FButtonMax->isVisibleTo(form.get()));
}

// The library window offers its edges for resizing, as the detail window
// does; a plain dialog on the same frame keeps its size.
TEST_F(FormResourceTest, TheEdgesResizeTheLibraryButNoPlainDialog) {
  // A plain dialog on the same frame at 488 x 300, whose edges and corners are probed below.
  TZFCommonForm plain;
  plain.resize(488, 300);
  plain.show();
  // Sends a mouse move with no button held and reads back the cursor shape the window chose for
  // that point.
  const auto shapeAt = [](QWidget* w, QPoint p) {
    QMouseEvent move(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    return w->cursor().shape();
  };
  QWidget* library = form.get();
  const struct {
    QWidget* window;
    QPoint at;
    Qt::CursorShape shape;
  } cases[] = {
      {library, {2, 2}, Qt::SizeFDiagCursor},
      {library, {library->width() - 2, 300}, Qt::SizeHorCursor},
      {library, {300, library->height() - 3}, Qt::SizeVerCursor},
      {library, {300, 300}, Qt::ArrowCursor},
      {&plain, {2, 150}, Qt::ArrowCursor},
      {&plain, {plain.width() - 2, plain.height() - 2}, Qt::ArrowCursor},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shapeAt(c.window, c.at), c.shape)
        << c.window->objectName().toStdString() << " " << c.at.x() << "," << c.at.y();
}

}  // namespace
}  // namespace zefo
