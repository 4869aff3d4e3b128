// Macro events in their device form and as a save writes them.

#include "macros/MacroEvent.h"

#include "devices/MacroImage.h"
#include "documents/JsonHelpers.h"

#include <gtest/gtest.h>

namespace quorvex::macros {
namespace {

using Bytes = std::array<std::uint8_t, 4>;

// Each case must give the same four bytes from ToDeviceEvent and from the device-side encoder, so
// the two encodings cannot drift apart. Members of the wrong kind, and input that is not an object
// at all, give four zero bytes.
TEST(ToDeviceEvent, EncodesDelayTypeActionAndButton) {
  struct Case {
    const char* event;
    Bytes bytes;
  };
  const Case cases[] = {
      {R"({"Action": "down", "Button": 4, "Delay": "120", "Type": 10})", {0x78, 0x00, 0x8A, 0x04}},
      {R"({"Action": "up", "Button": 4, "Delay": "120", "Type": 10})", {0x78, 0x00, 0x0A, 0x04}},
      {R"({"Action": "DOWN", "Button": 1, "Delay": "0", "Type": 1})", {0x00, 0x00, 0x01, 0x01}},
      {R"({"Action": "down", "Button": 300, "Delay": 65535, "Type": 5})", {0xFF, 0xFF, 0x85, 0x2C}},
      {R"({"Action": "down", "Button": 2, "Delay": "65536", "Type": 9})", {0x00, 0x00, 0x89, 0x02}},
      {R"({"Action": "up", "Button": 8, "Delay": " +300ms", "Type": 1})", {0x2C, 0x01, 0x01, 0x08}},
      {R"({"Action": "up", "Button": 8, "Delay": "abc", "Type": 1})", {0x00, 0x00, 0x01, 0x08}},
      {R"({"Action": 1, "Button": "x", "Delay": [], "Type": {}})", {0x00, 0x00, 0x00, 0x00}},
      {R"([1, 2])", {0x00, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    const Json::Value event = documents::ParseJsonText(c.event);
    EXPECT_EQ(ToDeviceEvent(event), c.bytes) << c.event;
    EXPECT_EQ(ToDeviceEvent(event), devices::EncodeDeviceMacroEvent(event)) << c.event;
  }
}

// The saved delay is always decimal text. A missing or empty value gives "0", and leading blanks
// and trailing non-digits are dropped, so " 0120x" gives "120". Values are not capped at 65535
// here, and anything beyond the int range is clamped to 2147483647.
TEST(NormalizeMacroEvent, WritesTheDelayAsDecimalTextAndKeepsTheRest) {
  struct Case {
    const char* event;
    const char* delay;
  };
  const Case cases[] = {
      {R"({"Delay": 0})", "0"},
      {R"({"Delay": ""})", "0"},
      {R"({})", "0"},
      {R"({"Delay": " 0120x"})", "120"},
      {R"({"Delay": "70000"})", "70000"},
      {R"({"Delay": "99999999999999"})", "2147483647"},
  };
  for (const Case& c : cases) {
    Json::Value event = documents::ParseJsonText(c.event);
    // Type is set so the last check shows that members other than Delay pass through unchanged.
    event["Type"] = 10;
    const Json::Value normal = NormalizeMacroEvent(event);
    EXPECT_EQ(normal["Delay"], Json::Value(c.delay)) << c.event;
    EXPECT_EQ(normal["Type"], 10) << c.event;
  }
}

} // namespace
} // namespace quorvex::macros
