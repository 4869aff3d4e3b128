/*
 * Sends one GET or POST through libcurl and collects the response body into the caller's string.
 * HttpRequest checks the arguments, then sets up an easy handle with fixed headers, certificate
 * checks and three callbacks. All three callbacks share one Transfer record. Run drives the handle
 * on a multi handle and polls the cancel token's descriptor next to the sockets. OnBody caps the
 * answer, and OnProgress and OnConnected stamp activity so that Run applies the idle time-out only
 * after the connection stands. The outcome is kept per thread in tLastError, which HttpLastError
 * reads.
 */
#include "update/HttpRequest.h"

#include "documents/TextHelpers.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace quorvex::update {
namespace {

using Clock = std::chrono::steady_clock;

// Upper bound of one wait: the idle time-out is checked at least this often. A cancel
// request wakes the wait at once through the token's descriptor.
constexpr int kPollIntervalMs = 100;
constexpr long kMaxRedirects = 10;

// Kept per thread so that concurrent requests each read their own outcome. It is reset at the
// start of every HttpRequest.
thread_local int tLastError = kLastErrorNone;

void InitCurlOnce() {
  static std::once_flag once;
  // call_once makes the global setup happen once, even when the first requests start on several
  // threads together.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         documents::EqualsNoCaseAscii(text.substr(0, prefix.size()), prefix);
}

// State shared by the callbacks and Run for one transfer. It lives on HttpRequest's stack, and Run
// returns before it goes out of scope.
struct Transfer {
  std::string* answer = nullptr;
  bool truncated = false;
  bool connected = false;
  // The idle clock. It is refreshed on each body chunk, on each change in the byte counts, and on
  // connection.
  Clock::time_point lastActivity = Clock::now();
  curl_off_t lastUp = 0;
  curl_off_t lastDown = 0;
  const CancelToken* cancel = nullptr;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  transfer->lastActivity = Clock::now();
  // room is the number of bytes left before kAnswerLimit; the min keeps the subtraction from
  // wrapping. Example: an answer of 102390 bytes and a 16-byte chunk give a room of 9, so nine
  // bytes are kept and truncated is set.
  const std::size_t room = kAnswerLimit - std::min(kAnswerLimit, transfer->answer->size());
  if (bytes > room) {
    // The rest of the answer is of no use (a cut document does not parse); stop here
    // rather than read an unbounded stream from an untrusted server.
    transfer->answer->append(data, room);
    transfer->truncated = true;
    // Returning less than was offered makes libcurl abort with CURLE_WRITE_ERROR. HttpRequest
    // turns that back into success when truncated is set.
    return 0;
  }
  transfer->answer->append(data, bytes);
  return bytes;
}

int OnProgress(void* user, curl_off_t, curl_off_t downNow, curl_off_t, curl_off_t upNow) {
  auto* transfer = static_cast<Transfer*>(user);
  // libcurl calls this even when nothing moves, so activity is stamped only when a byte count
  // changes. A non-zero return aborts the transfer; this is how a cancel stops libcurl's own work.
  if (downNow != transfer->lastDown || upNow != transfer->lastUp) {
    transfer->lastDown = downNow;
    transfer->lastUp = upNow;
    transfer->lastActivity = Clock::now();
  }
  return transfer->cancel != nullptr && transfer->cancel->IsCancelled() ? 1 : 0;
}

// Called once the connection (with TLS, when used) stands, just before the request goes
// out: from here on the idle time-out applies instead of the connect time-out.
int OnConnected(void* user, char*, char*, int, int) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->connected = true;
  transfer->lastActivity = Clock::now();
  return CURL_PREREQFUNC_OK;
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

curl_slist* BuildHeaders(std::size_t bodySize) {
  // If any append fails, the partial list is freed and null is returned, which HttpRequest treats
  // as out of memory.
  const std::string length = "Content-Length: " + std::to_string(bodySize);
  const char* const lines[] = {
      length.c_str(), "Content-Type: application/x-www-form-urlencoded",
      "Accept:application/prs.Vimor.v1+json",
      "Expect:", // no 100-continue round trip
  };
  curl_slist* list = nullptr;
  for (const char* line : lines) {
    curl_slist* grown = curl_slist_append(list, line);
    if (grown == nullptr) {
      curl_slist_free_all(list);
      return nullptr;
    }
    list = grown;
  }
  return list;
}

// Runs the transfer on a multi handle so that a cancel request wakes the wait at once.
// Returns the transfer's result; kLastErrorCancelled is reported through `cancelled`.
CURLcode Run(CURL* easy, Transfer& transfer, const HttpOptions& options, bool& cancelled) {
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) {
    return CURLE_OUT_OF_MEMORY;
  }
  CURLcode result = CURLE_OK;
  const int cancelFd = options.cancel != nullptr ? options.cancel->WaitFd() : -1;
  // Each pass lets libcurl move data and stops once no handle runs. It then checks for a cancel
  // and the idle time-out, and finally waits up to kPollIntervalMs for socket activity or the
  // cancel descriptor.
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      result = CURLE_RECV_ERROR;
      break;
    }
    if (running == 0) {
      int left = 0;
      // running == 0 means the single easy handle has finished; its result comes from the DONE
      // message.
      while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
        if (message->msg == CURLMSG_DONE) {
          result = message->data.result;
        }
      }
      break;
    }
    if (options.cancel != nullptr && options.cancel->IsCancelled()) {
      cancelled = true;
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    // Before OnConnected, libcurl's connect time-out governs. Example: with an idleTimeout of
    // 30000 ms, a last byte 30.05 s ago ends the transfer as timed out.
    if (transfer.connected && Clock::now() - transfer.lastActivity > options.idleTimeout) {
      result = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    curl_waitfd extra{};
    extra.fd = cancelFd;
    extra.events = CURL_WAIT_POLLIN;
    // With the cancel descriptor as an extra fd, Cancel() wakes this wait at once. Without it (fd
    // -1), the flag is seen at the next 100 ms tick.
    curl_multi_poll(multi.get(), cancelFd >= 0 ? &extra : nullptr, cancelFd >= 0 ? 1 : 0,
                    kPollIntervalMs, nullptr);
  }
  // A cancel raised while libcurl was finishing or failing still counts, so the last error reports
  // the cancel.
  if (options.cancel != nullptr && options.cancel->IsCancelled()) {
    cancelled = true;
  }
  // The easy handle is detached before the multi handle is freed, so HttpRequest can still query
  // it and clean it up itself.
  curl_multi_remove_handle(multi.get(), easy);
  return result;
}

} // namespace

int HttpLastError() {
  return tLastError;
}

int HttpRequest(std::string_view method, const std::string& url, std::string_view body,
                std::string& answer, const HttpOptions& options) {
  tLastError = kLastErrorNone;
  const bool isPost = documents::EqualsNoCaseAscii(method, "POST");
  if (!isPost && !documents::EqualsNoCaseAscii(method, "GET")) {
    tLastError = kLastErrorBadMethod;
    return -1;
  }
  if (url.empty()) {
    tLastError = kLastErrorEmptyUrl;
    return -1;
  }
  answer.clear();
  // Any request that never went out ends here: the answer becomes kNoLinkServer and the result 0.
  auto notSent = [&answer](int error) {
    tLastError = error;
    answer.assign(kNoLinkServer);
    return 0;
  };
  // A token raised before the call ends the request without any network work.
  if (options.cancel != nullptr && options.cancel->IsCancelled()) {
    return notSent(kLastErrorCancelled);
  }

  InitCurlOnce();
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  std::unique_ptr<curl_slist, ListDeleter> headers(BuildHeaders(body.size()));
  if (!easy || !headers) {
    return notSent(CURLE_OUT_OF_MEMORY);
  }
  Transfer transfer;
  transfer.answer = &answer;
  transfer.cancel = options.cancel;

  CURL* h = easy.get();
  const bool secure = StartsWithNoCase(url, "https://");
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_USERAGENT, std::string(kUserAgent).c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  // Never from https down to plain http.
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // Do not wait for a pending name resolution when the transfer is abandoned.
  curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);
  // libcurl reads 0 as its own default, so a zero or negative option becomes 1 ms.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(std::max<std::int64_t>(1, options.connectTimeout.count())));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.caFile.empty()) {
    curl_easy_setopt(h, CURLOPT_CAINFO, options.caFile.c_str());
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  // A GET with a body still sends the body: POSTFIELDS prepares a POST, and CUSTOMREQUEST then
  // changes only the method word to GET.
  if (isPost || !body.empty()) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    if (!isPost) {
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "GET");
    }
  } else {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &OnConnected);
  curl_easy_setopt(h, CURLOPT_PREREQDATA, &transfer);

  bool cancelled = false;
  CURLcode result = Run(h, transfer, options, cancelled);
  // A write error caused by the size cap counts as a normal, shortened answer.
  if (transfer.truncated && result == CURLE_WRITE_ERROR) {
    result = CURLE_OK;
  }
  // A request size of 0 together with an empty answer means nothing went out, for example when the
  // connection was refused, so the not-sent rule applies. A request that was sent but got an empty
  // body returns 0 with an empty answer.
  long requestBytes = 0;
  curl_easy_getinfo(h, CURLINFO_REQUEST_SIZE, &requestBytes);
  // Cancellation wins over libcurl's code, so an abort by OnProgress reports kLastErrorCancelled
  // rather than CURLE_ABORTED_BY_CALLBACK.
  const int error = cancelled ? kLastErrorCancelled : static_cast<int>(result);
  if (result != CURLE_OK || cancelled) {
    platform::DebugPrintf("HttpRequest %s: %s", url.c_str(),
                          cancelled ? "cancelled" : curl_easy_strerror(result));
  }
  if (requestBytes <= 0 && answer.empty()) {
    return notSent(error);
  }
  tLastError = error;
  return static_cast<int>(answer.size());
}

} // namespace quorvex::update
