/*
 * Gives each emulated device a place in a umockdev testbed: a usb device, and for each interface a
 * usb interface, a hid device carrying the report descriptor, and a hidraw node that umockdev
 * backs with a pty. The pty master goes to the base server as a stream connection, and its slave
 * end is kept open here. Every sysfs path and slave descriptor is recorded per device id, so that
 * UnplugInterfaces, or the unplug that follows a failed plug, can remove them.
 */
#include "devsim/UmockdevDeviceServer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <umockdev.h>
#include <unistd.h>
#include <vector>

namespace quorvex::devsim {

// Owns the testbed handle and drops its reference when destroyed.
struct UmockdevDeviceServer::Testbed {
  UMockdevTestbed* bed = nullptr;
  ~Testbed() {
    if (bed != nullptr) {
      g_object_unref(bed);
    }
  }
};

namespace {

// Turns a GLib-allocated string into a std::string and frees it; null becomes an empty string,
// which UnplugInterfaces skips.
std::string Take(gchar* text) {
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

// Lowercase hex, zero-padded to `digits`: Hex(0x320F, 4) gives 320f, and HexUpper below gives
// 320F.
std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, value);
  return text;
}

std::string HexUpper(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

} // namespace

UmockdevDeviceServer::UmockdevDeviceServer() : testbed_(std::make_unique<Testbed>()) {
  testbed_->bed = umockdev_testbed_new();
}

// In the base destructor the virtual UnplugInterfaces would no longer reach this class, so devices
// are unplugged here while the testbed still exists.
UmockdevDeviceServer::~UmockdevDeviceServer() {
  UnplugAll();
  Stop();
}

// Plain substring match: the umockdev preload library must appear somewhere in LD_PRELOAD.
bool UmockdevDeviceServer::Available() {
  const char* preload = std::getenv("LD_PRELOAD");
  return preload != nullptr && std::strstr(preload, "libumockdev-preload") != nullptr;
}

std::vector<std::string> UmockdevDeviceServer::PlugInterfaces(int deviceId,
                                                              EmulatedDevice& device) {
  std::vector<std::string> nodes;
  // Recorded as they are made, so that a plug failing halfway is undone by the unplug
  // that follows it.
  std::vector<std::string>& created = syspaths_[deviceId];
  std::vector<int>& slaves = slaves_[deviceId];
  UMockdevTestbed* bed = testbed_->bed;
  const auto& interfaces = device.interfaces();
  // One counter numbers both buses. With nextNumber_ at 0, a two-interface device becomes usb 1-1
  // with interfaces 1-1:1.0 and 1-1:1.1. Its hid numbers 2 and 3 give hidraw2, hidraw3 and names
  // such as 0003:320F:5055.0002.
  const int usbNumber = ++nextNumber_;
  const std::string usbName = "1-" + std::to_string(usbNumber);
  // Needs at least one interface: the usb device takes the first one's USB IDs and release number.
  const EmulatedInterface& first = interfaces.front();
  const std::string usbPath = Take(umockdev_testbed_add_device(
      bed, "usb", usbName.c_str(), nullptr, "idVendor", Hex(first.UsbVendorId(), 4).c_str(),
      "idProduct", Hex(first.UsbProductId(), 4).c_str(), "bcdDevice",
      Hex(first.releaseNumber, 4).c_str(), nullptr, "DEVTYPE", "usb_device", nullptr));
  created.push_back(usbPath);
  for (std::size_t i = 0; i < interfaces.size(); ++i) {
    const EmulatedInterface& e = interfaces[i];
    const std::string intfName = usbName + ":1." + std::to_string(e.interfaceNumber);
    const std::string intfPath = Take(umockdev_testbed_add_device(
        bed, "usb", intfName.c_str(), usbPath.c_str(), "bInterfaceNumber",
        Hex(static_cast<unsigned>(e.interfaceNumber), 2).c_str(), nullptr, "DEVTYPE",
        "usb_interface", nullptr));
    created.push_back(intfPath);
    const int number = ++nextNumber_;
    const std::string hidName = "0003:" + HexUpper(e.vendorId, 4) + ":" + HexUpper(e.productId, 4) +
                                "." + HexUpper(static_cast<unsigned>(number), 4);
    const std::string hidId = "0003:" + HexUpper(e.vendorId, 8) + ":" + HexUpper(e.productId, 8);
    const std::string phys = "usb-0000:00:14.0-" + std::to_string(usbNumber) + "/input" +
                             std::to_string(e.interfaceNumber);
    const std::string hidPath = Take(umockdev_testbed_add_device(
        bed, "hid", hidName.c_str(), intfPath.c_str(), nullptr, "HID_ID", hidId.c_str(), "HID_PHYS",
        phys.c_str(), "HID_NAME", "emulated device", nullptr));
    created.push_back(hidPath);
    std::vector<guint8> descriptor(e.reportDescriptor.begin(), e.reportDescriptor.end());
    umockdev_testbed_set_attribute_binary(bed, hidPath.c_str(), "report_descriptor",
                                          descriptor.data(), descriptor.size());
    const std::string rawName = "hidraw" + std::to_string(number);
    const std::string node = "/dev/" + rawName;
    // A device node comes only from a record: its "N:" line makes the node a pty.
    const std::string rawPath = hidPath + "/hidraw/" + rawName;
    // substr(4) drops the leading /sys, so the P: line carries the devpath.
    const std::string record = "P: " + rawPath.substr(4) + "\nN: " + rawName +
                               "\nE: DEVNAME=" + node + "\nE: SUBSYSTEM=hidraw\n\n";
    if (!umockdev_testbed_add_from_string(bed, record.c_str(), nullptr)) {
      return {};
    }
    created.push_back(rawPath);
    const int master = umockdev_testbed_get_dev_fd(bed, node.c_str());
    if (master < 0) {
      return {};
    }
    // The server keeps a slave end open itself, so the master never reads as hung up
    // while the application has none; the terminal's settings belong to the slave side.
    const int slave = ::ioctl(master, TIOCGPTPEER, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
      return {};
    }
    slaves.push_back(slave);
    // The serving thread must never block on a reader that stops reading.
    const int flags = ::fcntl(master, F_GETFL);
    if (!PrepareStreamTerminal(slave) || flags < 0 ||
        ::fcntl(master, F_SETFL, flags | O_NONBLOCK) != 0) {
      return {};
    }
    // With owned false the base server does not close this master; the slave ends are closed in
    // UnplugInterfaces.
    AddConnection(deviceId, i, master, Framing::Stream, false);
    nodes.push_back(node);
  }
  return nodes;
}

// The node list goes unused; removal works only from the paths recorded at plug time.
void UmockdevDeviceServer::UnplugInterfaces(int deviceId, const std::vector<std::string>&) {
  const auto it = syspaths_.find(deviceId);
  if (it == syspaths_.end()) {
    return;
  }
  // Children first, each announced before it goes.
  for (auto path = it->second.rbegin(); path != it->second.rend(); ++path) {
    // Empty entries are adds that returned null, so there is nothing to remove for them.
    if (!path->empty()) {
      umockdev_testbed_uevent(testbed_->bed, path->c_str(), "remove");
      umockdev_testbed_remove_device(testbed_->bed, path->c_str());
    }
  }
  syspaths_.erase(it);
  // The slave ends are closed only after every recorded path is gone.
  for (const int fd : slaves_[deviceId]) {
    ::close(fd);
  }
  slaves_.erase(deviceId);
}

} // namespace quorvex::devsim
