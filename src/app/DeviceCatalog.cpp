/*
 * Holds the compiled-in device tables and the lookups that the detector and the main window run
 * over them. ParsePathField splits an interface path into vendor, product, interface and
 * collection numbers. IsInterestingPath checks those numbers against the catalogue and for a free
 * slot with the same numbers. After the interface is opened, ClaimSlot matches the driver-reported
 * IDs plus usage page and usage, and marks the first free matching slot connected. The callers
 * shown build their slot vectors from DeviceCatalog, so row indices and partnerIndex values mean
 * the same in both.
 */
#include "app/DeviceCatalog.h"

#include <cctype>

namespace quorvex::app {
namespace {

// Every device-type row uses these same three skin names; only the type name, light index, IDs,
// kind and subtype differ between rows.
constexpr std::string_view kOptionLayout = "XML/CustomControlXML/DeviceOption.xml";
constexpr std::string_view kTabHeader = "tab_header_device";
constexpr std::string_view kPowerContainer = "device_power_switch";

// Arguments follow the field order vendor, product, interface, collection, kind, role, usage page,
// usage, partner flag, partner row, so the table in DeviceCatalog reads column by column. Fields
// not set here keep whatever DeviceCatalogEntry default-initialises them to.
DeviceCatalogEntry Row(std::uint16_t vid, std::uint16_t pid, std::uint16_t mi, std::uint16_t col,
                       std::uint16_t kind, std::uint16_t role, std::uint16_t page,
                       std::uint16_t usage, std::uint16_t partner, std::uint16_t partnerIndex) {
  DeviceCatalogEntry e;
  e.vendorId = vid;
  e.productId = pid;
  e.interfaceNo = mi;
  e.collectionNo = col;
  e.kind = kind;
  e.role = role;
  e.usagePage = page;
  e.usage = usage;
  e.hasPartner = partner;
  e.partnerIndex = partnerIndex;
  return e;
}

// Compares only the four numbers an interface path carries; kind, role and usage are left to
// ClaimSlot.
bool SameFour(const DeviceCatalogEntry& e, const PathFields& f) {
  return e.vendorId == f.vendorId && e.productId == f.productId &&
         e.collectionNo == f.collectionNo && e.interfaceNo == f.interfaceNo;
}

// Value of one hex digit in either case, or -1, which ends the digit run in ParsePathField; for
// example 'C' gives 12 and 'g' gives -1.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

} // namespace

const std::array<DeviceCatalogEntry, kCatalogRows>& DeviceCatalog() {
  // Order matters: FindCatalogRow and ClaimSlot take the first match, and partnerIndex points at
  // another row of this same array. Keyboard rows 0 and 1 pair with receiver rows 2 and 3 and
  // back; mouse rows 4 and 5 pair with receiver rows 6 and 7 and back. The rows with vendor and
  // product 0 share interface 1, collections 3 and 4 and identical usages, so among them only
  // catalogue order decides which slot an interface fills.
  static const std::array<DeviceCatalogEntry, kCatalogRows> rows = {
      Row(0x320F, 0x5055, 1, 4, KIND_KEYBOARD, ROLE_PRIMARY, 0xFF1C, 0x92, 1, 2),
      Row(0x320F, 0x5055, 1, 3, KIND_KEYBOARD, ROLE_SECONDARY, 0x000C, 0x01, 1, 3),
      Row(0, 0, 1, 4, KIND_KEYBOARD_RECEIVER, ROLE_PRIMARY, 0xFF1C, 0x92, 1, 0),
      Row(0, 0, 1, 3, KIND_KEYBOARD_RECEIVER, ROLE_SECONDARY, 0x000C, 0x01, 1, 1),
      Row(0, 0, 1, 4, KIND_MOUSE, ROLE_PRIMARY, 0xFF1C, 0x92, 1, 6),
      Row(0, 0, 1, 3, KIND_MOUSE, ROLE_SECONDARY, 0x000C, 0x01, 1, 7),
      Row(0, 0, 1, 4, KIND_MOUSE_RECEIVER, ROLE_PRIMARY, 0xFF1C, 0x92, 1, 4),
      Row(0, 0, 1, 3, KIND_MOUSE_RECEIVER, ROLE_SECONDARY, 0x000C, 0x01, 1, 5),
      Row(0, 0, 1, 4, KIND_MOUSEPAD, ROLE_PRIMARY, 0xFF1C, 0x92, 0, 0),
      Row(0, 0, 1, 3, KIND_MOUSEPAD, ROLE_SECONDARY, 0x000C, 0x01, 0, 0),
      Row(0x0C76, 0x1630, 3, 0, KIND_HEADSET, ROLE_PRIMARY, 0x000C, 0x01, 0, 0),
  };
  return rows;
}

const std::array<DeviceTypeEntry, kDeviceTypeRows>& DeviceTypeTable() {
  // Rows are in the same family order as DevicePageTable (mouse, keyboard, mouse pad, headset,
  // going by its layout files). The mouse and mouse pad rows share IDs and subtype, so
  // FindDeviceType tells them apart by kind alone.
  static constexpr std::array<DeviceTypeEntry, kDeviceTypeRows> rows = {{
      {"mouse", kOptionLayout, kTabHeader, kPowerContainer, 1, 0, 0, KIND_MOUSE, 0},
      {"keyboard", kOptionLayout, kTabHeader, kPowerContainer, 0, 0x320F, 0x5055, KIND_KEYBOARD, 0},
      {"MousePad", kOptionLayout, kTabHeader, kPowerContainer, 2, 0, 0, KIND_MOUSEPAD, 0},
      {"HD", kOptionLayout, kTabHeader, kPowerContainer, 3, 0x0C76, 0x1630, KIND_HEADSET, 0},
  }};
  return rows;
}

const std::array<DevicePageEntry, kDeviceTypeRows>& DevicePageTable() {
  static constexpr std::array<DevicePageEntry, kDeviceTypeRows> rows = {{
      {15, 11, 1, -1, "XML/DeviceXml/mousedevice.xml", "vimor_light"},
      {170, 170, 0, -1, "XML/DeviceXml/keyboarddevice.xml", "vimor_light"},
      {15, 0, 0, -1, "XML/DeviceXml/mousepaddevice.xml", "vimor_light"},
      {13, 0, 0, -1, "XML/DeviceXml/hs6533device.xml", "vimor_light"},
  }};
  return rows;
}

// Returned by value, so each call yields a fresh copy that BuildUpdateList can edit; the last row,
// model code "AP", stands for the application itself.
std::vector<FirmwareIdentityEntry> FirmwareIdentityTable() {
  return {
      {1, 1, 0, "VIMOR", "PJ20M41B", "MS", "MS", ""},
      {1, 1, 0, "VIMOR", "PJ20M41B", "KB", "KB", ""},
      {2, 1, 0, "VIMOR", "PJ20M41B_1", "R42", "R42", ""},
      {0, 1, 0, "VIMOR", "ALL", "KB", "AP", "V1.0.0.1"},
  };
}

// Returns the version of the first row with model code "AP", or an empty string when no row has
// it.
std::string ApplicationVersionText() {
  for (const FirmwareIdentityEntry& row : FirmwareIdentityTable()) {
    if (row.modelCode == "AP") {
      return row.version;
    }
  }
  return {};
}

// Only the first case-insensitive occurrence of the marker is read; a later one is ignored even
// when the first has no digits. Example: in "...VID_320F&PID_5055&MI_01&COL04", "vid_" gives
// 0x320F and "&col" gives 4. A marker followed by a non-digit, or at the very end, yields 0.
std::uint16_t ParsePathField(std::string_view path, std::string_view marker) {
  // An empty marker would match at every position; it returns 0 at once, as does a path shorter
  // than the marker.
  if (marker.empty() || path.size() < marker.size()) {
    return 0;
  }
  for (std::size_t at = 0; at + marker.size() <= path.size(); ++at) {
    bool equal = true;
    for (std::size_t i = 0; i < marker.size() && equal; ++i) {
      equal = std::tolower(static_cast<unsigned char>(path[at + i])) ==
              std::tolower(static_cast<unsigned char>(marker[i]));
    }
    if (!equal) {
      continue;
    }
    // Like a "%x" scan: at most the digits that follow; the value keeps its low 16 bits.
    std::uint32_t value = 0;
    for (std::size_t i = at + marker.size(); i < path.size(); ++i) {
      const int digit = HexDigit(path[i]);
      if (digit < 0) {
        break;
      }
      value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return static_cast<std::uint16_t>(value & 0xFFFF);
  }
  return 0;
}

// A missing marker leaves its field 0, which then compares equal to the catalogue rows whose
// numbers are 0.
PathFields ParseInterfacePath(std::string_view path) {
  return {ParsePathField(path, "vid_"), ParsePathField(path, "pid_"), ParsePathField(path, "&mi_"),
          ParsePathField(path, "&col")};
}

// Linear scan in catalogue order. OnWindowInit uses it for a type's primary row: mouse (IDs 0,
// KIND_MOUSE) gives row 4, and keyboard (0x320F/0x5055) gives row 0.
int FindCatalogRow(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t kind,
                   std::uint16_t role) {
  const auto& rows = DeviceCatalog();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    if (r.vendorId == vendorId && r.productId == productId && r.kind == kind && r.role == role) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int FindDeviceType(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t kind,
                   std::uint16_t subtype) {
  const auto& rows = DeviceTypeTable();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    if (r.vendorId == vendorId && r.productId == productId && r.kind == kind &&
        r.subtype == subtype) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The receiver remap: slot 6, a mouse receiver with partner 4, is looked up as KIND_MOUSE with row
// 4's IDs and lands on the "mouse" type row 0. A partner index outside the vector keeps the
// receiver's own IDs. Every other kind, the keyboard receiver included, is looked up unchanged
// with subtype 0.
int FindPageTypeForSlot(const std::vector<DeviceCatalogEntry>& slots, std::size_t row) {
  if (row >= slots.size()) {
    return -1;
  }
  const auto& slot = slots[row];
  std::uint16_t kind = slot.kind;
  std::uint16_t vid = slot.vendorId;
  std::uint16_t pid = slot.productId;
  if (kind == KIND_MOUSE_RECEIVER) {
    kind = KIND_MOUSE;
    if (slot.hasPartner == 1 && slot.partnerIndex < slots.size()) {
      vid = slots[slot.partnerIndex].vendorId;
      pid = slots[slot.partnerIndex].productId;
    }
  }
  return FindDeviceType(vid, pid, kind, 0);
}

// The catalogue check runs over all rows without stopping early. A path whose numbers match only
// slots that are already taken is not interesting, so the detector does not open it again.
bool IsInterestingPath(const std::vector<DeviceCatalogEntry>& slots, const PathFields& fields) {
  bool known = false;
  for (const auto& row : DeviceCatalog()) {
    known = known || SameFour(row, fields);
  }
  if (!known) {
    return false;
  }
  for (const auto& slot : slots) {
    if (SameFour(slot, fields) && slot.IsFree()) {
      return true;
    }
  }
  return false;
}

int ClaimSlot(std::vector<DeviceCatalogEntry>& slots, const PathFields& fields,
              std::uint16_t vendorId, std::uint16_t productId, std::uint16_t usagePage,
              std::uint16_t usage, const std::string& path) {
  // Vendor and product come from the opened device rather than the path, while interface and
  // collection still come from the path.
  const PathFields reported{vendorId, productId, fields.interfaceNo, fields.collectionNo};
  auto matches = [&](const DeviceCatalogEntry& e) {
    return SameFour(e, reported) && e.usagePage == usagePage && e.usage == usage;
  };
  bool known = false;
  for (const auto& row : DeviceCatalog()) {
    known = known || matches(row);
  }
  if (!known) {
    return -1;
  }
  // An interface another slot holds already stays with it: rows that share their
  // numbers (the ID-0 families) would otherwise each take the same interface.
  for (const auto& slot : slots) {
    if (!slot.IsFree() && slot.path == path) {
      return -1;
    }
  }
  // Slots are tried in catalogue order, so of the ID-0 rows sharing interface 1, collection 4 and
  // its usage, keyboard receiver slot 2 fills first, then mouse slot 4, mouse receiver slot 6 and
  // mouse pad slot 8.
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (matches(slots[i]) && slots[i].IsFree()) {
      slots[i].connected = 1;
      slots[i].path = path;
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::vector<FirmwareIdentityEntry> BuildUpdateList(const std::vector<int>& releaseOfItem,
                                                   int applicationVersion) {
  // Identity rows beyond the length of releaseOfItem keep their table values, and items beyond the
  // table's length are ignored.
  auto list = FirmwareIdentityTable();
  for (std::size_t k = 0; k < releaseOfItem.size() && k < list.size(); ++k) {
    // A release of zero or less becomes 0, the "not offered" value.
    list[k].third = releaseOfItem[k] > 0 ? releaseOfItem[k] : 0;
  }
  // Written after the loop, so with four or more items the fourth item's release is replaced by
  // the application version.
  list.back().third = applicationVersion;
  return list;
}

} // namespace quorvex::app
