// The detail window with its real episode manager against the reference
// service: the tabs and the grid of numbered and dated shows, the sites,
// playback in the play panel, the states of the episode area, and the
// two-step close.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <functional>
#include <tuple>

#include "ScopeGuard.h"
#include "ServiceFixture.h"
#include "ShownText.h"
#include "TestEnv.h"
#include "WaitFor.h"
#include "data/ResourceInfo.h"
#include "shell/Config.h"
#include "shell/Defines.h"
#include "shell/Delays.h"
#include "shell/IniHelper.h"
#include "ui/common/ExternalCall.h"
#include "ui/detail/FormDetail2.h"
#include "ui/detail/FormSiteItem.h"
#include "ui/detail/Playback.h"
#include "ui/detail/ScrollBox.h"
#include "ui/detail/SiteList.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/QualityImage.h"
#include "ui/widgets/VScrollBar.h"

namespace zefo {
namespace {

class FormDetail2Test : public test::ServiceTest {
 protected:
  void SetUp() override {
    test::ServiceTest::SetUp();
    SetDelayScaleForTesting(0.02);
    // A settings file of the test's own: one a test changes (opening in the
    // browser, say) would hold for every test after it in the process.
    ini = std::make_unique<TIniHelper>(test::MakeTempDir(QStringLiteral("ini")) +
                                       QStringLiteral("/config.ini"));
    form = new TDetailForm2(
        nullptr, *ini, [] { return QStringLiteral("detail-user"); }, &MakePlayView);
    form->OnRecents = [this](const IResourceInfoPtr& r) { recents << r->GetResID(); };
    form->show();
  }
  void TearDown() override {
    delete form.data();
    SetDelayScaleForTesting(1.0);
    test::ServiceTest::TearDown();
  }

  // The service answers the resource's episode requests with these entries
  // only (and no further site).
  bool ServeEpisodes(const char* rid, const QJsonArray& entries) {
    const QByteArray reply =
        QJsonDocument(QJsonObject{{"code", 1}, {"message", "EpisodeList"}, {"result", entries}}).toJson();
    return Service()->InjectFailure(QStringLiteral("/%1/recentUpdate").arg(QLatin1String(rid)),
                                    test::BodyReply(reply, -1)) &&
           Service()->InjectFailure(QStringLiteral("/play/listEpisode/"),
                                    test::BodyReply(R"({"code":1,"message":"","result":[]})", -1));
  }
  // Shows the resource and waits until the service has said all it will.
  void Open(const char* rid, TResourceCategory category, const QString& lastPlayed = QString()) {
    auto res = std::make_shared<TResourceInfo>();
    res->FdwResID = QString::fromLatin1(rid);
    res->FstrResName = QStringLiteral("节目 ") + res->FdwResID;
    res->FCategory = category;
    res->FLastPlayedEp = lastPlayed;
    info = res;
    mgr = TEpisodeMgr::Create(res, [] { return QStringLiteral("detail-user"); });
    form->SetData(info, mgr);
    ASSERT_TRUE(test::WaitFor([&] { return mgr->GetState() != esInitialized; }));
    ASSERT_TRUE(test::WaitForThreadsGone());  // every site has answered
  }
  QStringList TabTexts() const {
    QStringList texts;
    for (TImageTab* t : form->Tabs()) texts << t->Text();
    return texts;
  }
  // The grid's shown labels in reading order, "key=text".
  QStringList GridCells() const {
    QList<TEpLabel*> shown;
    for (TEpLabel* l : form->EpLabels())
      if (l->isVisibleTo(form)) shown << l;
    return Cells(shown);
  }
  QStringList SelectorCells() const { return Cells(Find("PanelSelEpContainer")->findChildren<TEpLabel*>()); }
  static QStringList Cells(QList<TEpLabel*> labels) {
    std::sort(labels.begin(), labels.end(),
              [](TEpLabel* a, TEpLabel* b) { return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x(); });
    QStringList cells;
    for (TEpLabel* l : labels) cells << l->Episode + QLatin1Char('=') + l->text();
    return cells;
  }
  // A control of the window, found by its name as the end-to-end tests do.
  template <class T = QWidget>
  T* Find(const char* name) const {
    T* w = form->findChild<T*>(QLatin1String(name));
    if (!w) ADD_FAILURE() << "no " << name;
    return w;
  }
  void Click(QWidget* w) {
    const QPointF at(w->width() / 2, w->height() / 2);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
  }
  // The unfollow questions on screen.
  QList<QMessageBox*> OpenQuestions() const {
    QList<QMessageBox*> shown;
    for (QMessageBox* box : form->findChildren<QMessageBox*>(QStringLiteral("UnfollowQuestion")))
      if (box->isVisible()) shown << box;
    return shown;
  }
  // Answers the one open question with the button of that text.
  void Answer(const QString& button) {
    const QList<QMessageBox*> boxes = OpenQuestions();
    ASSERT_EQ(boxes.size(), 1);
    QAbstractButton* chosen = nullptr;
    for (QAbstractButton* b : boxes.first()->buttons())
      if (b->text() == button) chosen = b;
    ASSERT_TRUE(chosen) << button.toStdString();
    chosen->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QStringList ShownMonths() const {
    QStringList texts;
    QList<TImageTab*> shown;
    for (TImageTab* t : form->MonthTabs())
      if (t->isVisibleTo(Find("PanelMonth"))) shown << t;
    std::sort(shown.begin(), shown.end(), [](TImageTab* a, TImageTab* b) { return a->x() < b->x(); });
    for (TImageTab* t : shown) texts << t->Text();
    return texts;
  }

  std::unique_ptr<TIniHelper> ini;
  QPointer<TDetailForm2> form;
  IResourceInfoPtr info;
  std::shared_ptr<TEpisodeMgr> mgr;
  QStringList recents;
};

TEST_F(FormDetail2Test, ANumberedShowOpensOnThePageOfTheLastPlayedEpisode) {
  Open("10001", rc_EpisodeShow, QStringLiteral("50"));
  EXPECT_EQ(TabTexts(), (QStringList{"1-50", "51-100", "101-128"}));
  ASSERT_TRUE(form->Tabs().value(0));
  EXPECT_TRUE(form->Tabs().value(0)->Selected());
  ASSERT_TRUE(form->EpLabels().value("50"));
  EXPECT_TRUE(form->EpLabels().value("50")->Selected());
  EXPECT_EQ(form->Episode(), QStringLiteral("50"));
  // Labels of the page only; the site list of the chosen episode.
  int shown = 0;
  for (TEpLabel* l : form->EpLabels()) shown += l->isVisibleTo(form) ? 1 : 0;
  EXPECT_EQ(shown, 50);
  EXPECT_FALSE(form->site().isEmpty());
  EXPECT_EQ(Find<QLabel>("LabelSiteCount")->text(), QStringLiteral("等 6个源"));
  EXPECT_EQ(form->SiteItems().size(), 6);

  // Another page reuses nothing it need not create again.
  form->Tabs().value(2)->SetSelected(true);
  EXPECT_FALSE(form->Tabs().value(0)->Selected());
  EXPECT_TRUE(form->EpLabels().value("101")->isVisibleTo(form));
  EXPECT_FALSE(form->EpLabels().value("50")->isVisibleTo(form));
}

TEST_F(FormDetail2Test, AShowInPartsHasALabelForEveryPart) {
  Open("10003", rc_EpisodeShow);  // 40 episodes, each in two parts
  EXPECT_EQ(TabTexts(), QStringList{"1-40"});
  const QStringList grid = GridCells();
  ASSERT_EQ(grid.size(), 80);
  EXPECT_EQ(grid.mid(0, 4),
            (QStringList{"1000101380=1-1", "1000201440=1-2", "2000101380=2-1", "2000201440=2-2"}));
  EXPECT_EQ(grid.last(), QStringLiteral("40000201440=40-2"));
  for (TEpLabel* l : form->EpLabels())  // every text within its label
    EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width()) << l->text().toStdString();
  // With no last play the first part is current, with its sites.
  EXPECT_EQ(form->Episode(), QStringLiteral("1000101380"));
  EXPECT_FALSE(form->SiteItems().isEmpty());

  // A part plays its own page; the selector reads as the grid does.
  Click(form->EpLabels().value("1000201440"));
  EXPECT_TRUE(form->PlayPanelShown());
  EXPECT_EQ(form->Episode(), QStringLiteral("1000201440"));
  EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral(" 1")));
  ASSERT_TRUE(test::WaitFor([&] {
    return Find<QLabel>("LabelURL")->text().contains(QLatin1String("/10003/1?part=2"));
  })) << Find<QLabel>("LabelURL")->text().toStdString();
  EXPECT_EQ(SelectorCells(), grid);
  int selected = 0;
  for (TEpLabel* l : Find("PanelSelEpContainer")->findChildren<TEpLabel*>())
    if (l->Selected()) {
      ++selected;
      EXPECT_EQ(l->text(), QStringLiteral("1-2"));
    }
  EXPECT_EQ(selected, 1);

  // Reopened later: the record keeps the displayed episode last played ("7"),
  // which opens on its first part.
  Open("10001", rc_EpisodeShow);
  Open("10003", rc_EpisodeShow, QStringLiteral("7"));
  EXPECT_EQ(form->Episode(), QStringLiteral("7000101380"));
}

TEST_F(FormDetail2Test, PlainEpisodesAndEpisodesInPartsMixed) {
  const auto entry = [](const QString& episode, const QString& part, const QString& duration) {
    QJsonObject e{{"resourceId", "10002"},
                  {"title", ""},
                  {"episode", episode},
                  {"id", episode + part},
                  {"sourceOfSite", "YOUKU"},
                  {"sourceUrl", "http://v.example/" + episode + "/" + part},
                  {"updateTime", "2026-12-01 10:00:00"}};
    if (!part.isEmpty()) {
      e.insert("duration", duration);
      e.insert("minEpisode", part);
    }
    return e;
  };
  QJsonArray entries{entry("1", "", ""), entry("2", "2", "1440"), entry("2", "1", "1380"),
                     entry("3", "", ""), entry("4", "1", "1380"), entry("12", "", "")};
  ASSERT_TRUE(ServeEpisodes("10002", entries));
  Open("10002", rc_EpisodeShow);
  const QStringList expected{"1=1", "2000101380=2-1", "2000201440=2-2", "3=3", "4000101380=4", "12=12"};
  EXPECT_EQ(GridCells(), expected);
  form->Play(QStringLiteral("3"), QString());
  EXPECT_EQ(SelectorCells(), expected);
}

TEST_F(FormDetail2Test, TheEpisodeSelectorOpensLaidOutInRows) {
  Open("10001", rc_EpisodeShow);
  form->Play(QStringLiteral("3"), QStringLiteral("YOUKU"));  // the selector was never open
  Click(Find("ButtonSelEp"));
  ASSERT_TRUE(Find("PanelSelEp")->isVisible());
  QList<TEpLabel*> labels = Find("PanelSelEpContainer")->findChildren<TEpLabel*>();
  ASSERT_EQ(labels.size(), 128);
  int firstRow = 0;
  for (TEpLabel* l : labels) firstRow += l->y() == 10 ? 1 : 0;
  EXPECT_EQ(firstRow, 5);  // 46-px labels 10 px apart in 298 px
  for (TEpLabel* l : labels) EXPECT_LE(l->geometry().right(), Find("PanelSelEpContainer")->width());
}

// The selector opens at the row of the episode playing; the wheel over it
// moves whole rows, finer wheels adding up to a notch.
TEST_F(FormDetail2Test, TheEpisodeSelectorOpensAtTheEpisodePlayingAndTheWheelTurnsRows) {
  Open("10001", rc_EpisodeShow);
  form->Play(QStringLiteral("31"), QStringLiteral("YOUKU"));  // row 7 of 26
  Click(Find("ButtonSelEp"));
  auto* box = Find<TScrollBox>("PanelSelEpContainer");
  ASSERT_TRUE(box && box->Bar()->isVisible());
  TEpLabel* playing = nullptr;
  for (TEpLabel* l : box->findChildren<TEpLabel*>())
    if (l->Episode == QLatin1String("31")) playing = l;
  ASSERT_TRUE(playing && playing->Selected());
  EXPECT_EQ(box->Position(), 6 * 40);
  EXPECT_EQ(playing->mapTo(box, QPoint()).y(), 10);  // the first row in view
  const auto turn = [&](int delta) {
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), box->mapToGlobal(QPointF(10, 10)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &move);
    const QPoint at = box->mapTo(form, QPoint(10, 10));
    QWheelEvent wheel(at, form->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(form, &wheel);
    return box->Position();
  };
  struct {
    int delta, position;
  } const turns[] = {{-120, 7 * 40}, {-60, 7 * 40}, {-60, 8 * 40}, {240, 6 * 40}, {40, 6 * 40}, {80, 5 * 40}};
  for (const auto& t : turns) EXPECT_EQ(turn(t.delta), t.position) << t.delta;
  // Closed and opened again it is back at the episode playing.
  Click(Find("ButtonSelEp"));
  Click(Find("ButtonSelEp"));
  EXPECT_EQ(box->Position(), 6 * 40);
}

// The site selector marks the site playing, and follows a change of site.
TEST_F(FormDetail2Test, TheSiteSelectorMarksTheSitePlaying) {
  Open("10001", rc_EpisodeShow);
  form->Play(QStringLiteral("3"), QStringLiteral("YOUKU"));
  Click(Find("ButtonSelSite"));
  const auto marked = [&] {
    QStringList sites;
    for (TSiteItem* item : form->SiteSelectorItems())
      if (item->isVisibleTo(form) && item->Selected()) sites << item->GetSite()->GetName();
    return sites;
  };
  EXPECT_EQ(marked(), QStringList{"YOUKU"});
  TSiteItem* other = nullptr;
  for (TSiteItem* item : form->SiteSelectorItems())
    if (item->GetSite()->GetName() != QLatin1String("YOUKU")) other = item;
  ASSERT_TRUE(other);
  Click(other);
  EXPECT_EQ(form->site(), other->GetSite()->GetName());
  EXPECT_EQ(marked(), QStringList{other->GetSite()->GetName()});
}

TEST_F(FormDetail2Test, OnlyTheFrameAndTheHeadersMoveTheWindow) {
  Open("10001", rc_EpisodeShow);
  int moves = 0;
  form->SetSystemMove([&](QWindow*) { ++moves; });
  auto* panel3 = form->findChild<QWidget*>(QStringLiteral("Panel3"));
  auto* image1 = form->findChild<QWidget*>(QStringLiteral("Image1"));
  ASSERT_TRUE(panel3 && image1);
  ASSERT_FALSE(form->SiteItems().isEmpty());
  const QPoint blank3(panel3->width() - 40, 185), blank1(300, 10);
  ASSERT_EQ(panel3->childAt(blank3), nullptr);
  ASSERT_EQ(image1->childAt(blank1), nullptr);
  struct {
    const char* name;
    QWidget* widget;
    QPoint at;
    bool moves;
  } const cases[] = {
      {"episode label", form->EpLabels().value("1"), {20, 15}, false},
      {"site entry", form->SiteItems().first(), {100, 16}, false},
      {"page tab", form->Tabs().value(1), {40, 15}, false},
      {"title button", Find("ButtonMin"), {5, 5}, false},
      {"resource name", Find("ResName"), {2, 2}, false},
      {"episode grid between labels", Find("PanelEpListContainer"), {2, 2}, false},
      {"title bar", image1, blank1, true},
      {"header", panel3, blank3, true},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.widget) << c.name;
    moves = 0;
    // Sent the way the platform's press comes: a press the widget ignores
    // goes on to its parents.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(c.at), c.widget->mapToGlobal(QPointF(c.at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c.widget, &press);
    EXPECT_EQ(moves, c.moves ? 1 : 0) << c.name;
  }
  // The play panel's header moves it too, its buttons do not.
  form->Play(QStringLiteral("3"), QStringLiteral("QQ"));
  auto* header = form->findChild<QWidget*>(QStringLiteral("PanelHeader"));
  ASSERT_TRUE(header);
  for (const auto& [widget, at, expected] :
       {std::tuple<QWidget*, QPoint, int>{header, {header->width() / 2, 2}, 1},
        {Find("ButtonBack"), {3, 3}, 0}}) {
    moves = 0;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    EXPECT_EQ(moves, expected) << widget->objectName().toStdString();
  }
}

TEST_F(FormDetail2Test, AGridTallerThanItsPlaceScrollsByTheWheel) {
  Open("10002", rc_CartoonShow);  // 520 episodes: pages of 100
  EXPECT_EQ(TabTexts().first(), QStringLiteral("1-100"));
  ASSERT_TRUE(Find("VScrollBarEpPage")->isVisibleTo(form));
  TEpLabel* first = form->EpLabels().value("1");
  ASSERT_TRUE(first);
  const int top = first->mapTo(form, QPoint()).y();
  // A notch over the grid moves it a row: a label and the gap below it.
  const QPoint at = Find("PanelEpListContainer")->mapTo(form, QPoint(10, 10));
  QWheelEvent notch(at, form->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QMouseEvent move(QEvent::MouseMove, QPointF(10, 10),
                   Find("PanelEpListContainer")->mapToGlobal(QPointF(10, 10)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(Find("PanelEpListContainer"), &move);
  QCoreApplication::sendEvent(form, &notch);
  EXPECT_EQ(first->mapTo(form, QPoint()).y(), top - (first->height() + 20));
}

// A wider window takes more episodes a row, and fewer again when it narrows.
TEST_F(FormDetail2Test, TheGridReflowsWithTheWindowsWidth) {
  Open("10002", rc_CartoonShow);
  const auto firstRow = [&] {
    int count = 0;
    for (TEpLabel* l : form->EpLabels())
      if (l->isVisibleTo(form) && l->y() == form->EpLabels().value("1")->y()) ++count;
    for (TEpLabel* l : form->EpLabels())
      if (l->isVisibleTo(form)) {
        EXPECT_LE(l->geometry().right(), Find("PanelEpListContainer")->width()) << l->Episode.toStdString();
      }
    return count;
  };
  const int narrow = firstRow();
  form->resize(1600, 900);
  QCoreApplication::processEvents();
  const int wide = firstRow();
  EXPECT_GT(wide, narrow);
  form->resize(1000, 667);
  QCoreApplication::processEvents();
  EXPECT_EQ(firstRow(), narrow);
}

// Maximised, the grid fills the width it has then: as many labels a row as
// fit (more on a wider screen), and back when the window is restored; the
// wheel goes by rows in either state. Run on X under a window manager too:
// a geometry set on the maximised window made the manager take it for a
// normal one, and restoring left it full size.
TEST_F(FormDetail2Test, TheMaximisedWindowReflowsItsGridAndTheWheelGoesByRows) {
  Open("10002", rc_CartoonShow);
  QWidget* container = Find("PanelEpListContainer");
  TEpLabel* first = form->EpLabels().value("1");
  ASSERT_TRUE(first);
  // The labels in the first row, and how many would fit in the width.
  const auto row = [&] {
    int count = 0;
    for (TEpLabel* l : form->EpLabels())
      if (l->isVisibleTo(form) && l->y() == first->y()) ++count;
    return count;
  };
  const auto fit = [&] { return (container->width() + 14) / (first->width() + 14); };
  const auto wheelMovesARow = [&] {
    const int top = first->mapTo(form, QPoint()).y();
    const QPoint at = container->mapTo(form, QPoint(10, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), container->mapToGlobal(QPointF(10, 10)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(container, &move);
    QWheelEvent notch(at, form->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(form, &notch);
    const int moved = top - first->mapTo(form, QPoint()).y();
    QWheelEvent back(at, form->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(form, &back);
    return moved;
  };
  const int normalWidth = form->width();
  const int narrow = row();
  EXPECT_EQ(narrow, fit());
  EXPECT_EQ(wheelMovesARow(), first->height() + 20);

  emit Find<TImageButton>("ButtonMax")->Clicked();
  ASSERT_TRUE(test::WaitFor([&] { return form->isMaximized(); }, 5000));
  QCoreApplication::processEvents();
  const QRect area = form->screen()->availableGeometry();
  EXPECT_EQ(form->geometry(), area);
  EXPECT_EQ(row(), fit()) << form->width();
  if (area.width() > normalWidth) {
    EXPECT_GT(row(), narrow);
  }
  for (TEpLabel* l : form->EpLabels()) {
    if (l->isVisibleTo(form)) {
      EXPECT_LE(l->geometry().right(), container->width()) << l->Episode.toStdString();
    }
  }
  if (Find("VScrollBarEpPage")->isVisibleTo(form)) {
    EXPECT_EQ(wheelMovesARow(), first->height() + 20);
  }

  emit Find<TImageButton>("ButtonRestore")->Clicked();
  ASSERT_TRUE(test::WaitFor([&] { return !form->isMaximized() && form->width() == normalWidth; }, 5000))
      << form->geometry().width() << " " << form->windowState();
  QCoreApplication::processEvents();
  EXPECT_EQ(row(), narrow);
  EXPECT_EQ(wheelMovesARow(), first->height() + 20);
}

TEST_F(FormDetail2Test, ADatedShowHasYearsAndMonthsAndAnEmptyYear) {
  Open("10004", rc_VarietyShow);
  EXPECT_EQ(TabTexts(), (QStringList{"2022", "2023", "2024", "2025"}));  // by year, 2024 without episodes
  EXPECT_TRUE(form->Tabs().value(2025)->Selected());
  EXPECT_EQ(ShownMonths().first(), QStringLiteral("12月"));
  EXPECT_EQ(ShownMonths().last(), QStringLiteral("1月"));
  EXPECT_TRUE(form->MonthTabs().value(12)->Selected());
  EXPECT_TRUE(IsDateKey(form->Episode()));
  EXPECT_TRUE(form->Episode().startsWith(QStringLiteral("202512")));
  // Each site's latest episode reads as a date.
  ASSERT_FALSE(form->SiteItems().isEmpty());
  static const QRegularExpression shownDate(QStringLiteral("^更新至 [0-9]{4}-[0-9]{2}-[0-9]{2}期$"));
  for (TSiteItem* item : form->SiteItems())
    EXPECT_TRUE(shownDate.match(item->UpdateStatus->text()).hasMatch())
        << item->UpdateStatus->text().toStdString();

  // The year off: no month tab, no month chosen, the grid left as it was.
  form->Tabs().value(2024)->SetSelected(true);
  EXPECT_TRUE(ShownMonths().isEmpty());
  EXPECT_EQ(form->DatePager().Month, 0);
}

TEST(SiteCountText, OneSiteIsNamedAloneAndMoreAreCounted) {
  const struct {
    int count;
    const char* text;
  } cases[] = {{-1, ""}, {0, ""}, {1, ""}, {2, "等 2个源"}, {6, "等 6个源"}, {12, "等12个源"}};
  for (const auto& c : cases) EXPECT_EQ(SiteCountText(c.count), QString::fromUtf8(c.text)) << c.count;
}

TEST_F(FormDetail2Test, PlayingOnAVideoSiteShowsThePlayerAndReportsTheProgress) {
  Open("10001", rc_EpisodeShow);
  form->Play(QStringLiteral("3"), QStringLiteral("YOUKU"));
  EXPECT_TRUE(form->PlayPanelShown());
  EXPECT_EQ(form->Episode(), QStringLiteral("3"));
  EXPECT_EQ(form->site(), QStringLiteral("YOUKU"));
  EXPECT_EQ(form->PlayMode(), pmVideo);
  EXPECT_TRUE(mgr->GetEpPlayed(QStringLiteral("3")));
  EXPECT_EQ(recents, QStringList{"10001"});
  ASSERT_TRUE(test::WaitFor(
      [&] { return form->Browser()->url() == QUrl::fromLocalFile(TPlayback::PlayPagePath()); }, 20000));
  ASSERT_TRUE(test::WaitFor([&] {
    for (const auto& r : Service()->Requests())
      if (r.path == QLatin1String("/play/progress") && r.query.contains(QLatin1String("rid=10001")) &&
          r.query.contains(QLatin1String("site=YOUKU")))
        return true;
    return false;
  }));
  // The episode selector lists every episode, the one playing selected.
  Click(Find("ButtonSelEp"));
  EXPECT_TRUE(Find("PanelSelEp")->isVisible());
  int selected = 0, labels = 0;
  for (TEpLabel* l : Find("PanelSelEpContainer")->findChildren<TEpLabel*>()) {
    ++labels;
    selected += l->Selected() ? 1 : 0;
  }
  EXPECT_EQ(labels, 128);
  EXPECT_EQ(selected, 1);
  // The site selector takes its place; a second click closes it.
  Click(Find("ButtonSelSite"));
  EXPECT_TRUE(Find("PanelSelSite")->isVisible());
  EXPECT_FALSE(Find("PanelSelEp")->isVisible());
  EXPECT_EQ(form->SiteSelectorItems().size(), 6);
  Click(Find("ButtonSelSite"));
  EXPECT_FALSE(Find("PanelSelSite")->isVisible());
}

TEST_F(FormDetail2Test, TheModeButtonsFollowThePlayMode) {
  Open("10001", rc_EpisodeShow);
  form->Play(QStringLiteral("3"), QStringLiteral("YOUKU"));
  for (TImageSwitch* b : {Find<TImageSwitch>("ButtonVideo"), Find<TImageSwitch>("ButtonMode"),
                          Find<TImageSwitch>("ButtonPage")})
    EXPECT_TRUE(b->isVisibleTo(form) && !b->Img(b->ActiveImg()).isNull()) << b->objectName().toStdString();
  EXPECT_EQ(Find<TImageSwitch>("ButtonMode")->ActiveImg(), 0);  // video mode
  EXPECT_EQ(Find<TImageSwitch>("ButtonMode")->toolTip(), QStringLiteral("切换视频/网页模式"));
  form->SetPlayMode(pmPage);
  EXPECT_EQ(Find<TImageSwitch>("ButtonMode")->ActiveImg(), 1);
  EXPECT_FALSE(form->Playback()->Extracting());
}

// The header's mode buttons: the mode each click or play leaves, and the
// pictures of the video, switch and page buttons as clicks, plays and the
// mouse come and go (a button lights while hovered or in its mode).
TEST_F(FormDetail2Test, ThePlayHeaderAnswersClicksAndTheMouse) {
  Open("10001", rc_EpisodeShow);
  form->Play(QStringLiteral("3"), QStringLiteral("YOUKU"));
  auto* video = Find<TImageSwitch>("ButtonVideo");
  auto* mode = Find<TImageSwitch>("ButtonMode");
  auto* page = Find<TImageSwitch>("ButtonPage");
  ASSERT_TRUE(video && mode && page);
  const auto enter = [](QWidget* w) {
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(w, &e);
  };
  const auto leave = [](QWidget* w) {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
  };
  struct {
    const char* name;
    std::function<void()> act;
    TPlayMode mode;
    std::tuple<int, int, int> images;  // video, switch, page
  } const steps[] = {
      {"played on a video site", [] {}, pmVideo, {1, 0, 0}},
      {"page clicked", [&] { Click(page); }, pmPage, {0, 1, 1}},
      {"page hovered", [&] { enter(page); }, pmPage, {0, 1, 1}},
      {"page left in page mode", [&] { leave(page); }, pmPage, {0, 1, 1}},
      {"video hovered", [&] { enter(video); }, pmPage, {1, 1, 1}},
      {"video left in page mode", [&] { leave(video); }, pmPage, {0, 1, 1}},
      {"switch clicked in page mode", [&] { Click(mode); }, pmVideo, {1, 0, 0}},
      {"switch clicked in video mode", [&] { Click(mode); }, pmPage, {0, 1, 1}},
      {"video clicked", [&] { Click(video); }, pmVideo, {1, 0, 0}},
      {"video left in video mode", [&] { leave(video); }, pmVideo, {1, 0, 0}},
      {"page left in video mode", [&] { leave(page); }, pmVideo, {1, 0, 0}},
      {"played on a page site",
       [&] { form->Play(QStringLiteral("4"), QStringLiteral("QQ")); },
       pmPage,
       {0, 1, 1}},
      {"played on a video site again",
       [&] { form->Play(QStringLiteral("5"), QStringLiteral("YOUKU")); },
       pmVideo,
       {1, 0, 0}},
      {"page clicked twice", [&] { Click(page), Click(page); }, pmPage, {0, 1, 1}},
      {"video mode chosen by the window", [&] { form->SetPlayMode(pmVideo); }, pmVideo, {1, 0, 0}},
  };
  for (const auto& step : steps) {
    step.act();
    EXPECT_EQ(form->PlayMode(), step.mode) << step.name;
    EXPECT_EQ(std::tuple(video->ActiveImg(), mode->ActiveImg(), page->ActiveImg()), step.images) << step.name;
  }
  // The address is underlined while the mouse is over it.
  auto* address = Find<QLabel>("LabelURL");
  enter(address);
  EXPECT_TRUE(address->font().underline());
  leave(address);
  EXPECT_FALSE(address->font().underline());
}

// The title bar goes by the window's state, the background by the button in
// view.
TEST_F(FormDetail2Test, ADoubleClickOnTheTitleBarOrTheBackgroundMaximisesAndRestores) {
  QWidget* title = Find("Image1");
  ASSERT_TRUE(title);
  for (const auto& [target, at] : {std::pair<QWidget*, QPoint>{title, {300, 10}}, {form, {0, 300}}}) {
    ASSERT_EQ(target->childAt(at), nullptr);
    const auto doubleClick = [&, target = target, at = at] {
      QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(at), target->mapToGlobal(QPointF(at)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(target, &e);
    };
    doubleClick();
    ASSERT_TRUE(test::WaitFor([&] { return form->isMaximized(); }, 5000))
        << target->objectName().toStdString();
    EXPECT_TRUE(Find("ButtonRestore")->isVisibleTo(form));
    EXPECT_FALSE(Find("ButtonMax")->isVisibleTo(form));
    doubleClick();
    ASSERT_TRUE(test::WaitFor([&] { return !form->isMaximized(); }, 5000))
        << target->objectName().toStdString();
    EXPECT_TRUE(Find("ButtonMax")->isVisibleTo(form));
  }
}

TEST_F(FormDetail2Test, PageModeSitesShowTheirPage) {
  Open("10001", rc_EpisodeShow);
  form->Play(QStringLiteral("3"), QStringLiteral("QQ"));
  EXPECT_EQ(form->PlayMode(), pmPage);
  ASSERT_TRUE(
      test::WaitFor([&] { return form->Browser()->url().path().startsWith(QLatin1String("/video/QQ/")); }));
  EXPECT_TRUE(form->Browser()->ShowScroll());
  // The address label follows when the view is asked to navigate, which may
  // come after the view has taken the address.
  EXPECT_TRUE(test::WaitFor(
      [&] { return Find<QLabel>("LabelURL")->text().contains(QLatin1String("/video/QQ/10001/3")); }));
}

// The caption names the episode while it plays and only the show once the
// grid is back, by the back button or by the owner.
TEST_F(FormDetail2Test, TheCaptionIsTheShowsNameAgainWhenTheGridIsShown) {
  Open("10001", rc_EpisodeShow);
  const auto caption = [&] {
    EXPECT_EQ(Find<QLabel>("LabelCaption")->text(), form->windowTitle());
    return form->windowTitle();
  };
  EXPECT_EQ(caption(), QStringLiteral("节目 10001"));
  struct {
    const char* name;
    std::function<void()> show;
  } const ways[] = {
      {"back button",
       [&] {
         QWidget* back = Find("ButtonBack");
         QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), back->mapToGlobal(QPointF(3, 3)),
                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
         QCoreApplication::sendEvent(back, &press);
         Click(back);
       }},
      {"owner", [&] { form->ShowDetailPanel(); }},
  };
  for (const auto& way : ways) {
    form->Play(QStringLiteral("3"), QStringLiteral("YOUKU"));
    EXPECT_EQ(caption(), QStringLiteral("节目 10001 3")) << way.name;
    way.show();
    EXPECT_FALSE(form->PlayPanelShown()) << way.name;
    EXPECT_EQ(caption(), QStringLiteral("节目 10001")) << way.name;
  }
}

TEST_F(FormDetail2Test, PlayNextAfterTheLastEpisodePlaysItAgain) {
  Open("10001", rc_EpisodeShow);
  form->PlayNext(QStringLiteral("127"), QString());
  EXPECT_EQ(form->Episode(), QStringLiteral("128"));
  form->PlayNext(QStringLiteral("128"), QString());
  EXPECT_EQ(form->Episode(), QStringLiteral("128"));
}

// Play next goes on on the site the episode before it played on, not on the
// next episode's first site.
TEST_F(FormDetail2Test, PlayNextStaysOnTheSiteOfTheEpisodeBefore) {
  Open("10001", rc_EpisodeShow);
  ASSERT_GT(mgr->GetEpSitesCount(QStringLiteral("4")), 1);
  const QString first = mgr->GetEp(QStringLiteral("4"), QString())->GetsourceOfSite();
  const QString last =
      mgr->GetEpSite(QStringLiteral("4"), mgr->GetEpSitesCount(QStringLiteral("4")) - 1)->GetName();
  ASSERT_NE(first, last);
  form->Play(QStringLiteral("3"), last);
  ASSERT_EQ(form->site(), last);
  form->PlayNext(QStringLiteral("3"), QString());
  EXPECT_EQ(form->Episode(), QStringLiteral("4"));
  EXPECT_EQ(form->site(), last);
  // A site asked for is the one played.
  form->PlayNext(QStringLiteral("4"), first);
  EXPECT_EQ(form->Episode(), QStringLiteral("5"));
  EXPECT_EQ(form->site(), first);
}

TEST_F(FormDetail2Test, APlayAskedBeforeTheEpisodesArriveWaitsForThem) {
  auto res = std::make_shared<TResourceInfo>();
  res->FdwResID = QStringLiteral("10001");
  info = res;
  mgr = TEpisodeMgr::Create(res, [] { return QStringLiteral("detail-user"); });
  form->SetData(info, mgr);
  form->PlayNext(QStringLiteral("1"), QString());  // replaced by the later one
  form->Play(QStringLiteral("5"), QString());
  EXPECT_FALSE(form->PlayPanelShown());
  ASSERT_TRUE(test::WaitFor([&] { return form->PlayPanelShown(); }));
  EXPECT_EQ(form->Episode(), QStringLiteral("5"));
}

TEST_F(FormDetail2Test, TheSameResourceKeepsTheWindowsState) {
  Open("10001", rc_EpisodeShow);
  form->Tabs().value(1)->SetSelected(true);
  const QString episode = form->Episode();
  form->SetData(info, mgr);
  EXPECT_TRUE(form->Tabs().value(1)->Selected());
  EXPECT_EQ(form->Episode(), episode);
}

TEST_F(FormDetail2Test, TheFollowSwitchRaisesTheOwnersEvents) {
  Open("10001", rc_EpisodeShow);
  const auto click = [&] {
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5),
                        Find<TImageSwitch>("Follow")->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Find<TImageSwitch>("Follow"), &release);
  };
  click();  // no handler: nothing
  EXPECT_FALSE(form->Followed());
  QStringList events;
  form->OnFollow = [&](const IResourceInfoPtr& r) { events << QStringLiteral("follow ") + r->GetResID(); };
  form->OnCancelFollow = [&](const QString& id) { events << QStringLiteral("unfollow ") + id; };
  click();
  EXPECT_TRUE(form->Followed());
  EXPECT_EQ(Find<TImageSwitch>("Follow")->ActiveImg(), 2);
  click();
  Answer(QStringLiteral("确定"));
  EXPECT_FALSE(form->Followed());
  EXPECT_EQ(events, (QStringList{"follow 10001", "unfollow 10001"}));
}

// The follow switch lights under the mouse in both states, and unfollowing
// asks one question: "取消" keeps the follow, "确定" ends it.
TEST_F(FormDetail2Test, TheFollowSwitchShowsHoverAndUnfollowingAsksOnce) {
  Open("10001", rc_EpisodeShow);
  auto* follow = Find<TImageSwitch>("Follow");
  const auto click = [&] {
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), follow->mapToGlobal(QPointF(5, 5)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(follow, &release);
  };
  const auto hover = [&](bool in) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), follow->mapToGlobal(QPointF(2, 2)));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(follow, in ? static_cast<QEvent*>(&enter) : &leave);
    return follow->ActiveImg();
  };
  QStringList events;
  form->OnFollow = [&](const IResourceInfoPtr& r) { events << QStringLiteral("follow ") + r->GetResID(); };
  form->OnCancelFollow = [&](const QString& id) { events << QStringLiteral("unfollow ") + id; };
  EXPECT_EQ(follow->ActiveImg(), 0);
  EXPECT_EQ(hover(true), 1);
  for (int i : {0, 1, 2, 3}) EXPECT_FALSE(follow->Img(i).isNull()) << i;
  click();  // follows at once, still under the mouse
  EXPECT_TRUE(form->Followed());
  EXPECT_EQ(follow->ActiveImg(), 3);
  EXPECT_EQ(hover(false), 2);
  click();
  click();  // a second click while the question is open asks nothing more
  ASSERT_EQ(OpenQuestions().size(), 1);
  EXPECT_TRUE(OpenQuestions().first()->text().contains(QStringLiteral("节目 10001"))) << "names the show";
  Answer(QStringLiteral("取消"));
  EXPECT_TRUE(form->Followed());
  EXPECT_EQ(follow->ActiveImg(), 2);
  EXPECT_EQ(events, QStringList{"follow 10001"});
  click();
  Answer(QStringLiteral("确定"));
  EXPECT_FALSE(form->Followed());
  EXPECT_EQ(follow->ActiveImg(), 0);
  EXPECT_EQ(events, (QStringList{"follow 10001", "unfollow 10001"}));
  EXPECT_TRUE(OpenQuestions().isEmpty());
}

TEST_F(FormDetail2Test, TheEdgesResizeOnlyWhileTheWindowIsNotMaximised) {
  const auto shapeAt = [&](QPoint p) {
    QMouseEvent move(QEvent::MouseMove, QPointF(p), form->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(form, &move);
    return form->cursor().shape();
  };
  EXPECT_EQ(shapeAt({2, 2}), Qt::SizeFDiagCursor);
  EXPECT_EQ(shapeAt({form->width() - 2, 300}), Qt::SizeHorCursor);
  EXPECT_EQ(shapeAt({300, form->height() - 3}), Qt::SizeVerCursor);
  EXPECT_EQ(shapeAt({300, 300}), Qt::ArrowCursor);
  emit Find<TImageButton>("ButtonMax")->Clicked();
  ASSERT_TRUE(test::WaitFor([&] { return form->isMaximized(); }, 5000));
  EXPECT_TRUE(Find("ButtonRestore")->isVisibleTo(form));
  EXPECT_EQ(shapeAt({2, 2}), Qt::ArrowCursor);
}

TEST_F(FormDetail2Test, WithTheBrowserSettingAnEpisodeOpensInTheBrowserAndStillCounts) {
  // A stand-in for the desktop's browser: xdg-open that writes down what it was given.
  const QString bin = test::MakeTempDir(QStringLiteral("browser"));
  const QString record = bin + QStringLiteral("/opened");
  QFile script(bin + QStringLiteral("/xdg-open"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(record).toUtf8());
  script.close();
  script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  TConfig(*ini).SetOpenBrowser(true);
  {
    const test::ScopedEnv browser("PATH", bin.toUtf8() + ':' + qgetenv("PATH"));
    Open("10001", rc_EpisodeShow);
    form->Play(QStringLiteral("4"), QStringLiteral("YOUKU"));
  }
  EXPECT_FALSE(form->PlayPanelShown());
  EXPECT_TRUE(mgr->GetEpPlayed(QStringLiteral("4")));
  EXPECT_EQ(recents, QStringList{"10001"});
  QFile opened(record);
  ASSERT_TRUE(test::WaitFor([&] { return opened.exists(); }, 10000));
  ASSERT_TRUE(test::WaitFor([&] { return opened.size() > 0; }, 5000));
  opened.open(QIODevice::ReadOnly);
  EXPECT_TRUE(opened.readAll().contains("/video/YOUKU/10001/4"));
}

// Without a browser, what would open one says so instead of doing nothing.
TEST_F(FormDetail2Test, WithoutABrowserTheBrowserLinksSaySo) {
  QStringList told;
  const auto tell = [&] {
    QTimer::singleShot(0, form, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          told << box->text();
          box->close();
        }
    });
  };
  Open("10001", rc_EpisodeShow);
  {
    const test::ScopedEnv noBrowser("PATH", test::MakeTempDir(QStringLiteral("nobrowser")).toUtf8());
    form->Play(QStringLiteral("4"), QStringLiteral("YOUKU"));  // in the play panel
    ASSERT_TRUE(form->PlayPanelShown());
    tell();
    emit Find<TImageButton>("ButtonBrowse")->Clicked();
    TConfig(*ini).SetOpenBrowser(true);
    tell();
    form->Play(QStringLiteral("5"), QStringLiteral("YOUKU"));
  }
  ASSERT_EQ(told.size(), 2) << told.join('|').toStdString();
  for (const QString& text : told)
    EXPECT_TRUE(text.startsWith(QStringLiteral("无法打开网页"))) << text.toStdString();
  EXPECT_TRUE(told[1].contains(QStringLiteral("/video/YOUKU/10001/5"))) << told[1].toStdString();
}

TEST_F(FormDetail2Test, OddEpisodeKeysNeverReachTheGrid) {
  const auto entry = [](const QString& episode, const QString& site) {
    return QJsonObject{{"resourceId", "10002"},
                       {"title", ""},
                       {"episode", episode},
                       {"id", episode + site},
                       {"sourceOfSite", site},
                       {"sourceUrl", "http://v.example/" + episode},
                       {"updateTime", "2026-12-01 10:00:00"}};
  };
  QJsonArray entries{entry("1", "YOUKU"),
                     entry("2", "NOSUCHSITE"),
                     entry("abc", "YOUKU"),
                     entry("", "YOUKU"),
                     entry(QString(300, QLatin1Char('9')), "YOUKU"),
                     entry("3", "YOUKU")};
  ASSERT_TRUE(ServeEpisodes("10002", entries));
  Open("10002", rc_EpisodeShow);
  QStringList shown;
  for (TEpLabel* l : form->EpLabels())
    if (l->isVisibleTo(form)) shown << l->Episode;
  shown.sort();
  EXPECT_EQ(shown, (QStringList{"1", "2", "3"}));
  // A site no table knows shows under its own code.
  form->SetSite(QString());
  form->EpLabels().value("2")->SetSelected(true);
  EXPECT_EQ(form->site(), QStringLiteral("NOSUCHSITE"));
  EXPECT_EQ(Find<QLabel>("LabelCurSite")->text(), QStringLiteral("NOSUCHSITE"));
}

struct TStateCase {
  const char* name;
  test::TFailure reply;
  const char* shown;  // the indicator label that shows
};
void PrintTo(const TStateCase& c, std::ostream* os) { *os << c.name; }

class EpisodeAreaTest : public FormDetail2Test, public ::testing::WithParamInterface<TStateCase> {};

TEST_P(EpisodeAreaTest, ShowsTheStateOfTheEpisodes) {
  ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/10002/recentUpdate"), GetParam().reply));
  ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/play/listEpisode/"), GetParam().reply));
  Open("10002", rc_EpisodeShow);
  for (QLabel* l : {Find<QLabel>("LabelNoRes1"), Find<QLabel>("LabelNoRes2"), Find<QLabel>("LabelError1"),
                    Find<QLabel>("LabelError2")})
    EXPECT_EQ(l->isVisibleTo(form), l->objectName().startsWith(QLatin1String(GetParam().shown)))
        << l->objectName().toStdString();
  EXPECT_TRUE(Find("ImageNoRes")->isVisibleTo(form));
  EXPECT_TRUE(form->EpLabels().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, EpisodeAreaTest,
    ::testing::Values(
        // A service hiccup can be retried; a resource without episodes is reported.
        TStateCase{"not_json", test::Fault(QStringLiteral("malformed")), "LabelError"},
        TStateCase{"empty", test::BodyReply(""), "LabelError"},
        TStateCase{"server_error", test::StatusReply(500), "LabelError"},
        TStateCase{"no_episodes", test::BodyReply(R"({"code":1,"message":"","result":[]})"), "LabelNoRes"}),
    [](const auto& info) { return std::string(info.param.name); });

// "点击反馈" with no browser opener on the machine says so in a window, with
// the address, instead of doing nothing.
TEST_F(FormDetail2Test, TheFeedbackLinkWithoutABrowserIsExplained) {
  ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/10002/recentUpdate"),
                                       test::BodyReply(R"({"code":1,"message":"","result":[]})")));
  ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/play/listEpisode/"),
                                       test::BodyReply(R"({"code":1,"message":"","result":[]})")));
  Open("10002", rc_EpisodeShow);
  ASSERT_TRUE(Find<QLabel>("LabelNoRes2")->isVisibleTo(form));
  QString told;
  QTimer::singleShot(0, form, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        told = box->text();
        box->close();
      }
  });
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", test::MakeTempDir(QStringLiteral("nobrowser")).toUtf8());  // no xdg-open
  Click(Find("LabelNoRes2"));
  qputenv("PATH", path);
  EXPECT_TRUE(told.startsWith(QStringLiteral("无法打开网页"))) << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("/thread-3362-1.html"))) << told.toStdString();
}

TEST_F(FormDetail2Test, RetryAfterAnErrorShowsTheGrid) {
  ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/10001/recentUpdate"), test::StatusReply(500)));
  Open("10001", rc_EpisodeShow);
  ASSERT_TRUE(Find<QLabel>("LabelError2")->isVisibleTo(form));
  Click(Find("LabelError2"));  // "重试"
  ASSERT_TRUE(test::WaitFor([&] { return mgr->GetState() == esAllEpReady; }));
  EXPECT_FALSE(Find<QLabel>("LabelError2")->isVisibleTo(form));
  EXPECT_FALSE(form->EpLabels().isEmpty());
}

// The owner is told as the window goes out of sight, not when it is freed:
// a show opened meanwhile gets a window of its own instead of this one,
// which would vanish under it.
TEST_F(FormDetail2Test, CloseHidesFirstAndFreesTheWindowOnceTheBlankPageLoaded) {
  Open("10001", rc_EpisodeShow);
  form->Play(QStringLiteral("1"), QStringLiteral("YOUKU"));
  int told = 0;
  form->OnClosed = [&] { ++told; };
  form->close();
  ASSERT_TRUE(form);  // hidden, not freed
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(form->Closing());
  EXPECT_EQ(told, 1);
  ASSERT_TRUE(test::WaitFor([&] { return form.isNull(); }, 20000));
  EXPECT_EQ(told, 1);
}

// The window shows without the web engine: the play panel's view is made
// with the first play, and kept; a window that never played is freed as it
// closes, with no page to blank.
TEST_F(FormDetail2Test, ThePlayViewIsMadeWithTheFirstPlayOnly) {
  Open("10001", rc_EpisodeShow);
  EXPECT_EQ(form->Browser(), nullptr) << "a web view before anything played";
  form->Play(QStringLiteral("1"), QStringLiteral("YOUKU"));
  TExWebBrower* view = form->Browser();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isVisibleTo(form));
  form->ShowDetailPanel();
  form->Play(QStringLiteral("2"), QStringLiteral("YOUKU"));
  EXPECT_EQ(form->Browser(), view);

  delete form.data();
  form = new TDetailForm2(
      nullptr, *ini, [] { return QStringLiteral("detail-user"); }, &MakePlayView);
  form->show();
  Open("10001", rc_EpisodeShow);
  bool closed = false;
  form->OnClosed = [&] { closed = true; };
  form->close();
  ASSERT_TRUE(test::WaitFor([&] { return form.isNull(); }, 5000));
  EXPECT_TRUE(closed);
}

// The show's texts come from the service: drawn as markup, a name like
// "<img src=...>" would make the window read local files.
TEST_F(FormDetail2Test, TheShowsTextsShowAsTheCharactersTheyHold) {
  auto res = std::make_shared<TResourceInfo>();
  res->FdwResID = QStringLiteral("10001");
  res->FstrResName = QStringLiteral("<b>BOLD</b>");
  res->FstrSummary = QStringLiteral("<i>概要</i> & <br>more");
  res->FRegion = QStringLiteral("<u>内地</u>");
  res->FClass = QStringLiteral("<s>古装</s>");
  res->FCategory = rc_EpisodeShow;
  info = res;
  mgr = TEpisodeMgr::Create(res, [] { return QStringLiteral("detail-user"); });
  form->SetData(info, mgr);
  ASSERT_TRUE(test::WaitFor([&] { return mgr->GetState() != esInitialized; }));
  for (const QString& text : {res->FstrResName, res->FstrSummary, res->FRegion, res->FClass})
    test::ExpectShownAsIs(form, text);
  EXPECT_EQ(form->windowTitle(), res->FstrResName);
  ASSERT_TRUE(test::WaitForThreadsGone());
}

}  // namespace
}  // namespace zefo
