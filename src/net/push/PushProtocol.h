#pragma once
// The push connection's wire constants, in one place.

#include <cerrno>

namespace zefo::push {

// A message is a 4-byte big-endian length, then that many bytes of UTF-8.
inline constexpr int kLengthBytes = 4;
inline constexpr int kMaxPayload = 0xFFFF0;  // 1048560

// The socket error that means "nothing arrived in time": an empty cycle,
// not a broken connection.
inline constexpr int kTimeoutCode = ETIMEDOUT;

// Connecting and the TLS handshake give up after this long.
inline constexpr int kConnectTimeoutMs = 15000;
// A send that cannot go out for this long fails.
inline constexpr int kSendTimeoutMs = 15000;

// Kinds of pushed messages (compared ignoring case); any other kind is a
// list of changed followed resources.
inline constexpr const char* kKindRecommend = "RecommendList";
inline constexpr const char* kKindWish = "WishList";

// The router's reply: "result" holds the push server's address.
inline constexpr const char* kFieldIp = "ip";
inline constexpr const char* kFieldPort = "port";

}  // namespace zefo::push
