// The least a frame stream to a device costs: one thread sends a frame of twelve
// 17-byte reports a number of times a second, in one call, to a datagram socket; a second
// thread receives them (as the demo's emulated headset does). No frame is computed.
// Runs until it is stopped.
//
//   quorvex-stream-baseline [FRAMES_A_SECOND]

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
  constexpr std::size_t kReports = 12;
  constexpr std::size_t kReportBytes = 17;
  const int rate = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) != 0) {
    std::perror("socketpair");
    return 1;
  }
  std::thread device([fd = pair[1]] {
    std::array<std::uint8_t, 64> report{};
    while (read(fd, report.data(), report.size()) > 0) {
    }
  });
  device.detach();
  std::array<std::array<std::uint8_t, kReportBytes>, kReports> frame{};
  std::array<iovec, kReports> parts{};
  std::array<mmsghdr, kReports> messages{};
  auto due = std::chrono::steady_clock::now();
  for (std::uint8_t n = 0;; ++n) {
    due += std::chrono::microseconds(1'000'000 / rate);
    std::this_thread::sleep_until(due);
    for (std::size_t i = 0; i < kReports; ++i) {
      frame[i][0] = 0xFF;
      frame[i][3] = n;
      parts[i] = {frame[i].data(), frame[i].size()};
      messages[i] = {};
      messages[i].msg_hdr.msg_iov = &parts[i];
      messages[i].msg_hdr.msg_iovlen = 1;
    }
    if (sendmmsg(pair[0], messages.data(), kReports, 0) < 0) {
      std::perror("sendmmsg");
      return 1;
    }
  }
}
