#pragma once
// The wire constants of the service as the client sees them: paths, header
// names and limits. One place for each, so routes, checks and pages agree.

#include <cstdint>

namespace zefo::refsvc {

// Headers of a signed request, in the order the client sends them.
inline constexpr const char* kHeaderUser = "username";
inline constexpr const char* kHeaderChannel = "channel";
inline constexpr const char* kHeaderMachine = "machine";
inline constexpr const char* kHeaderJson = "json";
inline constexpr const char* kHeaderService = "service";
inline constexpr const char* kHeaderTime = "time";
inline constexpr const char* kHeaderToken = "token";

// A signed request's time stamp may differ this much from the service clock.
inline constexpr int64_t kMaxClockSkewMs = 10 * 60 * 1000;

// Programming interface.
inline constexpr const char* kPathSystemTime = "/systemTime";
inline constexpr const char* kPathFollowList = "/resource";
inline constexpr const char* kPathAllEpisodes = "/play/listEpisode/";
inline constexpr const char* kPathMoreEpisodes = "/listMoreEpisode";
inline constexpr const char* kPathFollow = "/follow";
inline constexpr const char* kPathCancelPrefix = "/cancel/";
inline constexpr const char* kPathResetRemindPrefix = "/resetRemind/";
inline constexpr const char* kPathProgress = "/play/progress";
inline constexpr const char* kPathHistory = "/play/listProgress";
inline constexpr const char* kPathLoadPrefix = "/resource/load/";
inline constexpr const char* kPathBindPrefix = "/user/bind/";
inline constexpr const char* kPathBindings = "/user/searchThirdPartyUser";
inline constexpr const char* kPathCancelBind = "/user/cancelBind";
inline constexpr const char* kPathVersion = "/version/update";
inline constexpr const char* kPathBehavior = "/behavior";
inline constexpr const char* kPathPushAddress = "/service/ip";
inline constexpr const char* kDetailSuffix = "/recentUpdate";

// Web pages.
inline constexpr const char* kPageLibrary = "/client/resource";
inline constexpr const char* kPageSearch = "/client/listSearch";
inline constexpr const char* kPageFollowAction = "/client/follow";  // called by the library pages' script
inline constexpr const char* kPageOutLink = "/client/go";           // ?url=: sends the browser on (302)
inline constexpr const char* kPageBeginner = "/beginner/index";
inline constexpr const char* kPageQQLogin = "/connect/qqConnect";
inline constexpr const char* kPageSinaLogin = "/connect/sinaConnect";
inline constexpr const char* kPageFeedback = "/connect/auto";
inline constexpr const char* kPageForum = "/forum";

// Served files.
inline constexpr const char* kPathPosterPrefix = "/poster/";
inline constexpr const char* kPathAvatarPrefix = "/avatar/";
inline constexpr const char* kPathVideoPrefix = "/video/";
inline constexpr const char* kPathInstaller = "/download/ZefoSetup.exe";

// Push wire format.
inline constexpr uint32_t kMaxPushPayload = 0xFFFF0;

// Identities of the provider accounts the login pages offer.
inline constexpr const char* kSourceQQ = "TENCENT";
inline constexpr const char* kSourceSina = "SINA";

}  // namespace zefo::refsvc
