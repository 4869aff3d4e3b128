#pragma once

// One HTTP exchange with the update service, over libcurl.
//
// Proxies come from the environment (http_proxy, https_proxy, no_proxy), libcurl's
// convention. HTTPS always verifies the server's certificate and name: an update answer
// decides what the user is offered to install, so a server that cannot prove who it is
// counts as unreachable.
//
// Thread safety: HttpRequest may run on several threads at once; each call owns its
// handles. The last-error code is kept per thread.

#include "update/CancelToken.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvex::update {

// The answer keeps at most this many bytes minus one (room for the terminating zero of
// the fixed buffer the service's answers were designed around); the rest is dropped and
// the transfer ends there.
inline constexpr std::size_t kAnswerBufferSize = 102400;
inline constexpr std::size_t kAnswerLimit = kAnswerBufferSize - 1;

// What the answer holds when the request could not be sent.
inline constexpr std::string_view kNoLinkServer = "NO_LINK_SERVER";

inline constexpr std::string_view kUserAgent = "WinHTTP Client/1.0";

// Last-error codes set by HttpRequest. Transfer failures set libcurl's result code
// (CURLcode, 1 to 99) instead.
inline constexpr int kLastErrorNone = 0;
inline constexpr int kLastErrorEmptyUrl = 3;
inline constexpr int kLastErrorBadMethod = 87;
inline constexpr int kLastErrorCancelled = 1223;

struct HttpOptions {
  // Time allowed to reach the server (name resolution, TCP and TLS).
  std::chrono::milliseconds connectTimeout{60000};
  // Once connected: the longest time without a byte sent or received.
  std::chrono::milliseconds idleTimeout{30000};
  // PEM file of trusted certificate authorities; empty: the system's store.
  std::string caFile;
  // Optional; see CancelToken.
  const CancelToken* cancel = nullptr;
};

// Sends `body` with method "GET" or "POST" (any case) to `url` with the headers
// "Content-Length: <body size>", "Content-Type: application/x-www-form-urlencoded" and
// "Accept:application/prs.Vimor.v1+json", and replaces `answer` with the bytes of the
// response body, whatever the HTTP status (at most kAnswerLimit of them).
//
// Result: the number of answer bytes kept, 0 when nothing was received, or -1 when the
// arguments are refused (another method: last error kLastErrorBadMethod; empty URL:
// kLastErrorEmptyUrl; `answer` is then left alone). When the request could not be sent
// at all (no connection, TLS refused, cancelled before sending) `answer` is
// kNoLinkServer and the result 0.
int HttpRequest(std::string_view method, const std::string& url, std::string_view body,
                std::string& answer, const HttpOptions& options = {});

// The last-error code of this thread's latest HttpRequest (0 when it succeeded).
int HttpLastError();

} // namespace quorvex::update
