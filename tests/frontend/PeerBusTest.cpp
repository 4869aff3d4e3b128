// Runs on a private session bus (dbus-run-session), without a display.

#include "frontend/qt/PeerBus.h"
#include "BusTestSupport.h"
#include "frontend/qt/QtLoopDriver.h"
#include "platform/DebugOutput.h"
#include "platform/clock/RealClock.h"
#include "ui/RegisteredMessages.h"
#include "ui/ResourceManager.h"
#include "ui/WindowWnd.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace quorvex::frontend {
namespace {

const QString kService = QString::fromLatin1(kPeerBusService);
const QString kPath = QString::fromLatin1(kPeerBusPath);
const QString kInterface = QString::fromLatin1(kPeerBusInterface);

using test::App;
using test::Spin;

// Collects the signals one connection receives.
class SignalRecorder : public QObject {
  Q_OBJECT
public:
  // Appended in delivery order on the test thread; tests poll its size through Spin, so it only
  // ever grows.
  QList<QDBusMessage> got;
public Q_SLOTS:
  // Connected by the SLOT string, which is why the class has Q_OBJECT and the file includes its
  // moc output at the end.
  void OnSignal(const QDBusMessage& message) { got.push_back(message); }
};

// One registered message as the window received it; tests compare w and l with the call's
// arguments cast to ui::WParam and ui::LParam.
struct Seen {
  std::uint32_t msg;
  ui::WParam w;
  ui::LParam l;
};

// Stands in for the main window: records registered messages and answers the
// device-report request through `onReportRequest`.
class FakeMainWindow : public ui::CWindowWnd {
public:
  std::string_view GetWindowClassName() const override { return "FakeMain"; }
  std::vector<Seen> seen;
  std::function<void()> onReportRequest;

protected:
  // Only messages at or above kFirstRegisteredMessage are recorded and answered with 0; lower ones
  // go to the base class's handling.
  ui::LResult HandleMessage(std::uint32_t msg, ui::WParam w, ui::LParam l) override {
    if (msg >= ui::kFirstRegisteredMessage) {
      seen.push_back({msg, w, l});
      // Registering a name that is already registered gives back its id, so this comparison finds
      // the request. onReportRequest runs inside the handler, which is when tests call
      // SendCopyData to supply the reply's block.
      if (msg == ui::RegisterWindowMessage(kDeviceReportRequest) && onReportRequest) {
        onReportRequest();
      }
      return 0;
    }
    return CWindowWnd::HandleMessage(msg, w, l);
  }
};

class PeerBusTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Qt must exist before any connection; without a session bus the whole fixture is skipped.
    App();
    if (!QDBusConnection::sessionBus().isConnected()) {
      GTEST_SKIP() << "no session bus; run under dbus-run-session";
    }
    // The window shares the loop the bus posts into, and it is created before SetTarget so the bus
    // gets a live handle.
    window.Create(ui::UiContext{&loop, &resources}, ui::kNoWindow, "main", 0, 0);
    ASSERT_TRUE(window.IsCreated());
    bus.SetTarget(loop, window.GetHWND());
    // Started last, so no call can reach the service before its target is set.
    ASSERT_TRUE(bus.Start());
  }

  // A second program on the bus.
  static QDBusConnection Peer(const QString& name) {
    // A connection with its own name is a separate client with its own unique bus name; asking for
    // a name already in use would return the existing connection instead.
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
  }

  // Calls a method of the service from another connection, keeping our loop running.
  QDBusMessage Call(const QString& method, const QList<QVariant>& args = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(args);
    // Asynchronous with a 5 s timeout: a blocking call would stop the loop the service needs in
    // order to answer.
    QDBusPendingCall pending = client.asyncCall(call, 5000);
    EXPECT_TRUE(Spin([&] { return pending.isFinished(); }));
    return pending.reply();
  }

  // Runs a command line to its end while our loop keeps serving the bus.
  static std::pair<int, QString> Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForStarted(5000)) << program.toStdString();
    // Spin instead of waitForFinished, so the service keeps answering the tool; stdout and stderr
    // are joined so error names can be searched in one string.
    EXPECT_TRUE(Spin([&] { return p.state() == QProcess::NotRunning; }, 15000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
  }

  std::vector<Seen> WaitForMessages(std::size_t n) {
    // Returns whatever arrived when Spin ends, even fewer than n; callers check the size
    // themselves.
    Spin([&] { return window.seen.size() >= n; });
    return window.seen;
  }

  platform::RealClock clock;
  ui::CMessageLoop loop{clock};
  QtLoopDriver driver{loop};
  ui::CResourceManager resources;
  FakeMainWindow window;
  QDBusConnection client = Peer(QStringLiteral("client"));
  // Declared last, so it is destroyed before the window, loop and client it uses.
  PeerBus bus;
};

TEST_F(PeerBusTest, PostHandsTheNamedMessageToTheWindowWithItsParametersUnchanged) {
  struct Case {
    QString name;
    qlonglong w;
    qlonglong l;
  };
  // The same name twice with different l checks that repeated posts are not merged; -1 and the
  // lowest 64-bit value check that signed parameters keep every bit.
  const std::vector<Case> cases = {
      {QStringLiteral("Game_Start"), 2, 7},
      {QStringLiteral("{4695579F-999A-41d4-9FAF-EFFCE93EBF17}"), 1, 0},
      {QStringLiteral("{4695579F-999A-41d4-9FAF-EFFCE93EBF17}"), 1, 1},
      {QStringLiteral("Game_End"), -1, std::numeric_limits<qlonglong>::min()},
  };
  for (const Case& c : cases) {
    // Post refuses names that are not registered, so every name is registered before the first
    // call.
    ui::RegisterWindowMessage(c.name.toStdString());
  }
  for (const Case& c : cases) {
    const QDBusMessage reply = Call(QStringLiteral("Post"), {c.name, c.w, c.l});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  }
  const std::vector<Seen> seen = WaitForMessages(cases.size());
  ASSERT_EQ(seen.size(), cases.size());
  // Order matters: the i-th message seen must be the i-th call.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(seen[i].msg, *ui::FindRegisteredMessage(cases[i].name.toStdString()));
    EXPECT_EQ(seen[i].w, static_cast<ui::WParam>(cases[i].w));
    EXPECT_EQ(seen[i].l, static_cast<ui::LParam>(cases[i].l));
  }
}

TEST_F(PeerBusTest, SendDataHandsSizeCheckedBlocksToTheSinkInOrder) {
  // Without a sink nobody takes the block.
  QDBusMessage reply =
      Call(QStringLiteral("SendData"), {QVariant::fromValue(1u), QByteArray(8, 'a')});
  EXPECT_EQ(reply.errorName().toStdString(), "org.quorvex.DeviceCenter1.Error.NotDelivered");

  std::vector<std::pair<std::uint32_t, std::size_t>> got;
  bus.SetDataSink([&got](std::uint32_t kind, std::span<const std::uint8_t> data) {
    got.emplace_back(kind, data.size());
  });
  struct Case {
    QList<QVariant> args;
    // A normal reply has an empty error name, so "" means accepted.
    const char* error; // empty: accepted
  };
  // 2000 bytes pass and 2001 fail, so 2000 is the largest block. A signed kind or a missing
  // payload fails on the arguments, and an empty payload passes.
  const Case cases[] = {
      {{QVariant::fromValue(1u), QByteArray(2000, 'x')}, ""},
      {{QVariant::fromValue(2u), QByteArray(24, 'y')}, ""},
      {{QVariant::fromValue(1u), QByteArray(2001, 'z')}, "org.freedesktop.DBus.Error.InvalidArgs"},
      {{QVariant::fromValue(1), QByteArray(4, 'w')}, "org.freedesktop.DBus.Error.InvalidArgs"},
      {{QVariant::fromValue(1u)}, "org.freedesktop.DBus.Error.InvalidArgs"},
      {{QVariant::fromValue(7u), QByteArray()}, ""}, // the window decides what it ignores
  };
  for (const Case& c : cases) {
    reply = Call(QStringLiteral("SendData"), c.args);
    EXPECT_EQ(reply.errorName().toStdString(), c.error);
  }
  // Refused calls never reach the sink, so the exact list of three also shows nothing else got
  // through.
  Spin([&] { return got.size() >= 3; });
  EXPECT_EQ(got, (std::vector<std::pair<std::uint32_t, std::size_t>>{{1, 2000}, {2, 24}, {7, 0}}));
}

TEST_F(PeerBusTest, PostRefusesUnknownOverlongAndMistypedCallsAndPostsNothing) {
  // The name exactly kMaxMessageName long is accepted; one character more fails on its length,
  // even though it is registered.
  const std::string longest(kMaxMessageName, 'n');
  const std::string tooLong(kMaxMessageName + 1, 'n');
  ui::RegisterWindowMessage(longest);
  ui::RegisterWindowMessage(tooLong); // refused by length before it is looked up
  struct Case {
    QList<QVariant> args;
    QString error; // empty: accepted
  };
  const QString unknown = QStringLiteral("org.quorvex.DeviceCenter1.Error.UnknownMessage");
  const QString invalid = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
  // The empty name counts as unknown rather than invalid. Plain ints give the signature (s i i)
  // instead of (s x x), which is refused.
  const std::vector<Case> cases = {
      {{QStringLiteral("No_Such_Message"), 1LL, 1LL}, unknown},
      {{QString(), 0LL, 0LL}, unknown},
      {{QString::fromStdString(tooLong), 0LL, 0LL}, invalid},
      {{QStringLiteral("Game_Start"), 1, 1}, invalid}, // (s i i)
      {{QStringLiteral("Game_Start")}, invalid},
      {{QString::fromStdString(longest), 3LL, 4LL}, {}},
  };
  for (const Case& c : cases) {
    const QDBusMessage reply = Call(QStringLiteral("Post"), c.args);
    if (c.error.isEmpty()) {
      EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    } else {
      EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
      EXPECT_EQ(reply.errorName(), c.error) << reply.errorMessage().toStdString();
      EXPECT_FALSE(reply.errorMessage().isEmpty());
    }
  }
  // Only the last case should post, so exactly one message of the longest name is expected.
  const std::vector<Seen> seen = WaitForMessages(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].msg, *ui::FindRegisteredMessage(longest));
}

TEST_F(PeerBusTest, CallsAfterTheWindowIsGoneAreRefusedAsNotDelivered) {
  ui::RegisterWindowMessage("Game_Start");
  // Reaching the handler here would mean the destroyed window was still served.
  window.onReportRequest = [] { FAIL() << "destroyed window reached"; };
  window.DestroyWindow();
  for (const QString& method : {QStringLiteral("Post"), QStringLiteral("DeviceReport")}) {
    const QDBusMessage reply = method == QLatin1String("Post")
                                   ? Call(method, {QStringLiteral("Game_Start"), 1LL, 0LL})
                                   : Call(method);
    EXPECT_EQ(reply.errorName(), QStringLiteral("org.quorvex.DeviceCenter1.Error.NotDelivered"))
        << method.toStdString();
  }
}

// The tool listens for CopyData from any sender, so it would see a block sent while the report is
// being answered.
TEST_F(PeerBusTest, DeviceReportRepliesWithTheBlockTheWindowHandsToWorkTool) {
  // A WorkTool on the bus must not get the block: it goes to the caller.
  QDBusConnection workTool = Peer(QStringLiteral("worktool-1"));
  ASSERT_TRUE(workTool.registerService(QStringLiteral("org.quorvex.WorkTool")));
  SignalRecorder toolSaw;
  workTool.connect(QString(), kPath, kInterface, QStringLiteral("CopyData"), &toolSaw,
                   SLOT(OnSignal(QDBusMessage)));

  std::vector<std::uint8_t> block(1024);
  for (std::size_t i = 0; i < block.size(); ++i) {
    // Bytes wrap modulo 256; for example i = 37 gives 259, stored as 3.
    block[i] = static_cast<std::uint8_t>(i * 7);
  }
  std::vector<bool> accepted;
  window.onReportRequest = [&] {
    accepted.push_back(bus.SendCopyData("WorkTool", 5, block));
    // Only the first block during a request becomes the reply; the second returns false.
    accepted.push_back(bus.SendCopyData("WorkTool", 6, block)); // one report per request
  };
  const QDBusMessage reply = Call(QStringLiteral("DeviceReport"));
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  // uay: the kind, then the bytes.
  EXPECT_EQ(reply.signature(), QStringLiteral("uay"));
  ASSERT_EQ(reply.arguments().size(), 2);
  EXPECT_EQ(reply.arguments().at(0).toUInt(), 5u);
  const QByteArray data = reply.arguments().at(1).toByteArray();
  EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.end()), block);
  EXPECT_EQ(accepted, (std::vector<bool>{true, false}));

  // After the request, the same call goes over the bus again.
  EXPECT_TRUE(bus.SendCopyData("WorkTool", 5, block));
  // Exactly one signal, from this call; the copies made during the request did not go out as
  // signals.
  EXPECT_TRUE(Spin([&] { return toolSaw.got.size() == 1; }));
  EXPECT_EQ(toolSaw.got.size(), 1u);
  workTool.unregisterService(QStringLiteral("org.quorvex.WorkTool"));
}

TEST_F(PeerBusTest, DeviceReportWithoutABlockIsNoReport) {
  window.onReportRequest = [] {};
  const QDBusMessage reply = Call(QStringLiteral("DeviceReport"));
  EXPECT_EQ(reply.errorName(), QStringLiteral("org.quorvex.DeviceCenter1.Error.NoReport"));
  // The request reached the window; with no SendCopyData during it the call fails as NoReport.
  ASSERT_EQ(window.seen.size(), 1u); // the request did reach the window
  EXPECT_EQ(window.seen[0].msg, ui::RegisterWindowMessage(kDeviceReportRequest));
}

TEST_F(PeerBusTest, CopyDataGoesOnlyToTheOwnerOfTheTargetsName) {
  const std::vector<std::uint8_t> block = {1, 2, 3, 0, 255};
  // False while no connection owns the tool's service name; each name in the list below fails the
  // name check.
  EXPECT_FALSE(bus.SendCopyData("WorkTool", 5, block)); // nobody owns the name yet
  for (const char* bad : {"", "9Tool", "Work.Tool", "../x", "Work Tool"}) {
    EXPECT_FALSE(bus.SendCopyData(bad, 5, block)) << bad;
  }

  QDBusConnection owner = Peer(QStringLiteral("worktool-2"));
  QDBusConnection bystander = Peer(QStringLiteral("bystander"));
  ASSERT_TRUE(owner.registerService(QStringLiteral("org.quorvex.WorkTool")));
  SignalRecorder ownerSaw;
  SignalRecorder bystanderSaw;
  owner.connect(kService, kPath, kInterface, QStringLiteral("CopyData"), &ownerSaw,
                SLOT(OnSignal(QDBusMessage)));
  bystander.connect(kService, kPath, kInterface, QStringLiteral("CopyData"), &bystanderSaw,
                    SLOT(OnSignal(QDBusMessage)));
  bystander.connect(kService, kPath, kInterface, QStringLiteral("Broadcast"), &bystanderSaw,
                    SLOT(OnSignal(QDBusMessage)));

  // The broadcast that follows is a marker: signals from one sender arrive in order, so once the
  // bystander has it, a copy sent to the bystander would have come first.
  EXPECT_TRUE(bus.SendCopyData("WorkTool", 5, block));
  // A broadcast sent after it reaches the bystander after the copy would have.
  bus.Broadcast("after", 0, 0);
  ASSERT_TRUE(Spin([&] { return ownerSaw.got.size() == 1 && bystanderSaw.got.size() == 1; }));
  const QList<QVariant> args = ownerSaw.got[0].arguments();
  // suay: the target name, the kind and the bytes; the zero byte inside the block is kept.
  ASSERT_EQ(ownerSaw.got[0].signature(), QStringLiteral("suay"));
  EXPECT_EQ(args.at(0).toString(), QStringLiteral("WorkTool"));
  EXPECT_EQ(args.at(1).toUInt(), 5u);
  EXPECT_EQ(args.at(2).toByteArray(), QByteArray("\x01\x02\x03\x00\xff", 5));
  EXPECT_EQ(bystanderSaw.got[0].member(), QStringLiteral("Broadcast"));

  owner.unregisterService(QStringLiteral("org.quorvex.WorkTool"));
  // Once the owner gives up its name, the copy has no receiver and is refused.
  EXPECT_FALSE(bus.SendCopyData("WorkTool", 5, block));
}

TEST_F(PeerBusTest, BroadcastIsSeenByAnotherProgram) {
  QDBusConnection listener = Peer(QStringLiteral("listener"));
  SignalRecorder saw;
  ASSERT_TRUE(listener.connect(kService, kPath, kInterface, QStringLiteral("Broadcast"), &saw,
                               SLOT(OnSignal(QDBusMessage))));
  // A name that is not valid UTF-8 is dropped, so only the next broadcast arrives.
  bus.Broadcast("bad \xff name", 1, 1); // not UTF-8: not sent
  bus.Broadcast("{4695579F-999A-41d4-9FAF-EFFCE93EBF16}", 1, 1);
  ASSERT_TRUE(Spin([&] { return !saw.got.isEmpty(); }));
  ASSERT_EQ(saw.got.size(), 1);
  // sxx: the name and both parameters as signed 64-bit values.
  EXPECT_EQ(saw.got[0].signature(), QStringLiteral("sxx"));
  EXPECT_EQ(saw.got[0].arguments().at(0).toString(),
            QStringLiteral("{4695579F-999A-41d4-9FAF-EFFCE93EBF16}"));
  EXPECT_EQ(saw.got[0].arguments().at(1).toLongLong(), 1);
  EXPECT_EQ(saw.got[0].arguments().at(2).toLongLong(), 1);
}

TEST_F(PeerBusTest, StartFailsWithoutABusOrWhenTheNameIsTakenAndLeavesTheHolderAlone) {
  // Collects the debug lines written while the two rival buses fail.
  platform::ScopedDebugCapture lines;
  {
    // A second connection asks for the name the fixture's bus already holds.
    PeerBus rival(Peer(QStringLiteral("rival")));
    EXPECT_FALSE(rival.Start());
    EXPECT_TRUE(lines.Contains("is taken"));
  }
  {
    // A connection to an address with no bus behind it, so Start fails.
    PeerBus nowhere(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                  QStringLiteral("nowhere")));
    EXPECT_FALSE(nowhere.Start());
    EXPECT_TRUE(lines.Contains("no session bus"));
    // On a bus that never started, Broadcast does nothing and SendCopyData returns false.
    nowhere.Broadcast("Game_Start", 0, 0); // harmless when not started
    EXPECT_FALSE(nowhere.SendCopyData("WorkTool", 5, {}));
  }
  // The rival's end did not take our object or name away.
  ui::RegisterWindowMessage("Game_Start");
  // The rival's destruction left the fixture's name and object working.
  const QDBusMessage reply = Call(QStringLiteral("Post"), {QStringLiteral("Game_Start"), 0LL, 0LL});
  EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

// Scripts are the users of this interface: the stock command-line tool must get through.
TEST_F(PeerBusTest, GdbusCommandLineCanPostAndFetchTheReport) {
  ui::RegisterWindowMessage("Game_Start");
  const QStringList target = {QStringLiteral("call"),          QStringLiteral("--session"),
                              QStringLiteral("--dest"),        kService,
                              QStringLiteral("--object-path"), kPath,
                              QStringLiteral("--method")};

  // The "--" stops gdbus from reading -5 as an option.
  auto [code, out] =
      Run(QStringLiteral("gdbus"),
          target + QStringList{kInterface + QStringLiteral(".Post"), QStringLiteral("Game_Start"),
                               QStringLiteral("3"), QStringLiteral("--"), QStringLiteral("-5")});
  EXPECT_EQ(code, 0) << out.toStdString();
  const std::vector<Seen> seen = WaitForMessages(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].msg, *ui::FindRegisteredMessage("Game_Start"));
  // Compared as unsigned, because w is a ui::WParam.
  EXPECT_EQ(seen[0].w, 3u);
  EXPECT_EQ(seen[0].l, -5);

  std::tie(code, out) =
      Run(QStringLiteral("gdbus"),
          target + QStringList{kInterface + QStringLiteral(".Post"), QStringLiteral("Nope"),
                               QStringLiteral("0"), QStringLiteral("0")});
  // An unknown name makes gdbus exit non-zero and print the service's error name.
  EXPECT_NE(code, 0);
  EXPECT_TRUE(out.contains(QStringLiteral("org.quorvex.DeviceCenter1.Error.UnknownMessage")))
      << out.toStdString();

  const std::vector<std::uint8_t> block = {0x02, 0x00, 0x00, 0x00, 0xab};
  window.onReportRequest = [&] { bus.SendCopyData("WorkTool", 5, block); };
  std::tie(code, out) = Run(QStringLiteral("gdbus"),
                            target + QStringList{kInterface + QStringLiteral(".DeviceReport")});
  EXPECT_EQ(code, 0) << out.toStdString();
  // gdbus prints the reply in its own text form: the uint32 kind, then the bytes in hex.
  EXPECT_EQ(out.trimmed(), QStringLiteral("(uint32 5, [byte 0x02, 0x00, 0x00, 0x00, 0xab])"));
}

} // namespace
} // namespace quorvex::frontend

#include "PeerBusTest.moc"
