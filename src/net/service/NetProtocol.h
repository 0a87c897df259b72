#pragma once
// The service's protocol constants: paths, header names, statistics codes.

namespace zefo::proto {

// Headers of a signed request, in the order they are sent.
inline constexpr const char* kHeaderUserName = "username";
inline constexpr const char* kHeaderChannel = "channel";
inline constexpr const char* kHeaderMachine = "machine";
inline constexpr const char* kHeaderJson = "json";
inline constexpr const char* kHeaderService = "service";
inline constexpr const char* kHeaderTime = "time";
inline constexpr const char* kHeaderToken = "token";

// The clock difference (local minus service, ms) until the service tells.
inline constexpr int kInitialClockDifference = 28800;

// Reply envelope.
inline constexpr const char* kFieldCode = "code";
inline constexpr const char* kFieldMessage = "message";
inline constexpr const char* kFieldResult = "result";
inline constexpr int kCodeSuccess = 1;

// Service addresses, after the service base address (or the router's).
inline constexpr const char* kPathSystemTime = "/systemTime";
inline constexpr const char* kPathSubscription = "/resource";
inline constexpr const char* kPathDetail = "/%1/recentUpdate?limit=2000";
inline constexpr const char* kPathAllEpisodes = "/play/listEpisode/?rid=%1";
inline constexpr const char* kPathMoreEpisodes = "/listMoreEpisode";
inline constexpr const char* kPathFollow = "/follow?rid=%1";
inline constexpr const char* kPathCancelFollow = "/cancel/";
inline constexpr const char* kPathMarkAsRead = "/resetRemind/%1";
inline constexpr const char* kPathWatchProgress =
    "/play/progress?episode=%1&minEpisode=%2&duration=%3&rid=%4&site=%5";
inline constexpr const char* kPathPlayHistory = "/play/listProgress?limit=20";
inline constexpr const char* kPathLoadResource = "/resource/load/%1";
inline constexpr const char* kPathUserBind = "/user/bind/%1/%2";
inline constexpr const char* kPathUserBindings = "/user/searchThirdPartyUser?nickname=%1";
inline constexpr const char* kPathCancelBind = "/user/cancelBind?thirdPartyUsername=%1";
inline constexpr const char* kPathLatestVersion = "/version/update";
inline constexpr const char* kPathBehavior = "/behavior";
inline constexpr const char* kPathPushIp = "/service/ip";

// Web pages, after the service base address (or the forum's).
inline constexpr const char* kPageBeginner = "/beginner/index";
inline constexpr const char* kPageLibrary = "/client/resource";
inline constexpr const char* kPageConnectAuto = "/connect/auto?idStr=%1&callback=";
inline constexpr const char* kPageForumPost = "/post.html?mc=thread&fid=2";

// Statistics event codes.
inline constexpr int kStatUninstall = 10;
inline constexpr int kStatAutoRun = 11;
inline constexpr int kStatHeartBeat = 12;

}  // namespace zefo::proto
