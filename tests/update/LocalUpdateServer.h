#pragma once

// Runs update_test_server.py as a child process listening on 127.0.0.1 (a free port),
// for tests that need a real HTTP(S) peer.

#include <chrono>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace quorvex::test {

class LocalUpdateServer {
public:
  struct Options {
    bool silent = false;  // accept and read requests, never answer
    std::string certFile; // with keyFile: serve HTTPS
    std::string keyFile;
  };

  // `dir` holds the recorded requests and the reply; it must outlive the server.
  LocalUpdateServer(std::string dir, Options options);
  ~LocalUpdateServer();
  LocalUpdateServer(const LocalUpdateServer&) = delete;
  LocalUpdateServer& operator=(const LocalUpdateServer&) = delete;

  bool Started() const { return port_ > 0; }
  int Port() const { return port_; }
  // "<scheme>://127.0.0.1:<port>/api/"
  std::string BaseUrl() const;

  // The body of every following answer.
  void SetReply(std::string_view body) const;
  // Every request received so far, byte for byte, in arrival order.
  std::vector<std::string> Requests() const;
  bool WaitForRequests(std::size_t count, std::chrono::milliseconds limit) const;

private:
  std::string dir_;
  bool secure_ = false;
  pid_t pid_ = -1;
  int port_ = 0;
};

// A loopback port on which nothing listens (bound, then released).
int UnusedLoopbackPort();

} // namespace quorvex::test
