/*
 * Publishes the application on the D-Bus session bus and sends signals to its peers. Start
 * registers a virtual object and then a well-known name, undoing the object if the name fails.
 * Incoming calls go from Object::handleMessage to HandleCall, which dispatches Post, DeviceReport
 * and SendData. Post queues a registered window message, SendData queues a task for the data sink,
 * and DeviceReport sends a request synchronously. During that send, capture_ points at a stack
 * Capture that SendCopyData fills. SetTarget supplies the loop and window; until then, calls that
 * need them are answered with a not-delivered error.
 */
#include "frontend/qt/PeerBus.h"

#include "platform/DebugOutput.h"
#include "ui/RegisteredMessages.h"

#include <QByteArray>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringDecoder>
#include <QVariant>
#include <optional>
#include <vector>

namespace quorvex::frontend {
namespace {

// Error names sent in error replies; the last three are standard D-Bus error names.
const QString kErrorUnknownMessage =
    QStringLiteral("org.quorvex.DeviceCenter1.Error.UnknownMessage");
const QString kErrorNoReport = QStringLiteral("org.quorvex.DeviceCenter1.Error.NoReport");
const QString kErrorNotDelivered = QStringLiteral("org.quorvex.DeviceCenter1.Error.NotDelivered");
const QString kErrorInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString kErrorUnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
const QString kErrorFailed = QStringLiteral("org.freedesktop.DBus.Error.Failed");

// The longest bus name the bus accepts.
constexpr qsizetype kMaxBusName = 255;

// Returned unchanged by Object::introspect; the argument types match the signatures the handlers
// check: "sxx" for Post, none for DeviceReport, "uay" for SendData.
constexpr char kIntrospection[] = R"(  <interface name="org.quorvex.DeviceCenter1">
    <method name="Post">
      <arg name="message" type="s" direction="in"/>
      <arg name="wParam" type="x" direction="in"/>
      <arg name="lParam" type="x" direction="in"/>
    </method>
    <method name="DeviceReport">
      <arg name="kind" type="u" direction="out"/>
      <arg name="data" type="ay" direction="out"/>
    </method>
    <method name="SendData">
      <arg name="kind" type="u" direction="in"/>
      <arg name="data" type="ay" direction="in"/>
    </method>
    <signal name="Broadcast">
      <arg name="message" type="s"/>
      <arg name="wParam" type="x"/>
      <arg name="lParam" type="x"/>
    </signal>
    <signal name="CopyData">
      <arg name="target" type="s"/>
      <arg name="kind" type="u"/>
      <arg name="data" type="ay"/>
    </signal>
  </interface>
)";

// Converts application text for the bus; nullopt when it is not valid UTF-8 (the bus
// would refuse the whole message).
std::optional<QString> FromUtf8(std::string_view text) {
  // Stateless means nothing carries over between calls, so hasError covers this text alone.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString result = decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  if (decoder.hasError()) {
    return std::nullopt;
  }
  return result;
}

// One element of a well-known bus name: letters, digits, '_' and '-', not starting
// with a digit.
bool IsBusNameElement(std::string_view text) {
  // Empty text is rejected.
  if (text.empty() || (text.front() >= '0' && text.front() <= '9')) {
    return false;
  }
  for (const char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok) {
      return false;
    }
  }
  return true;
}

} // namespace

// The block the window hands to "WorkTool" while a DeviceReport call waits for it.
struct PeerBus::Capture {
  // Set by the first block handed in; a later block in the same request is refused.
  bool taken = false;
  std::uint32_t kind = 0;
  QByteArray data;
};

// The object QtDBus calls; it only hands the calls to the PeerBus.
class PeerBus::Object final : public QDBusVirtualObject {
public:
  // Parented to the owner, so the owner's destruction also deletes it.
  explicit Object(PeerBus& owner) : QDBusVirtualObject(&owner), owner_(owner) {}

  QString introspect(const QString& /*path*/) const override {
    return QString::fromLatin1(kIntrospection);
  }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& /*connection*/) override {
    return owner_.HandleCall(message);
  }

private:
  PeerBus& owner_;
};

// The sink lives in a shared block so queued tasks can hold weak references to it.
PeerBus::PeerBus(QDBusConnection connection)
    : connection_(std::move(connection)), object_(new Object(*this)),
      dataSink_(std::make_shared<DataSink>()) {}

// Removes the name and object only when Start succeeded.
PeerBus::~PeerBus() {
  if (started_) {
    connection_.unregisterObject(QString::fromLatin1(kPeerBusPath));
    connection_.unregisterService(QString::fromLatin1(kPeerBusService));
  }
}

void PeerBus::SetTarget(ui::CMessageLoop& loop, ui::WindowHandle window) {
  loop_ = &loop;
  target_ = window;
}

// The sink is replaced inside the shared block, so tasks already queued call the new sink.
void PeerBus::SetDataSink(DataSink sink) {
  *dataSink_ = std::move(sink);
}

// A second call after success returns true at once. The name is neither queued for nor taken over,
// so another owner makes Start fail.
bool PeerBus::Start() {
  if (started_) {
    return true;
  }
  if (!connection_.isConnected()) {
    platform::DebugPrintf("peer bus: no session bus (%s)",
                          connection_.lastError().message().toLocal8Bit().constData());
    return false;
  }
  const QString path = QString::fromLatin1(kPeerBusPath);
  if (!connection_.registerVirtualObject(path, object_)) {
    platform::DebugPrintf("peer bus: cannot register the object %s", kPeerBusPath);
    return false;
  }
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
      connection_.interface()->registerService(QString::fromLatin1(kPeerBusService),
                                               QDBusConnectionInterface::DontQueueService,
                                               QDBusConnectionInterface::DontAllowReplacement);
  if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
    platform::DebugPrintf("peer bus: the name %s is taken or refused (%s)", kPeerBusService,
                          reply.error().message().toLocal8Bit().constData());
    connection_.unregisterObject(path);
    return false;
  }
  started_ = true;
  return true;
}

// Does nothing before Start; a name that is not valid UTF-8 is logged and not sent.
void PeerBus::Broadcast(std::string_view message, std::int64_t wParam, std::int64_t lParam) {
  if (!started_) {
    return;
  }
  const std::optional<QString> name = FromUtf8(message);
  if (!name) {
    platform::DebugOutput("peer bus: broadcast name is not UTF-8, not sent");
    return;
  }
  QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kPeerBusPath),
                                                   QString::fromLatin1(kPeerBusInterface),
                                                   QStringLiteral("Broadcast"));
  signal << *name << static_cast<qlonglong>(wParam) << static_cast<qlonglong>(lParam);
  if (!connection_.send(signal)) {
    platform::DebugPrintf("peer bus: broadcast of %s not sent", name->toUtf8().constData());
  }
}

// While a DeviceReport is being served, a block for kDeviceReportTarget is stored in the capture
// instead of sent, even before Start. Otherwise the target must be one valid name element, the
// prefixed bus name at most 255 characters long, and owned on the bus. The result is whether the
// signal was queued for sending.
bool PeerBus::SendCopyData(std::string_view target, std::uint32_t kind,
                           std::span<const std::uint8_t> data) {
  const QByteArray block(reinterpret_cast<const char*>(data.data()),
                         static_cast<qsizetype>(data.size()));
  if (capture_ != nullptr && target == kDeviceReportTarget) {
    if (capture_->taken) {
      platform::DebugOutput("peer bus: a second report block in one request, dropped");
      return false;
    }
    capture_->taken = true;
    capture_->kind = kind;
    capture_->data = block;
    return true;
  }
  if (!started_) {
    return false;
  }
  const QString busName = QString::fromLatin1(kPeerBusTargetPrefix) +
                          QString::fromLatin1(target.data(), static_cast<qsizetype>(target.size()));
  if (!IsBusNameElement(target) || busName.size() > kMaxBusName) {
    platform::DebugOutput("peer bus: copy-data target is not a bus name element, not sent");
    return false;
  }
  const QDBusReply<bool> owned = connection_.interface()->isServiceRegistered(busName);
  if (!owned.isValid() || !owned.value()) {
    return false;
  }
  QDBusMessage signal = QDBusMessage::createTargetedSignal(
      busName, QString::fromLatin1(kPeerBusPath), QString::fromLatin1(kPeerBusInterface),
      QStringLiteral("CopyData"));
  signal << QString::fromLatin1(target.data(), static_cast<qsizetype>(target.size()))
         << static_cast<uint>(kind) << block;
  return connection_.send(signal);
}

// Returns false for non-calls and for foreign interfaces, leaving them to QtDBus; true means the
// call was answered here. An unknown method is answered with an error only on this interface.
bool PeerBus::HandleCall(const QDBusMessage& call) {
  if (call.type() != QDBusMessage::MethodCallMessage) {
    return false;
  }
  const QString iface = call.interface();
  const bool ours = iface == QLatin1String(kPeerBusInterface);
  // A call without an interface is matched by the method name alone.
  if (!ours && !iface.isEmpty()) {
    return false;
  }
  if (call.member() == QLatin1String("Post")) {
    HandlePost(call);
    return true;
  }
  if (call.member() == QLatin1String("DeviceReport")) {
    HandleDeviceReport(call);
    return true;
  }
  if (call.member() == QLatin1String("SendData")) {
    HandleSendData(call);
    return true;
  }
  if (ours) {
    ReplyError(call, kErrorUnknownMethod,
               QStringLiteral("%1 has no method %2").arg(iface, call.member()));
    return true;
  }
  return false;
}

void PeerBus::HandlePost(const QDBusMessage& call) {
  // The signature is checked first, so the three arguments exist with the expected types. The name
  // limit counts UTF-8 bytes.
  if (call.signature() != QLatin1String("sxx")) {
    ReplyError(call, kErrorInvalidArgs,
               QStringLiteral("Post takes (s message, x wParam, x lParam), got (%1)")
                   .arg(call.signature()));
    return;
  }
  const QList<QVariant> args = call.arguments();
  const QByteArray name = args.at(0).toString().toUtf8();
  if (static_cast<std::size_t>(name.size()) > kMaxMessageName) {
    ReplyError(call, kErrorInvalidArgs,
               QStringLiteral("message name longer than %1 bytes").arg(kMaxMessageName));
    return;
  }
  const std::optional<std::uint32_t> msg =
      ui::FindRegisteredMessage(std::string_view(name.constData(), name.size()));
  if (!msg) {
    ReplyError(call, kErrorUnknownMessage,
               QStringLiteral("no message named \"%1\" is known").arg(QString::fromUtf8(name)));
    return;
  }
  // Both parameters are 64-bit signed on the bus and cast to the window message types.
  const auto wParam = static_cast<ui::WParam>(args.at(1).toLongLong());
  const auto lParam = static_cast<ui::LParam>(args.at(2).toLongLong());
  if (loop_ == nullptr || !loop_->PostMessage(target_, *msg, wParam, lParam)) {
    ReplyError(call, kErrorNotDelivered, QStringLiteral("the application window is not there"));
    return;
  }
  Reply(call, call.createReply());
}

void PeerBus::HandleDeviceReport(const QDBusMessage& call) {
  if (!call.signature().isEmpty()) {
    ReplyError(call, kErrorInvalidArgs,
               QStringLiteral("DeviceReport takes no arguments, got (%1)").arg(call.signature()));
    return;
  }
  // Target window and loop must both be set.
  if (loop_ == nullptr || target_ == ui::kNoWindow) {
    ReplyError(call, kErrorNotDelivered, QStringLiteral("the application window is not there"));
    return;
  }
  if (!loop_->IsUiThread()) {
    // The window answers inside the send only when it runs on this thread.
    ReplyError(call, kErrorFailed, QStringLiteral("the report is only served on the UI thread"));
    return;
  }
  const std::uint32_t request = ui::RegisterWindowMessage(kDeviceReportRequest);
  Capture capture;
  // The outer pointer is saved and restored, so a nested request during the send keeps its own
  // capture. capture_ is reset before any return and never points at this stack Capture
  // afterwards.
  Capture* const outer = capture_;
  capture_ = &capture;
  const ui::SendResult sent = loop_->SendMessage(target_, request, 0, 0);
  capture_ = outer;
  if (!sent.delivered) {
    ReplyError(call, kErrorNotDelivered, QStringLiteral("the application window is not there"));
    return;
  }
  if (!capture.taken) {
    ReplyError(call, kErrorNoReport, QStringLiteral("the application produced no device report"));
    return;
  }
  QDBusMessage reply = call.createReply();
  reply << static_cast<uint>(capture.kind) << capture.data;
  Reply(call, reply);
}

// Checks signature and size, needs a loop and a non-empty sink, copies the block and queues it for
// the sink. The queued task holds only a weak reference: it does nothing once the shared sink
// block is gone or the sink is empty.
void PeerBus::HandleSendData(const QDBusMessage& call) {
  if (call.signature() != QLatin1String("uay")) {
    ReplyError(call, kErrorInvalidArgs,
               QStringLiteral("SendData takes (u kind, ay data), got (%1)").arg(call.signature()));
    return;
  }
  const QList<QVariant> args = call.arguments();
  const auto kind = static_cast<std::uint32_t>(args.at(0).toUInt());
  const QByteArray block = args.at(1).toByteArray();
  if (static_cast<std::size_t>(block.size()) > kMaxDataBlock) {
    ReplyError(call, kErrorInvalidArgs,
               QStringLiteral("data block longer than %1 bytes").arg(kMaxDataBlock));
    return;
  }
  if (loop_ == nullptr || !*dataSink_) {
    ReplyError(call, kErrorNotDelivered, QStringLiteral("the application window is not there"));
    return;
  }
  // Handled after the reply, so that the sender never waits for the window.
  std::vector<std::uint8_t> data(block.begin(), block.end());
  const bool posted =
      loop_->PostTask([weak = std::weak_ptr<DataSink>(dataSink_), kind, data = std::move(data)] {
        if (const std::shared_ptr<DataSink> sink = weak.lock(); sink && *sink) {
          (*sink)(kind, data);
        }
      });
  if (!posted) {
    ReplyError(call, kErrorNotDelivered, QStringLiteral("the application window is not there"));
    return;
  }
  Reply(call, call.createReply());
}

// Callers that flagged no reply expected get none, errors included.
void PeerBus::Reply(const QDBusMessage& call, const QDBusMessage& reply) {
  if (call.isReplyRequired()) {
    connection_.send(reply);
  }
}

// Every refusal is also logged with the method name.
void PeerBus::ReplyError(const QDBusMessage& call, const QString& name, const QString& text) {
  platform::DebugPrintf("peer bus: %s refused: %s", call.member().toUtf8().constData(),
                        text.toUtf8().constData());
  Reply(call, call.createErrorReply(name, text));
}

} // namespace quorvex::frontend
