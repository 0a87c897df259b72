// The search panel's offer to search the resource library, against the
// reference service's library pages.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMap>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include "ServiceFixture.h"
#include "data/ResourceInfo.h"
#include "net/HttpTransfer.h"
#include "ui/main/entries/ScrolledList.h"
#include "ui/main/entries/T_ResourceItem.h"
#include "ui/main/search/SearchPanel.h"

namespace zefo {
namespace {

class SearchPanelTest : public test::ServiceTest {
 protected:
  // The shows a library page lists (id -> name): the whole library for an
  // empty keyword, else what the library's search finds for it.
  static QMap<QString, QString> LibraryShows(const QString& keyword) {
    THttpTransferOptions get;
    get.url = Service()->HttpUrl() + (keyword.isEmpty()
                                          ? QStringLiteral("/client/resource")
                                          : QStringLiteral("/client/listSearch?keyWord=") +
                                                QString::fromLatin1(QUrl::toPercentEncoding(keyword)));
    const THttpTransferResult r = HttpTransfer(get);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    QMap<QString, QString> shows;
    static const QRegularExpression card(QStringLiteral(R"re(id="r(\d+)">.*?<b class="name">([^<]*)</b>)re"));
    for (const auto& m : card.globalMatch(QString::fromUtf8(r.body)))
      shows.insert(m.captured(1), m.captured(2)
                                      .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                                      .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                                      .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                                      .replace(QStringLiteral("&amp;"), QStringLiteral("&")));
    return shows;
  }
};

// The library knows no pinyin: letters that found shows in the panel must
// reach it as names, and it must then list every show the panel found.
TEST_F(SearchPanelTest, TheLibrarySearchesTheNamesFoundForPinyin) {
  const QMap<QString, QString> library = LibraryShows(QString());
  ASSERT_GE(library.size(), 40);
  std::vector<TSearchPanel::TSource> sources;
  for (auto it = library.begin(); it != library.end(); ++it) {
    auto info = std::make_shared<TResourceInfo>();
    info->FdwResID = it.key();
    info->FstrResName = it.value();
    sources.push_back({info, false});
  }
  QWidget window;
  window.resize(300, 1200);
  TSearchPanel panel(&window);
  QStringList asked;
  panel.OnSearchInLibrary = [&](const QString& keyword) { asked << keyword; };
  window.show();
  panel.Open(QRect(0, 0, 290, 1200), sources);

  const struct {
    const char* text;
    const char* keyword;
  } cases[] = {
      {"jxy", "锦绣谣"},    // initials of one show
      {"jx", "锦绣"},       // initials of two: what both names hold
      {"qingyun", "青云"},  // syllables of two
      {"hlm", "红楼梦"},    //
      {"长安", "长安"},     // the name itself: as typed
      {"sp", "sp"},         // letters of the names themselves
      {"zzz", "zzz"},       // nothing found
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    panel.Edit()->setText(QString::fromUtf8(c.text));
    const QStringList found = panel.VisibleIds();
    ASSERT_TRUE(panel.SearchItem()->isVisibleTo(&panel));
    QTest::mouseClick(panel.SearchItem(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.takeLast(), QString::fromUtf8(c.keyword));
    EXPECT_EQ(panel.LibrarySearchText(), QString::fromUtf8(c.keyword));
    const QMap<QString, QString> listed = LibraryShows(QString::fromUtf8(c.keyword));
    EXPECT_EQ(found.isEmpty(), listed.isEmpty());
    for (const QString& id : found) EXPECT_TRUE(listed.contains(id)) << id.toStdString();
  }
}

// Counts the hide events of the widgets it watches.
class THideCounter : public QObject {
 public:
  int hides = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) ++hides;
    return false;
  }
};

// A keystroke binds the results to the entries in their slots: an entry that
// stays in its slot is not hidden and shown again (that repaints it whole),
// and what no longer has a row goes.
TEST(SearchPanelRows, AKeystrokeKeepsTheEntriesThatStayInTheirSlotsShown) {
  std::vector<TSearchPanel::TSource> sources;
  int id = 0;
  for (const char* name : {"ab1", "ab2", "ac"}) {
    auto info = std::make_shared<TResourceInfo>();
    info->FdwResID = QString::number(++id);
    info->FstrResName = QString::fromUtf8(name);
    sources.push_back({info, false});
  }
  QWidget window;
  window.resize(300, 600);
  TSearchPanel panel(&window);
  window.show();
  panel.Open(QRect(0, 0, 290, 600), sources);
  panel.Edit()->setText(QStringLiteral("a"));
  ASSERT_EQ(panel.VisibleIds(), (QStringList{"1", "2", "3"}));
  TResourceItem* first = panel.Item(QStringLiteral("1"));
  TResourceItem* second = panel.Item(QStringLiteral("2"));
  ASSERT_TRUE(first && second);
  THideCounter counter;
  first->installEventFilter(&counter);
  second->installEventFilter(&counter);
  panel.Edit()->setText(QStringLiteral("ab"));
  EXPECT_EQ(panel.VisibleIds(), (QStringList{"1", "2"}));
  EXPECT_EQ(counter.hides, 0);
  EXPECT_EQ(panel.Item(QStringLiteral("1")), first);
  EXPECT_EQ(panel.Item(QStringLiteral("2")), second);
  EXPECT_EQ(panel.Item(QStringLiteral("3")), nullptr);
  EXPECT_TRUE(panel.SearchItem()->isVisibleTo(&panel));
  EXPECT_EQ(panel.SearchItem()->y(), 2 * kListEntryHeight);
}

}  // namespace
}  // namespace zefo
