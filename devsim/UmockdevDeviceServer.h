#pragma once

// Serves emulated devices under umockdev: each interface becomes a USB device, a USB
// interface, a HID device (HID_ID, HID_PHYS, report_descriptor) and a hidraw node in a
// umockdev testbed, so the real libudev + hidraw code path runs. The node is a
// pseudo-terminal whose master end this server reads and writes (stream framing, see
// DeviceServer). Plugging and unplugging send add and remove uevents.
//
// What this cannot do: hidraw gives every open handle its own copy of each input
// report, but every open of the node opens the same pty slave, so all handles share one
// queue and a report goes to whichever handle reads first. umockdev's ioctl handler
// does not change that: it hands each open its own socket for read() and write(), but
// poll() still looks at the shared pty, so a handle could not be told when a report of
// its own waits. Tests that read one node through two handles at once (a sync listener
// beside commands) belong to the in-process server, which does give each its own copy.
//
// The test program must run under umockdev-wrapper and create the server before it
// makes its first libudev call.

#include "devsim/DeviceServer.h"

#include <map>

namespace quorvex::devsim {

class UmockdevDeviceServer final : public DeviceServer {
public:
  UmockdevDeviceServer();
  ~UmockdevDeviceServer() override;

  // False when the program does not run under umockdev-wrapper.
  static bool Available();

protected:
  std::vector<std::string> PlugInterfaces(int deviceId, EmulatedDevice& device) override;
  void UnplugInterfaces(int deviceId, const std::vector<std::string>& nodes) override;

private:
  struct Testbed;
  std::unique_ptr<Testbed> testbed_;
  std::map<int, std::vector<std::string>> syspaths_; // per device, removal order
  std::map<int, std::vector<int>> slaves_;           // per device, the server's own pty ends
  int nextNumber_ = 0;
};

} // namespace quorvex::devsim
