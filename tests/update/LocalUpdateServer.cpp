/*
 * Starts the Python test server as a child process, reads the port it prints, and uses the record
 * directory as a byte-for-byte log of requests. The constructor writes a first reply, builds the
 * argument list, and spawns python3 with its stdout on a pipe. If the pipe, the spawn or the port
 * read fails, port_ stays 0 and Started() reports false. Replies and requests pass through files
 * in dir_: SetReply overwrites reply.bin, and Requests reads request-1.bin, request-2.bin and so
 * on up to the first one missing. UnusedLoopbackPort binds to port 0 and returns the port the
 * system chose.
 */
#include "LocalUpdateServer.h"

#include "support/TestSupport.h"

#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace quorvex::test {

LocalUpdateServer::LocalUpdateServer(std::string dir, Options options)
    : dir_(std::move(dir)), secure_(!options.certFile.empty()) {
  // Written before the child starts, so even the first request finds a reply file.
  SetReply("{}");
  const std::string script = SourceDir() + "/tests/update/update_test_server.py";
  std::vector<std::string> args = {"python3", script,         "--record-dir",
                                   dir_,      "--reply-file", dir_ + "/reply.bin"};
  if (options.silent) {
    args.emplace_back("--silent");
  }
  if (secure_) {
    args.insert(args.end(), {"--cert", options.certFile, "--key", options.keyFile});
  }
  std::vector<char*> argv;
  // argv points into the strings of args, so args must stay alive until posix_spawnp has returned.
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);

  int out[2];
  if (pipe(out) != 0) {
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, stdout becomes the pipe's write end and the read end is closed.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const int spawned = posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its own copy of the write end so that a read returns 0 once the child has
  // gone.
  close(out[1]);
  if (spawned != 0) {
    pid_ = -1;
    close(out[0]);
    return;
  }
  // The first line on the child's stdout is its port.
  std::string line;
  pollfd waiting{out[0], POLLIN, 0};
  // Reads until a newline, end of file or a 10 s poll timeout. atoi takes the leading digits, so
  // "8123\n" gives 8123, and an empty line gives 0.
  while (line.find('\n') == std::string::npos && poll(&waiting, 1, 10000) > 0) {
    char chunk[64];
    const ssize_t got = read(out[0], chunk, sizeof chunk);
    if (got <= 0) {
      break;
    }
    line.append(chunk, static_cast<std::size_t>(got));
  }
  close(out[0]);
  port_ = std::atoi(line.c_str());
}

LocalUpdateServer::~LocalUpdateServer() {
  // SIGKILL, then waitpid to reap the child; skipped when the spawn failed and pid_ is -1.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::string LocalUpdateServer::BaseUrl() const {
  return std::string(secure_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) +
         "/api/";
}

void LocalUpdateServer::SetReply(std::string_view body) const {
  WriteTextFile(dir_ + "/reply.bin", body);
}

std::vector<std::string> LocalUpdateServer::Requests() const {
  std::vector<std::string> requests;
  // Numbering starts at 1, and the first gap ends the list.
  for (int n = 1;; ++n) {
    const std::string path = dir_ + "/request-" + std::to_string(n) + ".bin";
    if (!std::filesystem::exists(path)) {
      return requests;
    }
    requests.push_back(ReadTextFile(path));
  }
}

// Rereads the whole directory every 10 ms, and returns false once limit has passed with fewer than
// count requests.
bool LocalUpdateServer::WaitForRequests(std::size_t count, std::chrono::milliseconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (Requests().size() < count) {
    if (std::chrono::steady_clock::now() > end) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Binding to port 0 lets the system pick a free port. The socket is then closed, so nothing
// listens there. Returns 0 if bind or getsockname fails.
int UnusedLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

} // namespace quorvex::test
