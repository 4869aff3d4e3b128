// Transfers that a device cannot stretch: a write the kernel never lets go of, and a
// flood of another collection's reports, against a fake backend whose node behaves
// that way. Then the command channel on top: a stalled write fails the exchange within
// the time-out, marks the channel failed, and close() stays prompt.

#include "devsim/Emulators.h"
#include "link/CDeviceChannel.h"
#include "link/CHidDevice.h"
#include "link/HidPath.h"
#include "platform/hid/HidBackend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

using namespace quorvex;
using namespace std::chrono_literals;

namespace {

// What the fake node does. Shared between the test and every connection.
struct NodeBehaviour {
  std::mutex mutex;
  std::condition_variable release;
  bool writesHang = false;   // Write blocks until released, as a stalled hidraw write does
  bool released = false;     // lets every hanging write return
  bool floodForeign = false; // Read always has another collection's report waiting
  int failWrite = 0;         // the write with this number (from 1) fails with EIO
  std::atomic<int> writesEntered{0};
  std::atomic<int> writesLeft{0};
  std::atomic<int> foreignReads{0};
};

class FakeConnection final : public platform::hid::HidConnection {
public:
  explicit FakeConnection(std::shared_ptr<NodeBehaviour> b)
      : b_(std::move(b)), readable_(::eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~FakeConnection() override { ::close(readable_); }
  int PollFd() const override { return readable_; } // always readable, never drained
  ssize_t Read(std::uint8_t* buffer, std::size_t length) override {
    if (!b_->floodForeign || length == 0) {
      errno = EAGAIN;
      return -1;
    }
    ++b_->foreignReads;
    buffer[0] = 3; // the consumer-control collection's report, not the command one's
    return 3;
  }
  ssize_t Write(const std::uint8_t*, std::size_t length) override {
    if (++b_->writesEntered == b_->failWrite) {
      ++b_->writesLeft;
      errno = EIO;
      return -1;
    }
    std::unique_lock lock(b_->mutex);
    b_->release.wait(lock, [this] { return !b_->writesHang || b_->released; });
    ++b_->writesLeft;
    return static_cast<ssize_t>(length);
  }

private:
  std::shared_ptr<NodeBehaviour> b_;
  int readable_;
};

class FakeBackend final : public platform::hid::HidBackend {
public:
  explicit FakeBackend(std::shared_ptr<NodeBehaviour> b) : b_(std::move(b)) {}
  bool Enumerate(std::vector<platform::hid::HidInterfaceInfo>& out) override {
    out.push_back(Info());
    return true;
  }
  bool Describe(const std::string& node, platform::hid::HidInterfaceInfo& out) override {
    out = Info();
    return node == out.node;
  }
  std::unique_ptr<platform::hid::HidConnection> Open(const std::string&, bool, bool) override {
    return std::make_unique<FakeConnection>(b_);
  }
  std::unique_ptr<platform::hid::HidMonitor> CreateMonitor() override { return nullptr; }
  bool Exists(const std::string&) override { return true; }

  static platform::hid::HidInterfaceInfo Info() {
    platform::hid::HidInterfaceInfo info;
    info.node = "fake/hidraw0";
    info.vendorId = 0x320F;
    info.productId = 0x5055;
    info.interfaceNumber = 1;
    info.reportDescriptor = devsim::VendorInterfaceDescriptor();
    return info;
  }
  static std::string CommandPath() { return link::MakeHidPath(0x320F, 0x5055, 1, 4, Info().node); }

private:
  std::shared_ptr<NodeBehaviour> b_;
};

class BoundedTransferTest : public ::testing::Test {
protected:
  void SetUp() override { platform::hid::SelectHidBackend(&backend); }
  void TearDown() override {
    {
      std::lock_guard lock(behaviour->mutex);
      behaviour->released = true; // let the lanes' threads go before the backend goes
    }
    behaviour->release.notify_all();
    for (int i = 0; i < 200 && behaviour->writesLeft < behaviour->writesEntered; ++i) {
      std::this_thread::sleep_for(5ms);
    }
    platform::hid::SelectHidBackend(nullptr);
  }

  std::shared_ptr<NodeBehaviour> behaviour = std::make_shared<NodeBehaviour>();
  FakeBackend backend{behaviour};
};

std::uint8_t frame[64] = {4};

TEST_F(BoundedTransferTest, WriteTheKernelHoldsFailsAtItsDeadlineAndTheNextFailsAtOnce) {
  behaviour->writesHang = true;
  link::CHidDevice device;
  ASSERT_TRUE(device.open(FakeBackend::CommandPath(), true, true, true, false));
  std::size_t sent = 99;
  EXPECT_FALSE(device.write(frame, sizeof frame, &sent, 50));
  EXPECT_EQ(sent, 0u);
  EXPECT_TRUE(device.writeStalled());
  // The report is still in the kernel: nothing queues behind it.
  EXPECT_FALSE(device.write(frame, sizeof frame, &sent, 60'000));
  EXPECT_EQ(behaviour->writesEntered, 1);

  {
    std::lock_guard lock(behaviour->mutex);
    behaviour->released = true;
  }
  behaviour->release.notify_all();
  for (int i = 0; i < 200 && device.writeStalled(); ++i) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_FALSE(device.writeStalled());
  EXPECT_TRUE(device.write(frame, sizeof frame, &sent, 1000));
  EXPECT_EQ(sent, sizeof frame);
}

TEST_F(BoundedTransferTest, AnOfferedRunEndsAtTheFirstRefusalAndAWriteGoesAfterIt) {
  link::CHidDevice device;
  ASSERT_TRUE(device.open(FakeBackend::CommandPath(), true, true, true, false));
  behaviour->failWrite = 2; // the second report of the run
  ASSERT_TRUE(device.offerReports(frame, 16, 4, 1000));
  // A command's write that comes meanwhile waits for the run instead of failing.
  std::size_t sent = 0;
  EXPECT_TRUE(device.write(frame, sizeof frame, &sent, 1000));
  EXPECT_EQ(sent, sizeof frame);
  EXPECT_EQ(behaviour->writesEntered, 3); // the reports after the refused one stay here
}

TEST_F(BoundedTransferTest, WhileTheKernelHoldsAnOfferedReportOffersAreRefusedAndWritesEndInTime) {
  behaviour->writesHang = true;
  link::CHidDevice device;
  ASSERT_TRUE(device.open(FakeBackend::CommandPath(), true, true, true, false));
  ASSERT_TRUE(device.offerReports(frame, 16, 4, 1000));
  for (int i = 0; i < 200 && !device.writeStalled(); ++i) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(device.writeStalled());
  EXPECT_FALSE(device.offerReports(frame, 16, 4, 1000)); // dropped, not queued
  std::size_t sent = 99;
  EXPECT_FALSE(device.write(frame, sizeof frame, &sent, 50)); // at its deadline
  EXPECT_EQ(behaviour->writesEntered, 1);

  {
    std::lock_guard lock(behaviour->mutex);
    behaviour->released = true;
  }
  behaviour->release.notify_all();
  EXPECT_TRUE(device.write(frame, sizeof frame, &sent, 5000)); // after the rest of the run
  EXPECT_EQ(behaviour->writesEntered, 5);
}

TEST_F(BoundedTransferTest, CloseDoesNotWaitForAWriteTheKernelHolds) {
  behaviour->writesHang = true;
  auto device = std::make_unique<link::CHidDevice>();
  ASSERT_TRUE(device->open(FakeBackend::CommandPath(), true, true, true, false));
  std::atomic<bool> returned{false};
  std::thread writer([&] {
    std::size_t sent = 0;
    device->write(frame, sizeof frame, &sent, link::kInfinite);
    returned = true;
  });
  while (behaviour->writesEntered == 0) {
    std::this_thread::sleep_for(1ms);
  }
  // close() cancels the waiting writer and returns while the kernel still holds the
  // report; the destructor after it does not wait either.
  device->close();
  writer.join();
  EXPECT_TRUE(returned);
  device.reset();
  EXPECT_EQ(behaviour->writesLeft, 0); // the system call is still "in the kernel"
}

TEST_F(BoundedTransferTest, FloodOfOtherCollectionsReportsEndsAtTheDeadline) {
  behaviour->floodForeign = true;
  link::CHidDevice device;
  ASSERT_TRUE(device.open(FakeBackend::CommandPath(), true, true, true, false));
  std::uint8_t answer[64] = {};
  std::size_t got = 0;
  EXPECT_FALSE(device.read(answer, sizeof answer, &got, 100));
  EXPECT_GT(behaviour->foreignReads, 1); // it did drop reports until the deadline

  // Without a deadline only the cancel ends it.
  std::thread reader(
      [&] { EXPECT_FALSE(device.read(answer, sizeof answer, &got, link::kInfinite)); });
  while (behaviour->foreignReads < 1000) {
    std::this_thread::yield();
  }
  device.close();
  reader.join();
}

TEST_F(BoundedTransferTest, ZeroWaitReadStopsAfterItsBudgetOfDroppedReports) {
  behaviour->floodForeign = true;
  link::CHidDevice device;
  ASSERT_TRUE(device.open(FakeBackend::CommandPath(), true, true, true, false));
  std::uint8_t answer[64] = {};
  std::size_t got = 0;
  EXPECT_FALSE(device.read(answer, sizeof answer, &got, 0));
  EXPECT_LE(behaviour->foreignReads, 64);
}

TEST_F(BoundedTransferTest, ChannelFailsTheExchangeWithinItsTimeOutAndMarksItself) {
  behaviour->writesHang = true;
  link::CDeviceChannel channel;
  ASSERT_TRUE(channel.openTransport(FakeBackend::CommandPath(), link::MODE_DIRECT));
  std::uint8_t answer[64] = {};
  std::size_t got = 0;
  EXPECT_EQ(channel.exchange(frame, sizeof frame, answer, sizeof answer, &got),
            link::kResultWriteFailed);
  EXPECT_TRUE(channel.failed());
  EXPECT_FALSE(channel.busy());
  // While the kernel holds the first report, the next exchange fails without handing
  // the kernel another: a command group on a stalled device costs one time-out, not
  // one per frame.
  EXPECT_EQ(channel.exchange(frame, sizeof frame, answer, sizeof answer, &got),
            link::kResultWriteFailed);
  EXPECT_EQ(behaviour->writesEntered, 1);
  channel.closeTransports();
}

TEST_F(BoundedTransferTest, SeizingTheCommandLockCutsShortTheExchangeThatHoldsIt) {
  behaviour->writesHang = true;
  link::CDeviceChannel channel;
  ASSERT_TRUE(channel.openTransport(FakeBackend::CommandPath(), link::MODE_RECEIVER));
  std::atomic<int> result{1};
  std::thread worker([&] {
    std::lock_guard lock(channel.commandLock());
    std::uint8_t answer[64] = {};
    std::size_t got = 0;
    result = channel.exchange(frame, sizeof frame, answer, sizeof answer, &got);
  });
  while (behaviour->writesEntered == 0) {
    std::this_thread::sleep_for(1ms);
  }
  {
    const std::unique_lock lock = channel.seizeCommandLock();
    EXPECT_TRUE(lock.owns_lock());
    EXPECT_FALSE(channel.isOpen());
  }
  worker.join();
  EXPECT_EQ(result, link::kResultWriteFailed);
}

} // namespace
