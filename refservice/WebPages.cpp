/*
 * Builds the service's HTML pages as UTF-8 bytes. Each public function assembles a body from the
 * demo catalogue, the caller's TPageContext and its arguments, and Page wraps it with the shared
 * head, style and an optional script. Request and catalogue text passes through Esc before
 * entering HTML, and data written into scripts passes through ScriptJson. The library and beginner
 * pages share ResourceCards and PageScript, whose buttons call window.external methods inside the
 * client and otherwise write into the page's note element. Only VideoPage can return nothing.
 */
#include "WebPages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "Catalogue.h"
#include "Protocol.h"

namespace zefo::refsvc {
namespace {

// toHtmlEscaped replaces <, >, & and the double quote, which covers element text and double-quoted
// attribute values.
QString Esc(const QString& text) { return text.toHtmlEscaped(); }

// JSON placed inside a <script> element must not end it early.
QString ScriptJson(const QJsonValue& value) {
  // Only arrays and objects are serialized; any other value becomes an empty object through
  // toObject.
  QJsonDocument doc = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
  // A backslash before a slash is a valid JSON escape, so the text still parses while "</script>"
  // can never appear in it.
  return QString::fromUtf8(doc.toJson(QJsonDocument::Compact))
      .replace(QStringLiteral("</"), QStringLiteral("<\\/"));
}

// Only the title is escaped here; body and script go in as given, so each caller escapes its own
// parts.
QByteArray Page(const QString& title, const QString& body, const QString& script = {}) {
  QString html = QStringLiteral(
                     "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
                     "<style>body{font-family:sans-serif;margin:16px;color:#333}"
                     ".res{display:inline-block;width:150px;margin:6px;vertical-align:top;font-size:13px}"
                     ".res img{width:120px;height:160px;background:#ddd}"
                     "button{margin:2px}a{color:#2a7ae2}</style></head>\n<body>\n%2\n")
                     .arg(Esc(title), body);
  // No script element is written when script is empty, as for the feedback, forum, home and video
  // pages.
  if (!script.isEmpty()) html += QStringLiteral("<script>\n%1\n</script>\n").arg(script);
  html += QStringLiteral("</body></html>\n");
  return html.toUtf8();
}

// The bridge calls of the library pages. Outside the client the page says so
// instead of failing.
const char* const kBridgeScript = R"JS(
function bridge(name) {
  var ext = window.external;
  if (ext && typeof ext[name] === 'function') return ext[name].bind(ext);
  return function () { document.getElementById('note').textContent = '请在 Zefo 客户端中使用此功能'; };
}
function follow(rid) {
  fetch(FOLLOW_ACTION + '?rid=' + encodeURIComponent(rid) + '&user=' + encodeURIComponent(ZEFO.user))
    .then(function (r) { return r.text(); })
    .then(function (text) {
      var reply = null;
      try { reply = JSON.parse(text); } catch (e) {}
      if (!reply || reply.code !== 1) {
        document.getElementById('note').textContent = '关注失败：' + ((reply && reply.message) || text);
        return;
      }
      bridge('followResource')(text);
      var b = document.getElementById('f' + rid);
      if (b) { b.textContent = '取消关注'; b.onclick = function () { unfollow(rid); }; }
    });
}
function unfollow(rid) {
  bridge('unfollow')(rid);
  var b = document.getElementById('f' + rid);
  if (b) { b.textContent = '关注'; b.onclick = function () { follow(rid); }; }
}
function makeWish() { bridge('makeWish')(document.getElementById('wish').value); }
function closeWindow() { bridge('externalClose')(); }
)JS";

// Each button's id is "f" plus the rid; the bridge script's follow and unfollow find it by that id
// to swap label and handler after a click. A resource already in ctx.followed starts with the
// unfollow call and its label.
QString ResourceCards(const TPageContext& ctx, const QList<const TResource*>& list) {
  QString cards;
  for (const TResource* r : list) {
    const bool followed = ctx.followed.contains(r->rid);
    cards +=
        QStringLiteral(
            "<div class=\"res\" id=\"r%1\"><img src=\"%2\" alt=\"\"><br><b class=\"name\">%3</b><br>%4<br>"
            "<button id=\"f%1\" onclick=\"%5('%1')\">%6</button></div>\n")
            .arg(r->rid, TCatalogue::PosterUrl(ctx.base, *r), Esc(r->name), Esc(r->status),
                 followed ? QStringLiteral("unfollow") : QStringLiteral("follow"),
                 followed ? QStringLiteral("取消关注") : QStringLiteral("关注"));
  }
  return cards;
}

// ZEFO and FOLLOW_ACTION are defined before the bridge functions that read them; the user name
// goes through ScriptJson, so quotes or "</" in it stay inside the string.
QString PageScript(const TPageContext& ctx) {
  return QStringLiteral("var ZEFO = %1;\nvar FOLLOW_ACTION = '%2';\n")
             .arg(ScriptJson(QJsonObject{{"user", ctx.user}}), QLatin1String(kPageFollowAction)) +
         QString::fromUtf8(kBridgeScript);
}

// Category 3 appends 期 to the episode text; every other category uses 第%1集, so episode "12"
// becomes 第12集.
QString EpisodeTitleOf(const TResource& res, const QString& episode) {
  if (res.category == 3) return episode + QStringLiteral("期");
  return QStringLiteral("第%1集").arg(episode);
}

}  // namespace

// An empty keyword lists the whole catalogue; otherwise only names containing the keyword,
// ignoring case, in catalogue order. The search form submits to kPageSearch with the keyword
// refilled, escaped.
QByteArray LibraryPage(const TPageContext& ctx, const QString& keyword) {
  QList<const TResource*> list;
  for (const TResource& r : TCatalogue::Demo().Resources())
    if (keyword.isEmpty() || r.name.contains(keyword, Qt::CaseInsensitive)) list.append(&r);
  QString body = QStringLiteral(
                     "<h1>资源库</h1><form action=\"%1\" method=\"get\">"
                     "<input name=\"keyWord\" value=\"%2\"><button type=\"submit\">搜索</button></form>\n"
                     "<p id=\"note\"></p>\n")
                     .arg(QLatin1String(kPageSearch), Esc(keyword));
  // The result count appears only after a search, including a count of 0 when nothing matches.
  if (!keyword.isEmpty())
    body +=
        QStringLiteral("<p id=\"count\">找到 %1 个与“%2”有关的资源</p>\n").arg(list.size()).arg(Esc(keyword));
  body += QStringLiteral("<div id=\"list\">\n%1</div>\n").arg(ResourceCards(ctx, list));
  body += QStringLiteral(
      "<h2>没找到想看的？</h2><input id=\"wish\" placeholder=\"许个愿：资源名称\">"
      "<button id=\"wishButton\" onclick=\"makeWish()\">许愿</button>\n"
      "<p><button id=\"close\" onclick=\"closeWindow()\">关闭</button></p>\n");
  return Page(QStringLiteral("资源库"), body, PageScript(ctx));
}

QByteArray BeginnerPage(const TPageContext& ctx) {
  QList<const TResource*> picks;
  const auto& all = TCatalogue::Demo().Resources();
  // Fixed catalogue positions; an index past the catalogue's end is skipped, so a short catalogue
  // gives fewer cards.
  for (int i : {0, 1, 5, 12, 20, 33})
    if (i < all.size()) picks.append(&all[i]);
  const QString body =
      QStringLiteral(
          "<h1>新手引导</h1><p>欢迎使用 Zefo！关注你喜欢的剧集，有更新时第一时间提醒你。</p>\n"
          "<p id=\"note\"></p><div id=\"list\">\n%1</div>\n"
          "<p><a href=\"/client/resource\">浏览全部资源</a> <button id=\"close\" "
          "onclick=\"closeWindow()\">开始使用</button></p>\n")
          .arg(ResourceCards(ctx, picks));
  return Page(QStringLiteral("新手引导"), body, PageScript(ctx));
}

// Two fixed test accounts per provider, keyed "bound" and "unbound". Each key maps in RESULTS to
// {code: 1, user: [account]}, and the page's login function hands that object as JSON text to
// window.external.obtainUser, or shows it in the note element outside the client.
QByteArray LoginPage(const TPageContext& ctx, bool qq, const QList<TBinding>& bindings,
                     const QString& autoPick) {
  struct TAccount {
    QString key, idstr, name, avatarLarge, profileImage;
  };
  const QString avatar = ctx.base + QLatin1String(kPathAvatarPrefix);
  QList<TAccount> accounts;
  if (qq) {
    accounts.append(
        {"bound", "QQ10001", QStringLiteral("QQ测试用户"), avatar + "qq.jpg", avatar + "qq-small.png"});
    accounts.append(
        {"unbound", "QQ20002", QStringLiteral("QQ新朋友"), avatar + "qq.jpg", avatar + "qq-small.png"});
  } else {
    accounts.append({"bound", "SINA30003", QStringLiteral("微博测试用户"), avatar + "sina.png",
                     avatar + "sina-small.png"});
    // This one offers only the small picture.
    accounts.append({"unbound", "SINA40004", QStringLiteral("微博新朋友"), {}, avatar + "sina-small.png"});
  }
  QJsonObject results;
  QString buttons;
  for (const TAccount& a : accounts) {
    QJsonObject user{
        {"name", a.name}, {"idstr", a.idstr}, {"Bind", false}, {"profileImageUrl", a.profileImage}};
    // avatar_large is left out when empty, so the second account of the provider chosen when qq is
    // false carries only profileImageUrl.
    if (!a.avatarLarge.isEmpty()) user.insert("avatar_large", a.avatarLarge);
    // Bind starts false and turns true, with that binding's nickname, when any binding has the
    // same idstr; with several matches the last nickname wins.
    for (const TBinding& b : bindings)
      if (b.idstr == a.idstr) {
        user.insert("Bind", true);
        user.insert("nickname", b.nickname);
      }
    results.insert(a.key, QJsonObject{{"code", 1}, {"user", QJsonArray{user}}});
    // The label reads the final Bind value, so it agrees with what login sends for that key.
    buttons += QStringLiteral("<p><button id=\"%1\" onclick=\"login('%1')\">以“%2”（%3）登录</button></p>\n")
                   .arg(a.key, Esc(a.name),
                        user.value("Bind").toBool() ? QStringLiteral("已绑定") : QStringLiteral("未绑定"));
  }
  const QString provider = qq ? QStringLiteral("QQ") : QStringLiteral("新浪微博");
  const QString body =
      QStringLiteral("<h1>使用%1账号登录</h1><p>请选择测试账号完成授权：</p>\n%2<p id=\"note\"></p>\n")
          .arg(provider, buttons);
  QString script = QStringLiteral("var RESULTS = %1;\n").arg(ScriptJson(results)) + QString::fromUtf8(R"JS(
function login(key) {
  var text = JSON.stringify(RESULTS[key]);
  var ext = window.external;
  if (ext && typeof ext.obtainUser === 'function') ext.obtainUser(text);
  else document.getElementById('note').textContent = text;
}
)JS");
  // Only the two known keys add the automatic login; any other autoPick, empty included, leaves
  // the page waiting for a click, and its text never reaches the script.
  if (autoPick == QLatin1String("bound") || autoPick == QLatin1String("unbound"))
    script +=
        QStringLiteral("window.addEventListener('load', function () { login('%1'); });\n").arg(autoPick);
  return Page(provider + QStringLiteral("登录"), body, script);
}

QByteArray FeedbackPage(const TPageContext& ctx, const QString& idStr, const QString& callback) {
  // Only addresses of this service are followed, so the page cannot be used
  // to send people elsewhere.
  const bool ours = callback.startsWith(ctx.base + QLatin1Char('/'));
  QString body =
      QStringLiteral("<h1>意见反馈</h1><p>账号：<span id=\"idStr\">%1</span></p>\n").arg(Esc(idStr));
  if (ours)
    body += QStringLiteral("<p><a id=\"callback\" href=\"%1\">继续前往论坛发帖</a></p>\n").arg(Esc(callback));
  else
    body += QStringLiteral("<p id=\"callback\">无效的返回地址</p>\n");
  return Page(QStringLiteral("意见反馈"), body);
}

// Three fixed paths have their own pages, and "/forum" and "/forum/" both give the index; any
// other path gets a generic thread page showing the escaped path.
QByteArray ForumPage(const TPageContext& ctx, const QString& path) {
  Q_UNUSED(ctx);
  if (path == QLatin1String("/forum/thread-3362-1.html"))
    return Page(QStringLiteral("没有剧集怎么办？ - Zefo论坛"),
                QStringLiteral("<h1>没有剧集怎么办？</h1><p>有些资源尚未上映，或视频网站还没有收录剧集。"
                               "请稍后再来看看，或在资源库中许愿，我们会尽快收录。</p>"
                               "<p><a href=\"/forum\">返回论坛首页</a></p>"));
  if (path == QLatin1String("/forum/post.html"))
    return Page(QStringLiteral("发表帖子 - Zefo论坛"),
                QStringLiteral("<h1>发表帖子</h1><form><p><input name=\"subject\" placeholder=\"标题\"></p>"
                               "<p><textarea name=\"message\" rows=\"8\" cols=\"60\"></textarea></p>"
                               "<p><button type=\"button\">发表</button></p></form>"));
  if (path == QLatin1String("/forum") || path == QLatin1String("/forum/"))
    return Page(QStringLiteral("Zefo论坛"),
                QStringLiteral(
                    "<h1>Zefo论坛</h1><ul><li><a href=\"/forum/thread-3362-1.html\">没有剧集怎么办？</a></li>"
                    "<li><a href=\"/forum/post.html?mc=thread&amp;fid=2\">意见反馈</a></li></ul>"));
  return Page(
      QStringLiteral("Zefo论坛"),
      QStringLiteral("<h1>帖子</h1><p>%1</p><p><a href=\"/forum\">返回论坛首页</a></p>").arg(Esc(path)));
}

QByteArray HomePage(const TPageContext& ctx) {
  Q_UNUSED(ctx);
  return Page(
      QStringLiteral("Zefo - 追剧好帮手"),
      QStringLiteral("<h1>Zefo</h1><p>关注你喜欢的电视剧、动漫和综艺，更新第一时间提醒。</p>"
                     "<p><a id=\"download\" href=\"%1\">下载 Zefo</a> · <a href=\"/forum\">论坛</a></p>")
          .arg(QLatin1String(kPathInstaller)));
}

// Gives nothing unless rid is in the demo catalogue, that resource lists site, and episode parses
// as an integer; part only lengthens the title.
std::optional<QByteArray> VideoPage(const QString& site, const QString& rid, const QString& episode,
                                    const QString& part) {
  const TResource* res = TCatalogue::Demo().Find(rid);
  if (!res || !res->sites.contains(site)) return std::nullopt;
  bool numeric = false;
  // Only the success flag is used and the value is dropped, so "007" or "-3" also pass.
  episode.toLongLong(&numeric);
  if (!numeric) return std::nullopt;
  QString title = res->name + QLatin1Char(' ') + EpisodeTitleOf(*res, episode);
  if (!part.isEmpty()) title += QStringLiteral("（第%1部分）").arg(Esc(part));
  const QString playerHtml =
      QStringLiteral(
          "<body style=\"margin:0;background:#111;color:#eee;font:18px sans-serif;display:flex;"
          "align-items:center;justify-content:center;height:100vh\">&#9654; %1 · %2</body>")
          .arg(Esc(title), Esc(site));
  // The player is a data: URL with its HTML percent-encoded, so it needs no request to the service
  // and holds no quote that could end the attribute.
  const QString playerData = QStringLiteral("data:text/html;charset=utf-8,") +
                             QString::fromLatin1(QUrl::toPercentEncoding(playerHtml));
  const QString header =
      QStringLiteral("<h1 id=\"title\">%1</h1><p>%2 视频</p>\n").arg(Esc(title), Esc(site));

  if (!TCatalogue::IsVideoModeSite(site))
    // Page-mode sites: an ordinary page around the video.
    return Page(title,
                header + QStringLiteral("<div id=\"player\" style=\"width:640px;height:360px;background:#111;"
                                        "color:#eee\">%1</div><p>%2</p>")
                             .arg(Esc(title), Esc(res->summary)));
  if (site == QLatin1String("56"))
    // The only large element is an embed: it cannot be lifted into a play page.
    return Page(title,
                header + QStringLiteral("<embed id=\"player\" type=\"text/html\" src=\"%1\" width=\"640\" "
                                        "height=\"480\">")
                             .arg(playerData));
  if (site == QLatin1String("BILIBILI"))
    // Today's kind of player: a <video> element whose stream belongs to the
    // page (no source here; it lays out at its size all the same).
    return Page(title, header + QStringLiteral("<video id=\"player\" width=\"960\" height=\"540\" controls "
                                               "style=\"background:#111\"></video><p>%1</p>")
                                    .arg(Esc(res->summary)));
  // Video-mode sites: the player object and a smaller one beside it. SOHU's
  // decoy is itself large enough to be a candidate, only smaller.
  const bool bigDecoy = site == QLatin1String("SOHU");
  // The decoy is 401 pixels square for one site and 300 otherwise; either way its area stays under
  // the player's 640×480, e.g. 401×401 = 160801 against 307200.
  const QString decoy =
      QStringLiteral(
          "<object id=\"decoy\" type=\"text/html\" data=\"data:text/html;charset=utf-8,%1\" "
          "width=\"%2\" height=\"%2\"></object>")
          .arg(QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("<body>广告</body>"))),
               QString::number(bigDecoy ? 401 : 300));
  // The player keeps the id "player" here as in the div, embed and video branches above.
  return Page(title, header + decoy +
                         QStringLiteral("<object id=\"player\" type=\"text/html\" data=\"%1\" width=\"640\" "
                                        "height=\"480\"></object><p>%2</p>")
                             .arg(playerData, Esc(res->summary)));
}

}  // namespace zefo::refsvc
