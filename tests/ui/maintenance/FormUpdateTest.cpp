// The update window on the offscreen platform: what each version reply
// shows, the progress, the installer downloaded from the reference service
// and started, the downloads that are refused, and a newer reply taking the
// window's place.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QtMath>
#include <optional>

#include "RefService.h"
#include "ScopeGuard.h"
#include "TestEnv.h"
#include "WaitFor.h"
#include "net/HttpTransfer.h"
#include "net/Synchronize.h"
#include "net/WorkerRegistry.h"
#include "shell/Defines.h"
#include "shell/Delays.h"
#include "ui/maintenance/FormUpdate.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/QualityImage.h"

namespace zefo {
namespace {

using test::WaitFor;

// Status text of a failed download or check, compared in several tests below.
const QString kFailed = QStringLiteral("更新失败，请关闭重试");

// Builds a version reply: the version offered, the minimum the client must have, which defaults to
// 1.0.0 and so gives an optional offer, and a description. The URL is only read back through
// GetURL here; UpdateDownloadTest puts in the reference service's URL.
TUpdateInfo Info(const QString& version, const QString& min = QStringLiteral("1.0.0"),
                 const QString& description = QStringLiteral("修复了一些问题")) {
  TUpdateInfo info;
  info.Version = version;
  info.Url = QStringLiteral("http://127.0.0.1:1/download/ZefoSetup.exe");
  info.Description = description;
  info.MinSupportVersion = min;
  return info;
}

// Gives an empty array when the file cannot be opened, so a missing file never equals a non-empty
// installer.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Clicks the widget's centre with no modifiers.
void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

// One call to the form's Launcher, as Recorder stores it.
struct TLaunch {
  QString program;
  QStringList args;
  QString workDir;
};

// Fixture for the update window: quits counts calls of the quit callback, launches the installer
// starts the form asked for.
class UpdateFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDelayScaleForTesting(0.01);
    InitSynchronize();
    // Removes any installer left by an earlier test, so the existence checks start from nothing.
    RemoveInstaller(InstallerPath());
  }
  void TearDown() override {
    // Teardown order: the window is freed and its deferred deletion delivered, so the object is
    // really gone. Then workers are shut down within 5 s and the registry is reset, so the next
    // test can start workers again. Last, the installer file is removed.
    FreeUpdateWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TWorkerRegistry::ShutdownAll(5000);
    TWorkerRegistry::ResetShutdownForTesting();
    SetDelayScaleForTesting(1.0);
    RemoveInstaller(InstallerPath());
  }
  // Quit callback for ShowUpdateWindow that only counts.
  std::function<void()> CountQuit() {
    return [this] { ++quits; };
  }
  // Launcher that records the call and reports success, so no program runs and the form goes on as
  // if the installer had started.
  TLauncher Recorder() {
    return [this](const QString& program, const QStringList& args, const QString& workDir) {
      launches.push_back({program, args, workDir});
      return true;
    };
  }
  int quits = 0;
  std::vector<TLaunch> launches;
};

// Each reply is set against the running client's version. It is offered only when the version is
// newer and every version involved is numeric, and it is compulsory when the minimum is above the
// client. An equal minimum and an empty one both stay optional.
TEST_F(UpdateFormTest, EachReplyShowsItsPanel) {
  const QString client = GetProductVersion();
  const struct {
    const char* name;
    TUpdateInfo info;
    bool offer;
    const char* label;   // the offer's heading
    const char* cancel;  // the second button
    bool force;
  } cases[] = {
      {"equal version", Info(client), false, "", "", false},
      {"older version", Info(QStringLiteral("0.9")), false, "", "", false},
      {"optional", Info(QStringLiteral("9.0.0"), QStringLiteral("1.0.0")), true, "发现新版本：9.0.0",
       "暂不更新", false},
      {"minimum equal to the client", Info(QStringLiteral("9.0.0"), client), true, "发现新版本：9.0.0",
       "暂不更新", false},
      {"compulsory", Info(QStringLiteral("9.0.0"), QStringLiteral("9.0.0")), true,
       "发现新版本：9.0.0，更新后才可继续运行", "退出", true},
      {"empty minimum", Info(QStringLiteral("9.0.0"), QString()), true, "发现新版本：9.0.0", "暂不更新",
       false},
      // Nothing can be judged about a version that is not a number.
      {"non-numeric version", Info(QStringLiteral("9.x.0")), false, "", "", false},
      {"non-numeric minimum", Info(QStringLiteral("9.0.0"), QStringLiteral("abc")), false, "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built directly, not through ShowUpdateWindow, so replies that open no window there still
    // show a panel here.
    TUpdateForm form(c.info);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Zefo更新"));
    EXPECT_EQ(form.size(), QSize(329, 238));
    EXPECT_FALSE(form.FButtonMin->isVisible() || form.FButtonMax->isVisible() ||
                 form.FButtonRestore->isVisible());
    EXPECT_EQ(form.PanelNewVersion->isVisible(), c.offer);
    EXPECT_EQ(form.PanelLatest->isVisible(), !c.offer);
    EXPECT_EQ(form.ForceUpdate(), c.force);
    if (c.offer) {
      EXPECT_EQ(form.LabelNewVersion->text(), QString::fromUtf8(c.label));
      EXPECT_EQ(form.ButtonCancel->Text(), QString::fromUtf8(c.cancel));
      EXPECT_EQ(form.ButtonInstall->Text(), QStringLiteral("立即更新"));
      EXPECT_EQ(form.Memo1->toPlainText(), c.info.Description);
      EXPECT_TRUE(form.Memo1->isReadOnly());
      EXPECT_EQ(form.GetURL(), c.info.Url);
      // Label1 carries the progress text and stays empty until a download begins.
      EXPECT_TRUE(form.Label1->text().isEmpty());
      // The progress widgets stay hidden until the install button is clicked, though their text
      // and size are already set.
      EXPECT_FALSE(form.ImageProgressBG->isVisible() || form.ImageProgress->isVisible() ||
                   form.LabelStatus->isVisible());
      EXPECT_EQ(form.LabelStatus->text(), QStringLiteral("更新中，请稍候"));
      EXPECT_EQ(form.ImageProgressBG->size(), QSize(300, 8));
    } else {
      EXPECT_EQ(form.Label3->text(), QStringLiteral("亲，您已安装最新版本"));
      EXPECT_EQ(form.LabelVersion->text(), QStringLiteral("版本号：") + client);
      EXPECT_EQ(form.ImageButton2->Text(), QStringLiteral("确定"));
    }
  }
}

// With the routine flag (true), a reply that is not newer, or not a number, opens no window at
// all. The menu (false) shows the up-to-date panel instead.
TEST_F(UpdateFormTest, RepliesThatAreNotNewerOrNotNumbersShowNoWindow) {
  for (const TUpdateInfo& info : {Info(GetProductVersion()), Info(QStringLiteral("9.x")),
                                  Info(QStringLiteral("9.0.0"), QStringLiteral("9.y"))}) {
    SCOPED_TRACE(info.Version.toStdString() + " / " + info.MinSupportVersion.toStdString());
    ShowUpdateWindow(info, true, CountQuit());
    EXPECT_EQ(CurrentUpdateWindow(), nullptr);
  }
  // The menu always shows something: here that the client is up to date.
  ShowUpdateWindow(Info(GetProductVersion()), false, CountQuit());
  TUpdateForm* form = CurrentUpdateWindow();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->windowModality(), Qt::NonModal);
  EXPECT_TRUE(form->PanelLatest->isVisible());
  // Confirming the up-to-date panel hides it and never quits.
  Click(form->ImageButton2);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(quits, 0);
}

// An optional offer is an ordinary window: the rest of the client stays
// usable. "暂不更新" tells which version was turned down.
TEST_F(UpdateFormTest, AnOptionalUpdateCanBeRefusedAndShownAgain) {
  // Versions passed to the decline callback.
  QStringList declined;
  ShowUpdateWindow(Info(QStringLiteral("9.0.0")), true, CountQuit(),
                   [&](const QString& version) { declined << version; });
  QPointer<TUpdateForm> form = CurrentUpdateWindow();
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->windowModality(), Qt::NonModal);
  // No modal widget is active, so the rest of the client keeps getting input.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  Click(form->ButtonCancel);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(declined, QStringList{"9.0.0"});
  // Kept for the menu, not modal there.
  ShowUpdateWindow(Info(QStringLiteral("9.0.0")), false, CountQuit());
  // The menu reuses the same window object rather than building another.
  EXPECT_EQ(CurrentUpdateWindow(), form.data());
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->windowModality(), Qt::NonModal);
  Click(form->FButtonClose);
  EXPECT_FALSE(form->isVisible());
  // Events are pumped so a deferred deletion after the close would have run; the QPointer shows
  // the window survives.
  test::PumpFor(20);
  EXPECT_TRUE(form);
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(declined, QStringList{"9.0.0"}) << "closing is no choice";
}

// The routine checks ask every half hour or so: an optional offer the user
// closed is not brought back by them, only by the menu or a newer reply.
TEST_F(UpdateFormTest, AClosedOptionalOfferIsNotReopenedByTheRoutineChecks) {
  ShowUpdateWindow(Info(QStringLiteral("9.0.0")), true, CountQuit());
  QPointer<TUpdateForm> form = CurrentUpdateWindow();
  ASSERT_TRUE(form);
  Click(form->FButtonClose);
  ASSERT_FALSE(form->isVisible());
  // A routine reply with the same version leaves the closed window hidden.
  ShowUpdateWindow(Info(QStringLiteral("9.0.0")), true, CountQuit());
  test::PumpFor(20);
  ASSERT_TRUE(form);
  EXPECT_EQ(CurrentUpdateWindow(), form.data());
  EXPECT_FALSE(form->isVisible()) << "the same offer came back by itself";

  ShowUpdateWindow(Info(QStringLiteral("9.0.0")), false, CountQuit());
  EXPECT_TRUE(form->isVisible()) << "the menu shows it";
  Click(form->FButtonClose);
  // A higher version from a routine check is shown, even though the previous offer was closed.
  ShowUpdateWindow(Info(QStringLiteral("9.1.0")), true, CountQuit());
  ASSERT_NE(CurrentUpdateWindow(), nullptr);
  EXPECT_TRUE(CurrentUpdateWindow()->isVisible()) << "a newer version is offered";
  Click(CurrentUpdateWindow()->FButtonClose);
  // The same 9.1.0 that was just closed, but now its minimum 9.0.0 is above the client, so it is
  // compulsory and shown anyway.
  ShowUpdateWindow(Info(QStringLiteral("9.1.0"), QStringLiteral("9.0.0")), true, CountQuit());
  ASSERT_NE(CurrentUpdateWindow(), nullptr);
  EXPECT_TRUE(CurrentUpdateWindow()->isVisible()) << "a compulsory reply is shown";
  EXPECT_EQ(quits, 0);
}

// A client the system's package manager installed is updated by it: the
// offer names the version, has no "立即更新", downloads nothing; refusing a
// compulsory one still ends the client.
TEST_F(UpdateFormTest, APackagedClientIsToldToUpdateThroughThePackageManager) {
  // The package-manager hook answers yes for this test; the guard puts back nullptr on every exit,
  // a failed ASSERT included.
  TUpdateForm::SetPackageManagedForTesting([] { return true; });
  const auto restore = test::ScopeGuard([] { TUpdateForm::SetPackageManagedForTesting(nullptr); });
  const struct {
    const char* name;
    TUpdateInfo info;
    const char* cancel;
  } cases[] = {
      {"optional", Info(QStringLiteral("9.0.0")), "暂不更新"},
      {"compulsory", Info(QStringLiteral("9.0.0"), QStringLiteral("9.0.0")), "退出"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    quits = 0;
    // Each case starts with no window, so the package-managed state is read afresh.
    FreeUpdateWindow();
    ShowUpdateWindow(c.info, true, CountQuit());
    TUpdateForm* form = CurrentUpdateWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->PanelNewVersion->isVisible());
    EXPECT_TRUE(form->LabelNewVersion->text().startsWith(QStringLiteral("发现新版本：9.0.0")));
    EXPECT_EQ(form->Label1->text(), QStringLiteral("请用系统的软件包管理器更新到 9.0.0"));
    EXPECT_TRUE(form->Label1->isVisible());
    EXPECT_FALSE(form->ButtonInstall->isVisible());
    EXPECT_EQ(form->ButtonCancel->Text(), QString::fromUtf8(c.cancel));
    EXPECT_EQ(form->State(), TUpdateForm::TState::Offer);
    Click(form->ButtonCancel);
    // Only the compulsory case counts a quit.
    EXPECT_EQ(quits, form->ForceUpdate() ? 1 : 0);
    EXPECT_FALSE(QFileInfo::exists(InstallerPath())) << "nothing was downloaded";
  }
  // The same window of an installer-updated client offers the installer.
  TUpdateForm::SetPackageManagedForTesting([] { return false; });
  FreeUpdateWindow();
  ShowUpdateWindow(Info(QStringLiteral("9.0.0")), true, CountQuit());
  ASSERT_NE(CurrentUpdateWindow(), nullptr);
  EXPECT_TRUE(CurrentUpdateWindow()->ButtonInstall->isVisible());
  EXPECT_TRUE(CurrentUpdateWindow()->Label1->text().isEmpty());
}

TEST_F(UpdateFormTest, ACompulsoryUpdateEndsTheClientWhenRefusedOrClosed) {
  // Both ways of refusing are tried, each on a freshly shown compulsory window.
  for (const bool byClose : {false, true}) {
    SCOPED_TRACE(byClose ? "closed" : "refused");
    quits = 0;
    FreeUpdateWindow();
    QStringList declined;
    ShowUpdateWindow(Info(QStringLiteral("9.0.0"), QStringLiteral("9.0.0")), true, CountQuit(),
                     [&](const QString& version) { declined << version; });
    TUpdateForm* form = CurrentUpdateWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowModality(), Qt::ApplicationModal) << "nothing else until it is answered";
    EXPECT_EQ(form->ButtonCancel->Text(), QStringLiteral("退出"));
    // Either the frame's close button or 退出 ends the client once, and the decline callback is not
    // called.
    Click(byClose ? form->FButtonClose : form->ButtonCancel);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(declined.isEmpty()) << "a compulsory update is not turned down";
    // Closed once more: still one request to end.
    form->close();
    EXPECT_EQ(quits, 1);
  }
}

// The menu's check: the window says it is asking, then shows the answer
// the reply calls for, or why there is none. A compulsory answer blocks the
// client even when the window was closed while it waited.
TEST_F(UpdateFormTest, TheMenusCheckSaysItIsAskingThenAnswers) {
  // Headline of the up-to-date panel, reused in the table.
  const QString latest = QStringLiteral("亲，您已安装最新版本");
  const struct {
    const char* name;
    std::optional<TUpdateInfo> answer;  // none: the check failed
    bool closedMeanwhile;
    TUpdateForm::TState state;
    Qt::WindowModality modality;
    bool visible;
    QString shown;  // the headline of the panel in front
  } cases[] = {
      {"up to date", Info(GetProductVersion()), false, TUpdateForm::TState::Latest, Qt::NonModal, true,
       latest},
      {"optional", Info(QStringLiteral("9.0.0")), false, TUpdateForm::TState::Offer, Qt::NonModal, true,
       QStringLiteral("发现新版本：9.0.0")},
      {"compulsory", Info(QStringLiteral("9.0.0"), QStringLiteral("9.0.0")), false,
       TUpdateForm::TState::Offer, Qt::ApplicationModal, true,
       QStringLiteral("发现新版本：9.0.0，更新后才可继续运行")},
      {"compulsory, closed meanwhile", Info(QStringLiteral("9.0.0"), QStringLiteral("9.0.0")), true,
       TUpdateForm::TState::Offer, Qt::ApplicationModal, true,
       QStringLiteral("发现新版本：9.0.0，更新后才可继续运行")},
      {"optional, closed meanwhile", Info(QStringLiteral("9.0.0")), true, TUpdateForm::TState::Offer,
       Qt::NonModal, false, QStringLiteral("发现新版本：9.0.0")},
      {"failed", std::nullopt, false, TUpdateForm::TState::CheckFailed, Qt::NonModal, true,
       QStringLiteral("连不上")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreeUpdateWindow();
    // ShowUpdateChecking answers true when it has put the window into Checking. The question is
    // shown on the up-to-date panel, with a checking text.
    ASSERT_TRUE(ShowUpdateChecking(CountQuit(), {}));
    TUpdateForm* form = CurrentUpdateWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowModality(), Qt::NonModal);
    EXPECT_EQ(form->State(), TUpdateForm::TState::Checking);
    EXPECT_TRUE(form->PanelLatest->isVisibleTo(form));
    EXPECT_EQ(form->Label3->text(), QStringLiteral("正在检查更新..."));
    // Closed while waiting, the window still receives the answer. An optional answer leaves it
    // hidden; a compulsory one shows it again, modal.
    if (c.closedMeanwhile) Click(form->FButtonClose);
    if (c.answer)
      ShowUpdateCheckAnswer(*c.answer);
    else
      ShowUpdateCheckFailed(QStringLiteral("连不上"));
    // The answer goes into the window that asked, not a new one.
    ASSERT_EQ(CurrentUpdateWindow(), form);
    EXPECT_EQ(form->State(), c.state);
    EXPECT_EQ(form->isVisible(), c.visible);
    if (c.visible) {
      EXPECT_EQ(form->windowModality(), c.modality);
    }
    const bool offer = c.state == TUpdateForm::TState::Offer;
    // The headline sits in LabelNewVersion for an offer and in Label3 for every other state.
    EXPECT_EQ(offer ? form->LabelNewVersion->text() : form->Label3->text(), c.shown);
    // An answer that comes late changes nothing more.
    ShowUpdateCheckFailed(QStringLiteral("迟到"));
    EXPECT_EQ(form->State(), c.state);
  }
  EXPECT_EQ(quits, 0);
}

// A window in the middle of a download or offering a compulsory update is
// shown as it is: the menu asks nothing then.
TEST_F(UpdateFormTest, TheMenuLeavesADownloadOrACompulsoryOfferAsItIs) {
  // A compulsory offer comes first: the menu's check is refused (false) and the offer stays as it
  // was.
  ShowUpdateWindow(Info(QStringLiteral("9.0.0"), QStringLiteral("9.0.0")), true, CountQuit());
  TUpdateForm* form = CurrentUpdateWindow();
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(ShowUpdateChecking(CountQuit(), {}));
  EXPECT_EQ(CurrentUpdateWindow(), form);
  EXPECT_EQ(form->State(), TUpdateForm::TState::Offer);
  // An optional offer is asked about afresh, in the same window.
  FreeUpdateWindow();
  ShowUpdateWindow(Info(QStringLiteral("9.0.0")), true, CountQuit());
  form = CurrentUpdateWindow();
  // An optional offer is turned into a check inside the same window.
  EXPECT_TRUE(ShowUpdateChecking(CountQuit(), {}));
  EXPECT_EQ(CurrentUpdateWindow(), form);
  EXPECT_EQ(form->State(), TUpdateForm::TState::Checking);
  EXPECT_EQ(quits, 0);
}

// Five lines of description fit without a scroll bar, and a trailing CRLF adds no sixth line. A
// sixth line, or one long line that wraps past five, brings the bar.
TEST_F(UpdateFormTest, TheDescriptionScrollsPastFiveLines) {
  const struct {
    const char* name;
    QString text;
    bool scrolls;
  } cases[] = {
      {"five lines", QStringLiteral("1. 一\n2. 二\n3. 三\n4. 四\n5. 五"), false},
      {"five lines and a line break", QStringLiteral("1. 一\r\n2. 二\r\n3. 三\r\n4. 四\r\n5. 五\r\n"), false},
      {"six lines", QStringLiteral("1. 一\n2. 二\n3. 三\n4. 四\n5. 五\n6. 六"), true},
      {"one long line wrapped past five", QString(400, QChar(0x65B0)), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TUpdateForm form(Info(QStringLiteral("9.0.0"), QStringLiteral("1.0.0"), c.text));
    form.show();
    EXPECT_EQ(form.Memo1->verticalScrollBar()->isVisible(), c.scrolls);
    if (!c.scrolls) {
      // All of it in view.
      EXPECT_EQ(form.Memo1->verticalScrollBar()->maximum(), 0);
    }
  }
}

TEST_F(UpdateFormTest, ProgressShowsKilobytesAndABarOfTheShareReceived) {
  TUpdateForm form(Info(QStringLiteral("9.0.0")));
  form.show();
  // OnBegin receives the total in bytes, OnWork the bytes received so far.
  form.OnBegin(3072 * 1024);
  EXPECT_EQ(form.Label1->text(), QStringLiteral("0KB / 3072KB"));
  EXPECT_TRUE(form.Label1->isVisible());
  form.OnWork(1536 * 1024);
  EXPECT_EQ(form.Label1->text(), QStringLiteral("1536KB / 3072KB"));
  // 1536 of 3072 KiB gives a bar half the background's width, anchored at its left edge.
  EXPECT_EQ(form.ImageProgress->width(), form.ImageProgressBG->width() / 2);
  EXPECT_EQ(form.ImageProgress->geometry().topLeft(), form.ImageProgressBG->geometry().topLeft());
  // Five bytes more than the total still fill exactly the background, not beyond it.
  form.OnWork(3072 * 1024 + 5);
  EXPECT_EQ(form.ImageProgress->width(), form.ImageProgressBG->width());
}

// Lines of unequal height: tall glyphs, and short ones from a fallback font
// (Arabic, which the CJK face lacks). The view is never left with a line
// cut through at its bottom edge, wherever it is scrolled to.
TEST_F(UpdateFormTest, TheDescriptionShowsNoLineCutThrough) {
  QStringList lines;
  // Twelve lines: every third one CJK, the rest Arabic.
  for (int i = 0; i < 12; ++i)
    lines << (i % 3 == 2 ? QStringLiteral("行行行行行行") : QStringLiteral("مرحبا بكم"));
  TUpdateForm form(Info(QStringLiteral("9.0.0"), QStringLiteral("1.0.0"), lines.join(QLatin1Char('\n'))));
  form.show();
  QPlainTextEdit* memo = form.Memo1;
  // The text has to overflow, or no line could ever cross the edge.
  ASSERT_TRUE(memo->verticalScrollBar()->isVisible());
  QWidget* view = memo->viewport();
  // Any pixel that differs from the base colour counts as ink.
  const QColor ground = view->palette().color(QPalette::Base);
  int cutSeen = 0;
  // Every scroll position is tried in turn, and the viewport is grabbed as drawn at that position.
  for (int value = 0; value <= memo->verticalScrollBar()->maximum(); ++value) {
    memo->verticalScrollBar()->setValue(value);
    const QImage shot = view->grab().toImage();
    // True if any pixel in rows fromRow to toRow-1, clipped to the image, differs from the base
    // colour.
    const auto inked = [&](int fromRow, int toRow) {
      for (int y = qMax(0, fromRow); y < qMin(toRow, shot.height()); ++y)
        for (int x = 0; x < shot.width(); ++x)
          if (shot.pixelColor(x, y) != ground) return true;
      return false;
    };
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
      for (int i = 0; i < block.layout()->lineCount(); ++i) {
        QTextCursor at(block);
        // A cursor at the start of layout line i gives that line's top in viewport coordinates;
        // its bottom adds the line's height, rounded up.
        at.setPosition(block.position() + block.layout()->lineAt(i).textStart());
        const QRect line = memo->cursorRect(at);
        const int top = line.top(), bottom = top + qCeil(block.layout()->lineAt(i).height());
        // Lines wholly above or below the viewport are skipped.
        if (top >= view->height() || bottom <= 0) continue;
        // A line crossing the bottom edge must leave no ink in its visible part, and a line wholly
        // inside must be drawn. Lines crossing the top edge are not judged.
        if (bottom > view->height()) {
          ++cutSeen;
          EXPECT_FALSE(inked(top, view->height())) << "line at " << top << " drawn cut at scroll " << value;
        } else if (top >= 0) {
          EXPECT_TRUE(inked(top, bottom)) << "whole line at " << top << " not drawn at scroll " << value;
        }
      }
    }
  }
  // Checks the test itself: if no scroll position put a line across the edge, the checks above
  // proved nothing.
  EXPECT_GT(cutSeen, 0) << "the case never leaves a line across the edge";
}

// For a total of 600 bytes ProgressText counts bytes; for 1024 and above it shows whole kilobytes,
// rounded down, so 1023 of 2048 gives 0KB / 2KB. The count is kept between 0 and the total (700 of
// 600 gives 600B). With no total only the count is shown: 5000 bytes as 4KB.
TEST(UpdateProgressText, CountsWhatArrivedInAUnitThatShowsIt) {
  const struct {
    int64_t count, total;
    const char* text;
  } cases[] = {
      {0, 3072 * 1024, "0KB / 3072KB"},
      {1536 * 1024, 3072 * 1024, "1536KB / 3072KB"},
      {1023, 2048, "0KB / 2KB"},
      {300, 600, "300B / 600B"},
      {0, 600, "0B / 600B"},
      {700, 600, "600B / 600B"},  // more than told
      {5000, 0, "4KB"},
      {0, 0, "0KB"},  // no total told
      {-1, 1024, "0KB / 1KB"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProgressText(c.count, c.total), QString::fromUtf8(c.text)) << c.count << " of " << c.total;
}

TEST_F(UpdateFormTest, ASmallInstallersProgressShowsTheBytesThatArrived) {
  TUpdateForm form(Info(QStringLiteral("9.0.0")));
  form.show();
  // A 600-byte total switches the label to bytes.
  form.OnBegin(600);
  form.OnWork(300);
  EXPECT_EQ(form.Label1->text(), QStringLiteral("300B / 600B"));
  EXPECT_EQ(form.ImageProgress->width(), form.ImageProgressBG->width() / 2);
  // A total told again after bytes arrived keeps counting them.
  form.OnWork(2048);
  form.OnBegin(4096);
  EXPECT_EQ(form.Label1->text(), QStringLiteral("2KB / 4KB"));
}

// The installer offered by the reference service.
class UpdateDownloadTest : public UpdateFormTest {
 protected:
  void SetUp() override {
    UpdateFormTest::SetUp();
    // The reference service has to be up before anything is fetched from it.
    ASSERT_TRUE(service.Ok());
    url = service.HttpUrl() + QStringLiteral("/download/ZefoSetup.exe");
    THttpTransferOptions get;
    get.url = url;
    // Fetches the installer once directly, so each test has its bytes and their SHA-256 hex digest
    // to compare with.
    const THttpTransferResult r = HttpTransfer(get);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    installer = r.body;
    digest = QString::fromLatin1(QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex());
  }
  // A reply that gives the digest when it is not empty.
  TUpdateForm* Offer(const QString& sha256, const QString& min = QStringLiteral("1.0.0")) {
    // The default minimum of 1.0.0 makes an optional offer; passing 9.0.0 makes it compulsory.
    TUpdateInfo info = Info(QStringLiteral("9.0.0"), min);
    info.Url = url;
    // An empty argument means the reply carries no digest at all, not an empty one.
    info.Sha256Given = !sha256.isEmpty();
    info.Sha256 = sha256;
    ShowUpdateWindow(info, true, CountQuit());
    TUpdateForm* form = CurrentUpdateWindow();
    // The Launcher is set before any click, so tests see launches instead of real starts.
    if (form) form->Launcher = Recorder();
    return form;
  }
  test::RefService service;
  QString url;
  QByteArray installer;
  QString digest;
};

TEST_F(UpdateDownloadTest, TheCheckedInstallerIsSavedStartedAndTheClientEnds) {
  // Delays are scaled by 0.05 here instead of SetUp's 0.01.
  SetDelayScaleForTesting(0.05);
  TUpdateForm* form = Offer(digest);
  ASSERT_NE(form, nullptr);
  Click(form->ButtonInstall);
  // The install button hides as soon as the download starts, and the status, bar and background
  // show.
  EXPECT_FALSE(form->ButtonInstall->isVisible());
  EXPECT_TRUE(form->LabelStatus->isVisible() && form->ImageProgressBG->isVisible() &&
              form->ImageProgress->isVisible());
  EXPECT_EQ(form->LabelStatus->text(), QStringLiteral("更新中，请稍候"));
  // Saved, then a pause before the start.
  ASSERT_TRUE(WaitFor([&] { return form->State() != TUpdateForm::TState::Downloading; }));
  ASSERT_EQ(form->State(), TUpdateForm::TState::Installing);
  EXPECT_EQ(form->LabelStatus->text(), QStringLiteral("开始安装，请稍候"));
  EXPECT_EQ(form->ImageProgress->width(), form->ImageProgressBG->width());
  // During the pause nothing has been launched and no quit has been asked for.
  EXPECT_TRUE(launches.empty());
  EXPECT_EQ(quits, 0);
  // Closing now changes nothing: the start is under way.
  form->close();
  EXPECT_TRUE(form->isVisible());
  // The launch and the single quit follow the pause.
  ASSERT_TRUE(WaitFor([&] { return quits > 0; }));
  EXPECT_EQ(quits, 1);

  // The installer is saved under a fixed name in the application data folder.
  const QString file = GetAppDataDir() + QStringLiteral("Zefo升级安装.exe");
  EXPECT_EQ(form->UpdateFile(), file);
  EXPECT_EQ(ReadAll(file), installer);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
  // Only the owner may read, write and execute the saved installer.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].program, file);
  // Installed where the client runs from, started in its own folder.
  EXPECT_EQ(launches[0].args, (QStringList{"/verysilent", "/update",
                                           QStringLiteral("/dir=") + QCoreApplication::applicationDirPath() +
                                               QLatin1Char('/')}));
  // It is started in the data folder that holds it.
  EXPECT_EQ(launches[0].workDir, GetAppDataDir());
}

// With Launcher null, the platform's start runs the installer the reference service serves. It
// writes its arguments, tab-separated and ending in a newline, to the file named in
// ZEFO_INSTALLER_RECORD.
TEST_F(UpdateDownloadTest, TheStandInReallyRunsWithTheInstallersArguments) {
  const QString record = test::MakeTempDir(QStringLiteral("record")) + QStringLiteral("/args.txt");
  const test::ScopedEnv recorded("ZEFO_INSTALLER_RECORD", QFile::encodeName(record));
  // No digest, so the file is started on the download alone.
  TUpdateForm* form = Offer(QString());
  ASSERT_NE(form, nullptr);
  form->Launcher = nullptr;  // the platform's start
  Click(form->ButtonInstall);
  ASSERT_TRUE(WaitFor([&] { return quits > 0; }));
  // Waits up to 10 s, until the trailing newline shows the record is complete.
  ASSERT_TRUE(WaitFor([&] { return ReadAll(record).endsWith('\n'); }, 10000));
  EXPECT_EQ(QString::fromUtf8(ReadAll(record)), QStringLiteral("/verysilent\t/update\t/dir=") +
                                                    QCoreApplication::applicationDirPath() +
                                                    QStringLiteral("/\n"));
}

// Each case is a fault injected into the download and the digest the reply carries: '*' is
// replaced by the right one, empty means none.
TEST_F(UpdateDownloadTest, ARefusedDownloadLeavesNoInstallerAndCanBeRetried) {
  const struct {
    const char* name;
    std::function<bool()> inject;
    QString sha256;  // "*" for the right one
  } cases[] = {
      {"cut off half-way",
       [&] {
         return service.InjectFailure(QStringLiteral("/download/ZefoSetup.exe"), test::Fault("truncated"));
       },
       QStringLiteral("*")},
      {"empty",
       [&] { return service.InjectFailure(QStringLiteral("/download/ZefoSetup.exe"), test::BodyReply({})); },
       QString()},
      {"another file",
       [&] {
         return service.InjectFailure(QStringLiteral("/download/ZefoSetup.exe"),
                                      test::BodyReply("#!/bin/sh\nrm -rf\n"));
       },
       QStringLiteral("*")},
      {"wrong digest", [] { return true; }, QString(64, QLatin1Char('0'))},
      {"HTTP 500",
       [&] {
         return service.InjectFailure(QStringLiteral("/download/ZefoSetup.exe"), test::StatusReply(500));
       },
       QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A stale installer from an earlier attempt must not survive either.
    {
      // A stale file is put in the installer's place before each case; the failure has to remove
      // it too.
      QFile stale(InstallerPath());
      ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
      stale.write("stale");
    }
    // The fault is armed before the offer, so the first download meets it.
    ASSERT_TRUE(c.inject());
    TUpdateForm* form = Offer(c.sha256 == QLatin1String("*") ? digest : c.sha256);
    ASSERT_NE(form, nullptr);
    Click(form->ButtonInstall);
    ASSERT_TRUE(WaitFor([&] { return form->State() != TUpdateForm::TState::Downloading; }));
    // Each case ends in Failed before any start, with the failure text shown.
    EXPECT_EQ(form->State(), TUpdateForm::TState::Failed);
    EXPECT_EQ(form->LabelStatus->text(), kFailed);
    EXPECT_FALSE(QFileInfo::exists(InstallerPath()));
    test::PumpFor(30);
    EXPECT_TRUE(launches.empty());
    EXPECT_EQ(quits, 0);
    // Closed and shown again, the offer is back.
    Click(form->FButtonClose);
    ShowUpdateWindow(form->Info(), false, CountQuit());
    EXPECT_TRUE(form->ButtonInstall->isVisible());
    EXPECT_FALSE(form->ImageProgress->isVisible());
    EXPECT_TRUE(form->Label1->text().isEmpty());
    EXPECT_EQ(form->State(), TUpdateForm::TState::Offer);
  }
  // Without a fault the same window installs.
  TUpdateForm* form = CurrentUpdateWindow();
  form->Launcher = Recorder();
  TUpdateInfo right = form->Info();
  ASSERT_EQ(right.Sha256, QString());  // the last case carried none
  Click(form->ButtonInstall);
  ASSERT_TRUE(WaitFor([&] { return quits > 0; }));
  EXPECT_EQ(launches.size(), 1u);
  EXPECT_EQ(ReadAll(InstallerPath()), installer);
}

TEST_F(UpdateDownloadTest, ACompulsoryWindowFailingStillOnlyEndsTheClientWhenClosed) {
  // A 500 on the download of a compulsory offer.
  ASSERT_TRUE(service.InjectFailure(QStringLiteral("/download/ZefoSetup.exe"), test::StatusReply(500)));
  TUpdateForm* form = Offer(digest, QStringLiteral("9.0.0"));
  ASSERT_NE(form, nullptr);
  Click(form->ButtonInstall);
  ASSERT_TRUE(WaitFor([&] { return form->State() == TUpdateForm::TState::Failed; }));
  // The failure itself does not quit; only 退出 after it does.
  EXPECT_EQ(quits, 0);
  Click(form->ButtonCancel);
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(launches.empty());
}

TEST_F(UpdateDownloadTest, ANewerReplyReplacesTheWindowOutsideItsOwnHandler) {
  // A compulsory window in the middle of a download.
  ASSERT_TRUE(service.InjectFailure(QStringLiteral("/download/ZefoSetup.exe"), test::Delayed(300, 1)));
  // Compulsory, so the replacement below also shows that replacing such a window does not quit.
  QPointer<TUpdateForm> old = Offer(digest, QStringLiteral("9.0.0"));
  ASSERT_TRUE(old);
  Click(old->ButtonInstall);
  // Busy while the held-back download is pending.
  ASSERT_TRUE(old->Busy());
  // The same reply again leaves the download alone.
  ShowUpdateWindow(old->Info(), true, CountQuit());
  EXPECT_EQ(CurrentUpdateWindow(), old.data());
  EXPECT_TRUE(old->Busy());

  // A newer one arrives while the old window handles an event of its own.
  TUpdateInfo newer = Info(QStringLiteral("10.0.0"));
  newer.Url = url;
  bool aliveInHandler = false;
  // Queued onto the old window, so ShowUpdateWindow runs inside an event the old window is
  // handling. The old window must still exist when that call returns, and go away only afterwards.
  QMetaObject::invokeMethod(
      old.data(),
      [&] {
        ShowUpdateWindow(newer, true, CountQuit());
        aliveInHandler = !old.isNull();
      },
      Qt::QueuedConnection);
  // Waits until the queued call has run and found the old window alive.
  ASSERT_TRUE(WaitFor([&] { return aliveInHandler; }, 5000));
  TUpdateForm* now = CurrentUpdateWindow();
  ASSERT_NE(now, nullptr);
  EXPECT_NE(now, old.data());
  EXPECT_EQ(now->LabelNewVersion->text(), QStringLiteral("发现新版本：10.0.0"));
  EXPECT_TRUE(now->isVisible());
  EXPECT_EQ(now->windowModality(), Qt::NonModal) << "the newer offer is optional";
  // The old window is deleted once its handler has returned.
  ASSERT_TRUE(WaitFor([&] { return old.isNull(); }, 5000));
  // The old window's download finishes into nothing, and replacing a
  // compulsory window does not end the client.
  ASSERT_TRUE(WaitFor([] { return TDownloadQueue::Instance().PendingCount() == 0; }));
  EXPECT_EQ(quits, 0);
  EXPECT_TRUE(launches.empty());
  EXPECT_FALSE(QFileInfo::exists(InstallerPath()));
  EXPECT_EQ(now->State(), TUpdateForm::TState::Offer);
}

// A digest in the reply that is none (blank, no text, not 64 hex digits)
// vouches for no file: nothing is downloaded, let alone started.
TEST_F(UpdateDownloadTest, ADigestThatIsNoDigestRefusesTheDownload) {
  // Each reply here has Sha256Given set, with a value that is not 64 hex digits or is blank.
  const struct {
    const char* name;
    QString sha256;
  } cases[] = {
      {"too short", QStringLiteral("abc")},
      {"blank", QStringLiteral("  ")},
      {"no text at all", QString()},
      {"63 digits", QString(63, QLatin1Char('a'))},
      {"not hex", QString(64, QLatin1Char('g'))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared so the request check below sees only this case.
    ASSERT_TRUE(service.ClearRequests());
    {
      QFile stale(InstallerPath());
      ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
      stale.write("stale");
    }
    TUpdateInfo info = Info(QStringLiteral("9.0.0"));
    info.Url = url;
    info.Sha256Given = true;
    info.Sha256 = c.sha256;
    // A fresh window per case.
    FreeUpdateWindow();
    ShowUpdateWindow(info, true, CountQuit());
    TUpdateForm* form = CurrentUpdateWindow();
    ASSERT_NE(form, nullptr);
    form->Launcher = Recorder();
    Click(form->ButtonInstall);
    // Failed at once, inside the click, before any request is made.
    EXPECT_EQ(form->State(), TUpdateForm::TState::Failed);
    EXPECT_EQ(form->LabelStatus->text(), kFailed);
    // Leaves time for a download that must not start.
    test::PumpFor(50);
    EXPECT_FALSE(QFileInfo::exists(InstallerPath()));
    // No request for the installer reached the service.
    for (const test::TRecordedRequest& r : service.Requests())
      EXPECT_NE(r.path, QStringLiteral("/download/ZefoSetup.exe"));
    EXPECT_TRUE(launches.empty());
    EXPECT_EQ(quits, 0);
  }
}

// An installer larger than any poster (over the 32 MiB that downloads held
// in memory may have) is streamed to disk, checked and started.
TEST_F(UpdateDownloadTest, AnInstallerLargerThanAPosterIsStreamedToDiskAndStarted) {
  // 40 MiB, above the 32 MiB named in the comment above.
  constexpr qint64 kBytes = 40LL * 1024 * 1024;
  // Tells the reference service to serve an installer of that size; it is fetched once directly
  // for its digest.
  ASSERT_TRUE(service.SetVersionReply(QJsonObject{{"versionNumber", "9.0.0"},
                                                  {"downloadUrl", "/download/ZefoSetup.exe"},
                                                  {"description", "d"},
                                                  {"minSupportVersion", "1.0.0"},
                                                  {"installerBytes", kBytes}}));
  THttpTransferOptions get;
  get.url = url;
  const THttpTransferResult big = HttpTransfer(get);
  ASSERT_TRUE(big.ok) << big.error.toStdString();
  ASSERT_EQ(big.body.size(), kBytes);
  const QString bigDigest =
      QString::fromLatin1(QCryptographicHash::hash(big.body, QCryptographicHash::Sha256).toHex());
  TUpdateForm* form = Offer(bigDigest);
  ASSERT_NE(form, nullptr);
  Click(form->ButtonInstall);
  // Waits up to 60 s for either the quit or a failure, then requires the Started state.
  ASSERT_TRUE(WaitFor([&] { return quits > 0 || form->State() == TUpdateForm::TState::Failed; }, 60000));
  EXPECT_EQ(form->State(), TUpdateForm::TState::Started);
  ASSERT_EQ(launches.size(), 1u);
  // The file on disk has the full length and the same digest, so it was written whole.
  const TFileDigest file = DigestOfFile(InstallerPath());
  EXPECT_EQ(file.size, kBytes);
  EXPECT_EQ(file.sha256, bigDigest);
}

// Between its check and its start the installer lies in the data folder;
// a file that changed meanwhile is not started, with or without a digest
// in the reply.
TEST_F(UpdateDownloadTest, AnInstallerChangedAfterItsCheckIsNotStarted) {
  // Same scale as the first download test, so the form is seen in Installing during the pause.
  SetDelayScaleForTesting(0.05);
  // With and without a digest in the reply, the saved file is checked again before the start.
  for (const bool withDigest : {true, false}) {
    SCOPED_TRACE(withDigest ? "with a digest" : "without one");
    FreeUpdateWindow();
    TUpdateForm* form = Offer(withDigest ? digest : QString());
    ASSERT_NE(form, nullptr);
    Click(form->ButtonInstall);
    ASSERT_TRUE(WaitFor([&] { return form->State() != TUpdateForm::TState::Downloading; }));
    ASSERT_EQ(form->State(), TUpdateForm::TState::Installing);
    // Someone else's file of the same length in its place.
    {
      QFile f(InstallerPath());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      // Same length as the installer, so only the content differs.
      ASSERT_EQ(f.write(QByteArray(installer.size(), 'x')), installer.size());
    }
    ASSERT_TRUE(WaitFor([&] { return form->State() != TUpdateForm::TState::Installing; }));
    EXPECT_EQ(form->State(), TUpdateForm::TState::Failed);
    EXPECT_EQ(form->LabelStatus->text(), kFailed);
    // The changed file is deleted, and nothing is launched or quit.
    EXPECT_FALSE(QFileInfo::exists(InstallerPath()));
    EXPECT_TRUE(launches.empty());
    EXPECT_EQ(quits, 0);
  }
}

}  // namespace
}  // namespace zefo
