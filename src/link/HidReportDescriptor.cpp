/*
 * Turns a HID report descriptor into top-level collections (their usage, report IDs, per-type
 * report lengths and field capabilities) and then reads button usages and values out of received
 * reports using those capabilities. `Parser::Run` walks the items in order: global items change
 * `GlobalState` (saved and restored whole by Push/Pop), local items pile up usages until the next
 * main item consumes and clears them, and main items either open and close collections or become
 * capabilities through `DataItem`. Bit counts kept per collection, type and report ID give each
 * field its offset while parsing and the report byte lengths afterwards. The getters take a report
 * whose byte 0 is the report ID and whose fields start at byte 1. Every limit that is crossed
 * fails the whole parse with a reason in `error`.
 */
#include "link/HidReportDescriptor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <memory>

namespace quorvex::link {
namespace {

// Limits on Push nesting, collection nesting, usages per main item and top-level collections;
// crossing any of them fails the parse, so these containers never grow without bound.
constexpr std::size_t kMaxPushDepth = 16;
constexpr std::size_t kMaxCollectionDepth = 32;
constexpr std::size_t kMaxLocalUsages = 1024;
constexpr std::size_t kMaxTopLevelCollections = 255;

struct GlobalState {
  std::uint16_t usagePage = 0;
  std::int32_t logicalMin = 0;
  std::int32_t logicalMax = 0;
  std::int32_t physicalMin = 0;
  std::int32_t physicalMax = 0;
  std::uint32_t reportSize = 0;
  std::uint32_t reportCount = 0;
  std::uint8_t reportId = 0;
};

// One Usage (min equal to max, isRange false) or one completed Usage Minimum/Maximum pair;
// `extended` is set when the item had a 4-byte payload.
struct LocalUsage {
  std::uint32_t min = 0; // low 16 bits: usage; high 16 bits: page when `extended`
  std::uint32_t max = 0;
  bool extended = false;
  bool isRange = false;
};

// The local items since the last main item. A Usage Minimum waits in pendingMin until its Maximum
// arrives; a Minimum that never gets one is dropped silently by Clear at the next main item.
struct LocalState {
  std::vector<LocalUsage> usages;
  bool haveMin = false;
  bool haveMinExtended = false;
  std::uint32_t pendingMin = 0;

  void Clear() {
    usages.clear();
    haveMin = false;
    haveMinExtended = false;
    pendingMin = 0;
  }
};

// Report bit counts of one top-level collection: [type][report id].
using ReportBits = std::array<std::array<std::uint64_t, 256>, kHidReportTypeCount>;

// Little-endian value of `size` payload bytes; size 0 gives 0.
std::uint32_t Unsigned(const std::uint8_t* p, unsigned size) {
  std::uint32_t v = 0;
  for (unsigned i = 0; i < size; ++i) {
    v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  }
  return v;
}

// Sign-extends by payload width, so a 1-byte 0xFF is -1 while a 2-byte 0x00FF is 255. Payload
// sizes are only ever 0, 1, 2 or 4, and size 0 reaches the default case and gives 0.
std::int32_t Signed(const std::uint8_t* p, unsigned size) {
  const std::uint32_t v = Unsigned(p, size);
  switch (size) {
  case 1:
    return static_cast<std::int8_t>(v);
  case 2:
    return static_cast<std::int16_t>(v);
  case 4:
    return static_cast<std::int32_t>(v);
  default:
    return 0;
  }
}

// What the users of a collection allocate for usage lists: one list of
// MaxUsageListLength entries per button capability.
std::uint64_t UsageListEntries(const HidTopLevelCollection& collection) {
  // Button capabilities are grouped by page within each type, and each group adds its size times
  // that page's list length. For example, three input button capabilities on one page with a list
  // length of 16 add 48; sorting puts equal pages next to each other so each page's length is
  // computed only once.
  std::uint64_t total = 0;
  for (int t = 0; t < kHidReportTypeCount; ++t) {
    const auto type = static_cast<HidReportType>(t);
    std::vector<std::uint16_t> pages;
    for (const HidCapability& cap : collection.capabilities) {
      if (cap.type == type && cap.isButton) {
        pages.push_back(cap.usagePage);
      }
    }
    std::sort(pages.begin(), pages.end());
    for (std::size_t i = 0; i < pages.size();) {
      std::size_t next = i + 1;
      while (next < pages.size() && pages[next] == pages[i]) {
        ++next;
      }
      total += static_cast<std::uint64_t>(next - i) * collection.MaxUsageListLength(type, pages[i]);
      i = next;
    }
  }
  return total;
}

// Single use: holds the state of one walk. bits_ runs in parallel with result_.collections, one
// ReportBits each, and idOwner_ maps a report ID to the index of the collection that used it
// first, or -1.
class Parser {
public:
  bool Run(const std::uint8_t* data, std::size_t size, HidReportDescriptor& out);
  std::string error;

private:
  bool Fail(const char* why) {
    error = why;
    return false;
  }
  bool MainItem(unsigned tag, std::uint32_t value);
  bool DataItem(HidReportType type, std::uint32_t flags);
  // The page of a non-extended usage is the Usage Page current when the main item runs, not when
  // the Usage item was read.
  std::uint16_t PageOf(std::uint32_t usage, bool extended) const {
    return extended ? static_cast<std::uint16_t>(usage >> 16) : global_.usagePage;
  }

  GlobalState global_;
  std::vector<GlobalState> stack_;
  LocalState local_;
  std::size_t depth_ = 0;
  bool sawZeroIdData_ = false;
  std::size_t capCount_ = 0;
  std::size_t valueUsages_ = 0;
  std::uint32_t mainItems_ = 0;
  HidReportDescriptor result_;
  std::vector<std::unique_ptr<ReportBits>> bits_;
  std::array<int, 256> idOwner_{};
};

bool Parser::Run(const std::uint8_t* data, std::size_t size, HidReportDescriptor& out) {
  // Marks every report ID as unowned; this is done before the early returns.
  idOwner_.fill(-1);
  if (data == nullptr || size == 0) {
    return Fail("empty descriptor");
  }
  if (size > kHidMaxDescriptorBytes) {
    return Fail("descriptor too long");
  }
  std::size_t pos = 0;
  while (pos < size) {
    const std::uint8_t prefix = data[pos];
    // Long item layout: prefix, data length, long tag, then data; for example FE 02 xx d0 d1 moves
    // pos forward 5 bytes.
    if (prefix == 0xFE) { // long item: skipped, but its length must fit
      if (pos + 3 > size) {
        return Fail("truncated long item");
      }
      const std::size_t length = data[pos + 1];
      if (pos + 3 + length > size) {
        return Fail("truncated long item");
      }
      pos += 3 + length;
      continue;
    }
    // Short-item prefix: bits 0-1 give the size code (3 means 4 bytes), bits 2-3 the type, bits
    // 4-7 the tag; for example 0x75 is size 1, type 1 (global), tag 7 (Report Size).
    const unsigned sizeCode = prefix & 0x03u;
    const unsigned itemSize = sizeCode == 3 ? 4 : sizeCode;
    const unsigned type = (prefix >> 2) & 0x03u;
    const unsigned tag = prefix >> 4;
    // The payload must lie fully inside the buffer before Unsigned reads it.
    if (pos + 1 + itemSize > size) {
      return Fail("truncated item");
    }
    const std::uint8_t* payload = data + pos + 1;
    const std::uint32_t value = Unsigned(payload, itemSize);
    pos += 1 + itemSize;

    // Type 0 is main, 1 global, 2 local; 3 is reserved.
    switch (type) {
    case 0:
      if (!MainItem(tag, value)) {
        return false;
      }
      // Local state is cleared after every main item, Collection and End Collection included, so
      // the usages before a Collection only name that collection.
      local_.Clear();
      break;
    case 1:
      switch (tag) {
      case 0x0:
        global_.usagePage = static_cast<std::uint16_t>(value);
        break;
      case 0x1:
        global_.logicalMin = Signed(payload, itemSize);
        break;
      case 0x2:
        global_.logicalMax = Signed(payload, itemSize);
        break;
      case 0x3:
        global_.physicalMin = Signed(payload, itemSize);
        break;
      case 0x4:
        global_.physicalMax = Signed(payload, itemSize);
        break;
      case 0x7:
        if (value > kHidMaxReportSizeBits) {
          return Fail("report size above 256 bits");
        }
        global_.reportSize = value;
        break;
      case 0x8:
        // A Report ID item also marks the whole descriptor as using IDs; any data item parsed with
        // ID 0 anywhere then fails the parse at the end.
        if (value == 0 || value > 255) {
          return Fail("report ID outside 1..255");
        }
        global_.reportId = static_cast<std::uint8_t>(value);
        result_.usesReportIds = true;
        break;
      case 0x9:
        if (value > kHidMaxReportBytes * 8) {
          return Fail("report count too large");
        }
        global_.reportCount = value;
        break;
      case 0xA:
        // Push copies the whole global state, report ID included, and Pop restores it.
        if (stack_.size() >= kMaxPushDepth) {
          return Fail("push nested too deep");
        }
        stack_.push_back(global_);
        break;
      case 0xB:
        if (stack_.empty()) {
          return Fail("pop without push");
        }
        global_ = stack_.back();
        stack_.pop_back();
        break;
      default: // unit, unit exponent and reserved tags carry nothing we use
        break;
      }
      break;
    case 2: {
      const bool extended = itemSize == 4;
      switch (tag) {
      case 0x0:
        if (local_.usages.size() >= kMaxLocalUsages) {
          return Fail("too many usages");
        }
        local_.usages.push_back({value, value, extended, false});
        break;
      // A second Minimum before a Maximum replaces the first one.
      case 0x1:
        local_.haveMin = true;
        local_.haveMinExtended = extended;
        local_.pendingMin = value;
        break;
      case 0x2: {
        if (!local_.haveMin) {
          return Fail("usage maximum without minimum");
        }
        if (local_.usages.size() >= kMaxLocalUsages) {
          return Fail("too many usages");
        }
        // When only one item of the pair is extended, the other one takes its page: a 2-byte
        // Minimum 0x0001 with a 4-byte Maximum 0x00090005 becomes the range 1..5 on page 9.
        LocalUsage range{local_.pendingMin, value, local_.haveMinExtended || extended, true};
        if (range.extended && !local_.haveMinExtended) {
          range.min |= value & 0xFFFF0000u;
        }
        if (range.extended && !extended) {
          range.max |= range.min & 0xFFFF0000u;
        }
        if ((range.min & 0xFFFFu) > (range.max & 0xFFFFu) ||
            (range.extended && (range.min >> 16) != (range.max >> 16))) {
          return Fail("usage range inverted or across pages");
        }
        local_.usages.push_back(range);
        local_.haveMin = false;
        break;
      }
      default: // designators, strings, delimiters: not used
        break;
      }
      break;
    }
    default:
      return Fail("reserved item type");
    }
  }
  // These checks run once the stream ends: every collection closed, no ID-less data mixed with
  // IDs, and at least one top-level collection.
  if (depth_ != 0) {
    return Fail("collection not closed");
  }
  if (result_.usesReportIds && sawZeroIdData_) {
    return Fail("data item without report ID in a descriptor with report IDs");
  }
  if (result_.collections.empty()) {
    return Fail("no top-level collection");
  }
  for (std::size_t c = 0; c < result_.collections.size(); ++c) {
    auto& collection = result_.collections[c];
    for (int t = 0; t < kHidReportTypeCount; ++t) {
      std::uint64_t longest = 0;
      bool any = false;
      // The length is the longest report of that type over all IDs in bytes, plus one for the ID
      // byte: 12 bits give 2 + 1 = 3. A type with no fields gets 0. DataItem's per-report bound
      // keeps the value inside 16 bits.
      for (int id = 0; id < 256; ++id) {
        const std::uint64_t bits = (*bits_[c])[t][id];
        if (bits > 0) {
          any = true;
          longest = std::max(longest, bits);
        }
      }
      collection.reportLength[t] = any ? static_cast<std::uint16_t>((longest + 7) / 8 + 1) : 0;
    }
  }
  // The bound applies to the sum over every collection, not to each collection alone.
  std::uint64_t usageListEntries = 0;
  for (const auto& collection : result_.collections) {
    usageListEntries += UsageListEntries(collection);
  }
  if (usageListEntries > kHidMaxUsageListEntries) {
    return Fail("button usage lists too long");
  }
  out = std::move(result_);
  return true;
}

bool Parser::MainItem(unsigned tag, std::uint32_t value) {
  switch (tag) {
  case 0x8:
    return DataItem(HidReportType::Input, value);
  case 0x9:
    return DataItem(HidReportType::Output, value);
  case 0xB:
    return DataItem(HidReportType::Feature, value);
  // Only a collection at depth 0 starts a new top-level collection; nested ones just raise the
  // depth. Its usage comes from the first local usage (the low end of a range), and its page from
  // that usage or from the current Usage Page.
  case 0xA: // collection
    if (depth_ >= kMaxCollectionDepth) {
      return Fail("collections nested too deep");
    }
    if (depth_ == 0) {
      if (result_.collections.size() >= kMaxTopLevelCollections) {
        return Fail("too many top-level collections");
      }
      HidTopLevelCollection collection;
      if (!local_.usages.empty()) {
        const LocalUsage& u = local_.usages.front();
        collection.usagePage = PageOf(u.min, u.extended);
        collection.usage = static_cast<std::uint16_t>(u.min);
      } else {
        collection.usagePage = global_.usagePage;
      }
      result_.collections.push_back(std::move(collection));
      // Pushed in step with result_.collections, so bits_.back() and collections.back() always
      // refer to the same collection.
      bits_.push_back(std::make_unique<ReportBits>());
      for (auto& perType : *bits_.back()) {
        perType.fill(0);
      }
    }
    ++depth_;
    return true;
  case 0xC:
    if (depth_ == 0) {
      return Fail("end collection without collection");
    }
    --depth_;
    return true;
  default:
    return Fail("unknown main item");
  }
}

bool Parser::DataItem(HidReportType type, std::uint32_t flags) {
  // count is checked before size, so a zero-bit field with a count of 0 is accepted.
  if (depth_ == 0) {
    return true; // outside every top-level collection: belongs to no interface path
  }
  const std::uint32_t size = global_.reportSize;
  const std::uint32_t count = global_.reportCount;
  if (count == 0) {
    return true;
  }
  if (size == 0) {
    return Fail("zero-bit field");
  }
  const std::uint8_t id = global_.reportId;
  if (id == 0) {
    sawZeroIdData_ = true;
  }
  // The current top-level collection is the last one pushed; depth_ > 0 means there is at least
  // one. One ID in two collections fails the parse because a read keeps a report only by its
  // collection's report IDs.
  const int owner = static_cast<int>(result_.collections.size()) - 1;
  if (idOwner_[id] == -1) {
    idOwner_[id] = owner;
  } else if (idOwner_[id] != owner) {
    return Fail("report ID shared by two top-level collections");
  }
  auto& collection = result_.collections.back();
  // Fields of one type and ID are laid out in order: after an item of 8 one-bit fields, a 16-bit
  // field of the same report starts at bit offset 8.
  std::uint64_t& reportBits = (*bits_.back())[static_cast<int>(type)][id];
  const std::uint64_t offset = reportBits;
  reportBits += static_cast<std::uint64_t>(size) * count;
  if (reportBits > static_cast<std::uint64_t>(kHidMaxReportBytes) * 8) {
    return Fail("report too long");
  }
  // Each ID is recorded once, padding fields included, because this runs before the padding
  // return.
  if (std::find(collection.reportIds.begin(), collection.reportIds.end(), id) ==
      collection.reportIds.end()) {
    collection.reportIds.push_back(id);
  }

  // Flag bit 0 means constant, bit 1 variable, bit 2 relative.
  const bool constant = (flags & 0x01u) != 0;
  const bool variable = (flags & 0x02u) != 0;
  if (constant && local_.usages.empty()) {
    return true; // padding
  }

  HidCapability base;
  base.type = type;
  base.reportId = id;
  base.isArray = !variable;
  // Arrays are always buttons; variable fields are buttons only when one bit wide, so 8 one-bit
  // fields are buttons and 2 eight-bit fields are values.
  base.isButton = !variable || size == 1;
  base.isAbsolute = (flags & 0x04u) == 0;
  base.bitSize = size;
  base.logicalMin = global_.logicalMin;
  base.logicalMax = global_.logicalMax;
  base.physicalMin = global_.physicalMin;
  base.physicalMax = global_.physicalMax;
  base.bitOffset = static_cast<std::uint32_t>(offset);
  // All capabilities made from one data item share this number; padding never takes one.
  base.mainItem = mainItems_++;

  std::vector<LocalUsage> usages = local_.usages;
  // A data item without usages still gets one capability, with usage 0.
  if (usages.empty()) {
    usages.push_back({0, 0, false, false});
  }
  std::vector<HidCapability> made;
  // arrayIndexBase is the running position in the array's usage list: usages {range 0x04..0x0A,
  // 0x20} give bases 0 and 7. Each capability keeps the item's full field count.
  if (!variable) {
    // An array: every usage entry is one capability over the same fields.
    std::uint32_t index = 0;
    for (const LocalUsage& u : usages) {
      HidCapability cap = base;
      cap.usagePage = PageOf(u.min, u.extended);
      cap.usageMin = static_cast<std::uint16_t>(u.min);
      cap.usageMax = static_cast<std::uint16_t>(u.max);
      cap.isRange = u.isRange;
      cap.count = count;
      cap.arrayIndexBase = index;
      index += static_cast<std::uint32_t>(cap.usageMax - cap.usageMin) + 1;
      made.push_back(cap);
    }
  } else {
    // Variable fields take the usages in order; a range takes one field per usage; the
    // last usage covers any fields left over; usages beyond the fields are dropped.
    std::uint32_t used = 0;
    // Example: 5 fields with usages {X, range 1..3}: X takes field 0, the range takes fields 1 to
    // 3 at offset + used * size, and the range capability's count grows to 4 for the field left
    // over.
    for (const LocalUsage& u : usages) {
      if (used >= count) {
        break;
      }
      HidCapability cap = base;
      cap.usagePage = PageOf(u.min, u.extended);
      cap.usageMin = static_cast<std::uint16_t>(u.min);
      cap.isRange = u.isRange;
      const std::uint32_t span = (u.max & 0xFFFFu) - (u.min & 0xFFFFu) + 1;
      const std::uint32_t take = std::min(span, count - used);
      cap.usageMax = static_cast<std::uint16_t>(cap.usageMin + take - 1);
      cap.count = take;
      cap.bitOffset = static_cast<std::uint32_t>(offset + static_cast<std::uint64_t>(used) * size);
      used += take;
      made.push_back(cap);
    }
    if (used < count) {
      made.back().count += count - used;
    }
  }
  // Both counters run across the whole descriptor, not per collection.
  capCount_ += made.size();
  if (capCount_ > kHidMaxCapabilities) {
    return Fail("too many capabilities");
  }
  if (!base.isButton) {
    for (const HidCapability& cap : made) {
      valueUsages_ += static_cast<std::size_t>(cap.usageMax - cap.usageMin) + 1;
    }
    if (valueUsages_ > kHidMaxValueUsages) {
      return Fail("too many value usages");
    }
  }
  collection.capabilities.insert(collection.capabilities.end(), made.begin(), made.end());
  return true;
}

// Returns the first value capability whose type, page and usage range match and whose report ID
// equals `id`. idMismatch tells callers that a match failed only on the ID, so they can return
// IncompatibleId instead of UsageNotFound.
const HidCapability* FindValueCap(const HidTopLevelCollection& collection, HidReportType type,
                                  std::uint16_t usagePage, std::uint16_t usage, std::uint8_t id,
                                  bool& idMismatch) {
  idMismatch = false;
  for (const HidCapability& cap : collection.capabilities) {
    if (cap.type != type || cap.isButton || cap.usagePage != usagePage || usage < cap.usageMin ||
        usage > cap.usageMax) {
      continue;
    }
    if (cap.reportId != id) {
      idMismatch = true;
      continue;
    }
    return &cap;
  }
  return nullptr;
}

} // namespace

std::size_t HidTopLevelCollection::ButtonCapCount(HidReportType type) const {
  return static_cast<std::size_t>(
      std::count_if(capabilities.begin(), capabilities.end(),
                    [type](const HidCapability& c) { return c.type == type && c.isButton; }));
}

std::size_t HidTopLevelCollection::ValueCapCount(HidReportType type) const {
  return static_cast<std::size_t>(
      std::count_if(capabilities.begin(), capabilities.end(),
                    [type](const HidCapability& c) { return c.type == type && !c.isButton; }));
}

bool HidTopLevelCollection::HasReportId(std::uint8_t id) const {
  return std::find(reportIds.begin(), reportIds.end(), id) != reportIds.end();
}

// Sums the field counts of matching button capabilities per report ID and returns the largest sum.
// An array is counted once, since all its capabilities carry the full count and sit next to each
// other: an input array of 6 fields with 3 usage entries plus 8 variable buttons under one ID
// gives 14, not 26.
std::uint32_t HidTopLevelCollection::MaxUsageListLength(HidReportType type,
                                                        std::uint16_t page) const {
  // Per report ID, since one report is all a usage list is ever filled from.
  std::array<std::uint32_t, 256> perReport{};
  bool counted = false;
  std::uint32_t countedArray = 0;
  for (const HidCapability& cap : capabilities) {
    if (cap.type != type || !cap.isButton || cap.usagePage != page) {
      continue;
    }
    if (cap.isArray) {
      // Each field of an array names one usage, whichever capability it falls in.
      if (counted && countedArray == cap.mainItem) {
        continue;
      }
      counted = true;
      countedArray = cap.mainItem;
    }
    perReport[cap.reportId] += cap.count;
  }
  return *std::max_element(perReport.begin(), perReport.end());
}

// Every call uses a fresh Parser. `out` is reset before the parse and again on failure, so a
// failed parse leaves an empty descriptor; `error` is written only on failure.
bool ParseReportDescriptor(const std::uint8_t* data, std::size_t size, HidReportDescriptor& out,
                           std::string* error) {
  out = HidReportDescriptor{};
  Parser parser;
  if (!parser.Run(data, size, out)) {
    out = HidReportDescriptor{};
    if (error != nullptr) {
      *error = parser.error;
    }
    return false;
  }
  return true;
}

// Bits are read least significant first across bytes: offset 6, size 4 over {0xC0, 0x03} takes
// bits 6 and 7 of byte 0 and bits 0 and 1 of byte 1, giving 0xF. The field must end inside
// `length` bytes.
bool ExtractBits(const std::uint8_t* data, std::size_t length, std::uint64_t bitOffset,
                 std::uint32_t bitSize, std::uint32_t& value) {
  value = 0;
  if (data == nullptr || bitSize == 0 || bitSize > 32) {
    return false;
  }
  const std::uint64_t end = bitOffset + bitSize;
  if (end > static_cast<std::uint64_t>(length) * 8) {
    return false;
  }
  std::uint64_t result = 0;
  for (std::uint32_t i = 0; i < bitSize; ++i) {
    const std::uint64_t bit = bitOffset + i;
    if ((data[bit / 8] >> (bit % 8)) & 1u) {
      result |= std::uint64_t{1} << i;
    }
  }
  value = static_cast<std::uint32_t>(result);
  return true;
}

// Appends to `usages` without clearing it. The report ID is byte 0 and field offsets count from
// byte 1.
HidStatus GetButtonUsages(const HidTopLevelCollection& collection, HidReportType type,
                          std::uint16_t usagePage, const std::uint8_t* report, std::size_t length,
                          std::vector<std::uint16_t>& usages, std::size_t maxUsages) {
  if (report == nullptr || length == 0) {
    return HidStatus::ReportTooShort;
  }
  const std::uint8_t id = report[0];
  const std::uint8_t* fields = report + 1;
  const std::size_t fieldBytes = length - 1;
  const std::vector<HidCapability>& caps = collection.capabilities;
  bool found = false;
  bool idMismatch = false;
  for (std::size_t next = 0; next < caps.size();) {
    // One main item at a time: an array's capabilities all describe the same fields, so
    // each field is read once and looked up among them.
    const std::size_t first = next;
    // The group's first capability stands for the whole group's type, button flag, report ID and
    // field layout.
    const HidCapability& cap = caps[first];
    next = first + 1;
    while (cap.isArray && next < caps.size() && caps[next].isArray &&
           caps[next].mainItem == cap.mainItem) {
      ++next;
    }
    const auto begin = caps.begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = caps.begin() + static_cast<std::ptrdiff_t>(next);
    // Skips groups of another type, value groups, and groups with no capability on the wanted
    // page.
    if (cap.type != type || !cap.isButton ||
        std::none_of(begin, end,
                     [usagePage](const HidCapability& c) { return c.usagePage == usagePage; })) {
      continue;
    }
    if (cap.reportId != id) {
      idMismatch = true;
      continue;
    }
    found = true;
    for (std::uint32_t i = 0; i < cap.count; ++i) {
      std::uint32_t raw = 0;
      const std::uint64_t at = cap.bitOffset + static_cast<std::uint64_t>(i) * cap.bitSize;
      if (cap.bitSize > 32 || !ExtractBits(fields, fieldBytes, at, cap.bitSize, raw)) {
        return HidStatus::ReportTooShort;
      }
      std::uint32_t usage = 0;
      if (cap.isArray) {
        // Sign-extend by the logical range, then select the entry of the item's list.
        std::int64_t v = raw;
        // Sign extension happens only when the logical range can be negative: with 8 bits and
        // logicalMin -1, raw 0xFF becomes -1. Values outside the logical range mean no usage.
        if (cap.logicalMin < 0 && cap.bitSize < 32 && (raw >> (cap.bitSize - 1)) != 0) {
          v = static_cast<std::int64_t>(raw) - (std::int64_t{1} << cap.bitSize);
        }
        if (v < cap.logicalMin || v > cap.logicalMax) {
          continue; // null state: no usage
        }
        // upper_bound from the second capability finds the first one whose base is past the entry,
        // and prev gives its owner: bases 0 and 7 with entry 8 pick the second capability, one
        // usage in. Entries past the end of the list, or in a stretch on another page, are
        // skipped.
        const std::int64_t entry = v - cap.logicalMin;
        // The capabilities hold consecutive stretches of the list, the first from 0.
        const auto owner = std::prev(
            std::upper_bound(begin + 1, end, entry, [](std::int64_t e, const HidCapability& c) {
              return e < static_cast<std::int64_t>(c.arrayIndexBase);
            }));
        const std::int64_t within = entry - static_cast<std::int64_t>(owner->arrayIndexBase);
        const std::int64_t span = static_cast<std::int64_t>(owner->usageMax - owner->usageMin) + 1;
        if (within >= span || owner->usagePage != usagePage) {
          continue;
        }
        usage = owner->usageMin + static_cast<std::uint32_t>(within);
      } else {
        // A set variable bit gives a usage; in a range, field i maps to usageMin + i, clamped so
        // leftover fields report usageMax.
        if (raw == 0) {
          continue;
        }
        usage =
            cap.isRange ? std::min<std::uint32_t>(cap.usageMin + i, cap.usageMax) : cap.usageMin;
      }
      // On BufferTooSmall the usages found so far stay in the vector.
      if (usages.size() >= maxUsages) {
        return HidStatus::BufferTooSmall;
      }
      usages.push_back(static_cast<std::uint16_t>(usage));
    }
  }
  // A matching group with the report's ID is Success even when no button is down, leaving the list
  // empty.
  if (!found) {
    return idMismatch ? HidStatus::IncompatibleId : HidStatus::UsageNotFound;
  }
  return HidStatus::Success;
}

// Returns the raw, unsigned bits. In a range capability the field is picked by usage - usageMin:
// usage 3 of range 1..4 with 8-bit fields is read at bitOffset + 16. Fields wider than 32 bits
// give ValueOutOfRange.
HidStatus GetUsageValue(const HidTopLevelCollection& collection, HidReportType type,
                        std::uint16_t usagePage, std::uint16_t usage, const std::uint8_t* report,
                        std::size_t length, std::uint32_t& value) {
  value = 0;
  if (report == nullptr || length == 0) {
    return HidStatus::ReportTooShort;
  }
  bool idMismatch = false;
  const HidCapability* cap =
      FindValueCap(collection, type, usagePage, usage, report[0], idMismatch);
  if (cap == nullptr) {
    return idMismatch ? HidStatus::IncompatibleId : HidStatus::UsageNotFound;
  }
  if (cap->bitSize > 32) {
    return HidStatus::ValueOutOfRange;
  }
  const std::uint32_t field = cap->isRange ? static_cast<std::uint32_t>(usage - cap->usageMin) : 0;
  const std::uint64_t at = cap->bitOffset + static_cast<std::uint64_t>(field) * cap->bitSize;
  if (!ExtractBits(report + 1, length - 1, at, cap->bitSize, value)) {
    return HidStatus::ReportTooShort;
  }
  return HidStatus::Success;
}

HidStatus GetScaledUsageValue(const HidTopLevelCollection& collection, HidReportType type,
                              std::uint16_t usagePage, std::uint16_t usage,
                              const std::uint8_t* report, std::size_t length, std::int32_t& value) {
  value = 0;
  std::uint32_t raw = 0;
  const HidStatus status = GetUsageValue(collection, type, usagePage, usage, report, length, raw);
  if (status != HidStatus::Success) {
    return status;
  }
  bool idMismatch = false;
  // The capability is looked up again to get its logical and physical ranges; an empty or inverted
  // logical range cannot be scaled.
  const HidCapability* cap =
      FindValueCap(collection, type, usagePage, usage, report[0], idMismatch);
  if (cap == nullptr || cap->logicalMin >= cap->logicalMax) {
    return HidStatus::ValueOutOfRange;
  }
  std::int64_t v = raw;
  if (cap->logicalMin < 0 && cap->bitSize < 32 && (raw >> (cap->bitSize - 1)) != 0) {
    v = static_cast<std::int64_t>(raw) - (std::int64_t{1} << cap->bitSize);
  } else if (cap->logicalMin < 0 && cap->bitSize == 32) {
    v = static_cast<std::int32_t>(raw);
  }
  if (v < cap->logicalMin || v > cap->logicalMax) {
    return HidStatus::ValueOutOfRange;
  }
  // A physical range of 0..0 means no physical range was given, so the logical range is used for
  // it.
  std::int64_t pmin = cap->physicalMin;
  std::int64_t pmax = cap->physicalMax;
  if (pmin == 0 && pmax == 0) {
    pmin = cap->logicalMin;
    pmax = cap->logicalMax;
  }
  // Both factors can approach 2^32, so the product is taken in floating point.
  const long double ratio =
      static_cast<long double>(v - cap->logicalMin) /
      static_cast<long double>(static_cast<std::int64_t>(cap->logicalMax) - cap->logicalMin);
  // Example: logical 0..255, physical 0..1000 and raw 128 give 128 / 255 * 1000 ≈ 501.96, and the
  // cast below truncates that to 501.
  const long double scaled = ratio * static_cast<long double>(pmax - pmin) + pmin;
  if (scaled < INT32_MIN || scaled > INT32_MAX) {
    return HidStatus::ValueOutOfRange;
  }
  value = static_cast<std::int32_t>(static_cast<std::int64_t>(scaled));
  return HidStatus::Success;
}

} // namespace quorvex::link
