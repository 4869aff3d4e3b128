// Report descriptors from devices are outside data: any byte string must parse or be
// refused without reading out of bounds, what parses must be self-consistent, and what
// it implies for its users must stay within the published limits.
//
// Input: a two-byte little-endian length, that many bytes of descriptor (fewer when the
// input ends first), then a report (report-ID byte first) to extract from whatever
// parsed.

#include "link/HidReportDescriptor.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace quorvex::link;

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// Every usage list of this page must hold what one report can name, so an extraction
// sized by MaxUsageListLength never runs out of room.
void ExtractButtons(const HidTopLevelCollection& collection, HidReportType type, std::uint16_t page,
                    const std::uint8_t* report, std::size_t length) {
  const std::uint32_t room = collection.MaxUsageListLength(type, page);
  const std::uint16_t reportLength = collection.reportLength[static_cast<int>(type)];
  Check(reportLength > 0 && room <= static_cast<std::uint32_t>(reportLength - 1) * 8);
  std::vector<std::uint16_t> usages;
  const HidStatus status = GetButtonUsages(collection, type, page, report, length, usages, room);
  Check(status != HidStatus::BufferTooSmall && usages.size() <= room);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  const std::size_t declared = data[0] | static_cast<std::size_t>(data[1]) << 8;
  const std::uint8_t* descriptor = data + 2;
  const std::size_t descriptorSize = declared < size - 2 ? declared : size - 2;
  const std::uint8_t* report = descriptor + descriptorSize;
  const std::size_t reportSize = size - 2 - descriptorSize;

  HidReportDescriptor parsed;
  if (!ParseReportDescriptor(descriptor, descriptorSize, parsed)) {
    Check(parsed.collections.empty());
    return 0;
  }
  std::size_t capabilities = 0;
  std::size_t valueUsages = 0;
  std::size_t usageListEntries = 0;
  for (const auto& collection : parsed.collections) {
    capabilities += collection.capabilities.size();
    for (const auto& cap : collection.capabilities) {
      // Every field lies inside its report as the lengths describe it.
      const std::uint64_t end = cap.bitOffset + static_cast<std::uint64_t>(cap.bitSize) * cap.count;
      const std::uint16_t length = collection.reportLength[static_cast<int>(cap.type)];
      Check(length != 0 && length <= kHidMaxReportBytes + 1 &&
            end <= static_cast<std::uint64_t>(length - 1) * 8 && cap.usageMin <= cap.usageMax);
      if (cap.isButton) {
        usageListEntries += collection.MaxUsageListLength(cap.type, cap.usagePage);
      } else {
        valueUsages += static_cast<std::size_t>(cap.usageMax - cap.usageMin) + 1;
      }
    }
  }
  Check(capabilities <= kHidMaxCapabilities && valueUsages <= kHidMaxValueUsages &&
        usageListEntries <= kHidMaxUsageListEntries);

  // Extraction from the rest of the input: once per page (as a user fills one usage
  // list per page) and once per value capability.
  for (const auto& collection : parsed.collections) {
    for (std::size_t i = 0; i < collection.capabilities.size(); ++i) {
      const HidCapability& cap = collection.capabilities[i];
      if (cap.isButton) {
        const bool pageSeen = i > 0 && collection.capabilities[i - 1].isButton &&
                              collection.capabilities[i - 1].type == cap.type &&
                              collection.capabilities[i - 1].usagePage == cap.usagePage;
        if (!pageSeen) {
          ExtractButtons(collection, cap.type, cap.usagePage, report, reportSize);
        }
        continue;
      }
      std::uint32_t raw = 0;
      std::int32_t scaled = 0;
      GetUsageValue(collection, cap.type, cap.usagePage, cap.usageMax, report, reportSize, raw);
      GetScaledUsageValue(collection, cap.type, cap.usagePage, cap.usageMin, report, reportSize,
                          scaled);
    }
  }
  return 0;
}
