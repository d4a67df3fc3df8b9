#include "gdiplus/codecs/jpeg/JpegMetadata.h"

#include "gdiplus/codecs/common/ByteReader.h"
#include "gdiplus/codecs/common/ExifBlock.h"
#include "gdiplus/codecs/common/MetadataBudget.h"
#include "gdiplus/codecs/common/MetadataValues.h"
#include "gdiplus/codecs/common/XmpSizes.h"
#include "gdiplus/codecs/jpeg/JpegSegments.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace Gdiplus::codecs {
namespace {

// The most bytes one marker holds after its length field.
constexpr std::size_t kMaxMarkerPayload = 65533;
constexpr int kApp1 = JPEG_APP0 + 1;
constexpr int kApp2 = JPEG_APP0 + 2;
constexpr int kApp13 = JPEG_APP0 + 13;

// Each metadata segment starts with its identifier, NUL included.
constexpr std::string_view kExifId{"Exif\0\0", 6};
constexpr std::string_view kXmpId{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr std::string_view kXmpExtensionId{"http://ns.adobe.com/xmp/extension/\0", 35};
constexpr std::string_view kIccId{"ICC_PROFILE\0", 12};
constexpr std::string_view kPhotoshopId{"Photoshop 3.0\0", 14};

// ICC chunks carry their number and the count after the identifier.
constexpr std::size_t kIccChunkHeader = 14;
constexpr std::size_t kMaxIccChunks = 255;
constexpr std::size_t kMaxIccChunkData = kMaxMarkerPayload - kIccChunkHeader;

bool StartsWith(std::span<const BYTE> payload, std::string_view id) {
  return payload.size() >= id.size() && std::memcmp(payload.data(), id.data(), id.size()) == 0;
}

struct Segment {
  int code;
  FileBytes payload;  // after the length field
};

// The segments between the start of the file and its first scan, one at a
// time. The walk ends at the scan, or where the bytes stop looking like
// segments (libjpeg reads on past stray bytes; what lies beyond them is not
// kept).
class SegmentWalker {
 public:
  explicit SegmentWalker(FileBytes file) : reader_(file, 2) {}

  bool Next(Segment& segment) {
    const auto marker = reader_.U8();
    auto code = marker == 0xFF ? reader_.U8() : std::nullopt;
    while (code == 0xFF) code = reader_.U8();  // fill bytes
    if (!code || *code == JPEG_EOI || *code == kStartOfScan) return false;
    const auto high = reader_.U8();
    const auto low = high ? reader_.U8() : std::nullopt;
    const std::size_t length = low ? (std::size_t{*high} << 8) | *low : 0;
    const auto payload = length >= 2 ? reader_.Take(length - 2) : std::nullopt;
    if (!payload) return false;
    segment = Segment{*code, *payload};
    return true;
  }

 private:
  static constexpr BYTE kStartOfScan = 0xDA;
  ByteReader reader_;
};

// The chunks of an ICC profile, in the order of their numbers. The chunks
// make no profile once one has a number outside 1 to its count, a number
// seen before, or another count.
class IccChunks {
 public:
  // payload holds at least the chunk's header.
  void Add(std::span<const BYTE> payload) {
    const std::size_t number = payload[12];
    const std::size_t total = payload[13];
    if (total == 0 || number == 0 || number > total || (count_ != 0 && total != count_) || !chunks_[number].empty()) {
      broken_ = true;
      return;
    }
    count_ = total;
    chunks_[number] = payload.subspan(kIccChunkHeader);
    ++seen_;
  }

  // The profile, or empty when the chunks do not make one.
  std::vector<BYTE> Profile() const {
    std::vector<BYTE> profile;
    if (broken_ || seen_ != count_) return profile;
    for (std::size_t number = 1; number <= count_; ++number) {
      profile.insert(profile.end(), chunks_[number].begin(), chunks_[number].end());
    }
    return profile;
  }

 private:
  std::array<std::span<const BYTE>, kMaxIccChunks + 1> chunks_{};
  std::size_t count_ = 0;
  std::size_t seen_ = 0;
  bool broken_ = false;
};

void SetBytesOnce(PropertyItems& items, PROPID id, std::span<const BYTE> value) {
  if (items.Find(id) == nullptr) items.Set(id, PropertyTagTypeUndefined, value);
}

// The segments' items; the profile only when it is of the picture's
// colour space. A segment whose payload no longer fits in the budget is
// left out.
void ReadSegments(FileBytes file, bool colour, MetadataBudget& budget, PropertyItems& items) {
  ListEntries xmpExtension;
  std::vector<BYTE> photoshop;
  ListEntries comments;
  IccChunks icc;
  std::vector<std::vector<BYTE>> copied;
  SegmentRule rule;
  SegmentWalker walker(file);
  Segment segment{};
  while (walker.Next(segment)) {
    const FileBytes payload = segment.payload;
    const auto fits = [&] { return budget.Take(payload.size() + MetadataBudget::kEntryBytes); };
    const SegmentRole role = rule.RoleOf(segment.code, payload);
    if (role == SegmentRole::Copied) {
      if (fits()) copied.push_back(EncodeCopiedSegment(static_cast<BYTE>(segment.code), payload));
      continue;
    }
    if (role == SegmentRole::Dropped) continue;
    if (segment.code == JPEG_COM) {
      if (!payload.empty() && fits()) comments.push_back(payload);
    } else if (segment.code == kApp1 && StartsWith(payload, kExifId)) {
      if (items.Find(PropertyTagExifBlock) == nullptr && fits()) {
        SetBytesOnce(items, PropertyTagExifBlock, payload.subspan(kExifId.size()));
      }
    } else if (segment.code == kApp1 && StartsWith(payload, kXmpId)) {
      if (items.Find(PropertyTagXmpPacket) == nullptr && fits()) {
        SetBytesOnce(items, PropertyTagXmpPacket, payload.subspan(kXmpId.size()));
      }
    } else if (segment.code == kApp1 && StartsWith(payload, kXmpExtensionId)) {
      if (fits()) xmpExtension.push_back(payload.subspan(kXmpExtensionId.size()));
    } else if (segment.code == kApp2 && payload.size() >= kIccChunkHeader && StartsWith(payload, kIccId)) {
      if (fits()) icc.Add(payload);
    } else if (segment.code == kApp13 && StartsWith(payload, kPhotoshopId)) {
      if (fits()) {
        const std::span<const BYTE> resources = payload.subspan(kPhotoshopId.size());
        photoshop.insert(photoshop.end(), resources.begin(), resources.end());
      }
    }
  }
  if (!xmpExtension.empty()) SetRecord(items, PropertyTagXmpExtension, EncodeList(xmpExtension));
  if (!photoshop.empty()) items.Set(PropertyTagPhotoshopResources, PropertyTagTypeUndefined, photoshop);
  if (!comments.empty()) SetRecord(items, PropertyTagComments, EncodeList(comments));
  if (!copied.empty()) {
    const ListEntries entries(copied.begin(), copied.end());
    SetRecord(items, PropertyTagJpegSegments, EncodeList(entries));
  }
  const std::vector<BYTE> profile = icc.Profile();
  if (ProfileIsFor(profile, colour ? "RGB " : "GRAY")) items.Set(PropertyTagICCProfile, PropertyTagTypeByte, profile);
}

const JQUANT_TBL* TableOf(const jpeg_decompress_struct& cinfo, int component) {
  const jpeg_component_info& info = cinfo.comp_info[component];
  if (info.quant_table != nullptr) return info.quant_table;
  return info.quant_tbl_no >= 0 && info.quant_tbl_no < NUM_QUANT_TBLS ? cinfo.quant_tbl_ptrs[info.quant_tbl_no]
                                                                      : nullptr;
}

void SetTable(PropertyItems& items, PROPID id, const JQUANT_TBL* table) {
  if (table == nullptr) return;
  std::array<std::uint16_t, DCTSIZE2> steps{};
  std::copy(std::begin(table->quantval), std::end(table->quantval), steps.begin());
  SetShorts(items, id, steps);
}

void ReadQuality(const jpeg_decompress_struct& cinfo, PropertyItems& items) {
  SetTable(items, PropertyTagLuminanceTable, TableOf(cinfo, 0));
  if (cinfo.num_components > 1) SetTable(items, PropertyTagChrominanceTable, TableOf(cinfo, 1));
  std::vector<BYTE> sampling;
  for (int component = 0; component < cinfo.num_components; ++component) {
    sampling.push_back(static_cast<BYTE>(cinfo.comp_info[component].h_samp_factor));
    sampling.push_back(static_cast<BYTE>(cinfo.comp_info[component].v_samp_factor));
  }
  items.Set(PropertyTagJpegSampling, PropertyTagTypeByte, sampling);
}

void ReadDensity(const jpeg_decompress_struct& cinfo, PropertyItems& items) {
  if (cinfo.saw_JFIF_marker) {
    const std::array<BYTE, 2> version{cinfo.JFIF_major_version, cinfo.JFIF_minor_version};
    items.Set(PropertyTagJfifVersion, PropertyTagTypeByte, version);
  }
  if (!cinfo.saw_JFIF_marker || cinfo.X_density == 0 || cinfo.Y_density == 0 || cinfo.density_unit > 2) return;
  constexpr Resolution::Unit kUnits[] = {Resolution::Unit::None, Resolution::Unit::Inch, Resolution::Unit::Centimetre};
  SetResolution(items, kUnits[cinfo.density_unit], cinfo.X_density, cinfo.Y_density);
}

// A layout of three components libjpeg writes: factors 1 to 4, each a
// whole fraction of the largest, at most 10 blocks in a unit.
std::optional<std::array<int, 6>> WritableSampling(std::span<const BYTE> factors) {
  if (factors.size() < 6) return std::nullopt;
  std::array<int, 6> sampling{};
  std::copy(factors.begin(), factors.begin() + 6, sampling.begin());
  int largestH = 0;
  int largestV = 0;
  int blocks = 0;
  for (int component = 0; component < 3; ++component) {
    const int h = sampling[2 * component];
    const int v = sampling[2 * component + 1];
    if (h < 1 || h > MAX_SAMP_FACTOR || v < 1 || v > MAX_SAMP_FACTOR) return std::nullopt;
    largestH = std::max(largestH, h);
    largestV = std::max(largestV, v);
    blocks += h * v;
  }
  if (blocks > C_MAX_BLOCKS_IN_MCU) return std::nullopt;
  for (int component = 0; component < 3; ++component) {
    if (largestH % sampling[2 * component] != 0 || largestV % sampling[2 * component + 1] != 0) return std::nullopt;
  }
  return sampling;
}

std::optional<std::array<unsigned int, 64>> TableFrom(const PropertyItems& items, PROPID id) {
  const auto steps = ShortsOf(items, id, DCTSIZE2);
  if (!steps) return std::nullopt;
  std::array<unsigned int, 64> table{};
  std::copy(steps->begin(), steps->end(), table.begin());
  return table;
}

UINT16 DensityValue(double value) { return static_cast<UINT16>(std::clamp(std::round(value), 1.0, 65535.0)); }

void PlanDensity(const PropertyItems& items, JpegWritePlan& plan) {
  const auto resolution = ResolutionOf(items);
  // A file that carried EXIF and no density keeps going without a JFIF header.
  plan.writeJfif = resolution.has_value() || items.Find(PropertyTagExifBlock) == nullptr;
  if (!resolution) return;
  plan.densityUnit = resolution->unit == Resolution::Unit::Inch         ? 1
                     : resolution->unit == Resolution::Unit::Centimetre ? 2
                                                                        : 0;
  plan.xDensity = DensityValue(resolution->x);
  plan.yDensity = DensityValue(resolution->y);
}

// The JFIF version of the source, where libjpeg writes it (1.0x).
void PlanJfifVersion(const PropertyItems& items, JpegWritePlan& plan) {
  const std::span<const BYTE> version = BytesOf(items, PropertyTagJfifVersion);
  if (version.size() == 2 && version[0] == 1) plan.jfifVersion = {version[0], version[1]};
}

// The copied segments, the Adobe one as the written file needs it.
void PlanCopiedSegments(const PropertyItems& items, bool colour, JpegWritePlan& plan) {
  const int sourceComponents = static_cast<int>(BytesOf(items, PropertyTagJpegSampling).size() / 2);
  for (const CopiedSegment& segment : CopiedSegmentsOf(items)) {
    if (!IsAdobeSegment(segment)) {
      plan.copied.push_back(segment);
    } else if (plan.adobe.empty()) {
      plan.adobe = AdobeSegmentFor(segment.payload, sourceComponents, colour ? 3 : 1);
      if (!plan.adobe.empty()) plan.copied.push_back({segment.code, plan.adobe});
    }
  }
  plan.trailer = BytesOf(items, PropertyTagJpegTrailer);
}

// Segments of one kind: the identifier, then as much of the data as fits,
// as often as it takes. May jump.
void WriteSegments(jpeg_compress_struct& cinfo, int code, std::string_view id, std::span<const BYTE> data) {
  const std::size_t room = kMaxMarkerPayload - id.size();
  do {
    const std::span<const BYTE> part = data.first(std::min(data.size(), room));
    jpeg_write_m_header(&cinfo, code, static_cast<unsigned>(id.size() + part.size()));
    for (const char byte : id) jpeg_write_m_byte(&cinfo, static_cast<unsigned char>(byte));
    for (const BYTE byte : part) jpeg_write_m_byte(&cinfo, byte);
    data = data.subspan(part.size());
  } while (!data.empty());
}

}  // namespace

void ReadJpegMetadata(FileBytes file, const jpeg_decompress_struct& cinfo, bool colour, std::size_t maxMetadataBytes,
                      PropertyItems& items) {
  ReadDensity(cinfo, items);
  MetadataBudget budget(maxMetadataBytes);
  ReadSegments(file, colour, budget, items);
  // The trailer is kept only whole, and only when it fits in what the
  // segments left of the room.
  if (const std::vector<BYTE> trailer = TrailerOf(file, budget.Left());
      !trailer.empty() && budget.Take(trailer.size())) {
    items.Set(PropertyTagJpegTrailer, PropertyTagTypeUndefined, trailer);
  }
  if (const auto orientation = exif::ReadOrientation(BytesOf(items, PropertyTagExifBlock))) {
    const std::array<std::uint16_t, 1> value{*orientation};
    SetShorts(items, PropertyTagOrientation, value);
  }
  ReadQuality(cinfo, items);
}

JpegWritePlan PlanJpegMetadata(const GpBitmap& bitmap, bool colour) {
  const PropertyItems& items = bitmap.Properties();
  JpegWritePlan plan;
  plan.items = &items;
  PlanDensity(items, plan);
  PlanJfifVersion(items, plan);
  plan.photoshop = PhotoshopWithoutThumbnail(BytesOf(items, PropertyTagPhotoshopResources));
  if (const std::span<const BYTE> xmp = BytesOf(items, PropertyTagXmpPacket); !xmp.empty()) {
    plan.xmp = xmp::WithPictureSize(xmp, static_cast<std::uint32_t>(bitmap.Width()),
                                    static_cast<std::uint32_t>(bitmap.Height()));
    // A packet that its new digits push past one segment goes as it was.
    if (plan.xmp.size() > kMaxMarkerPayload - kXmpId.size()) plan.xmp.assign(xmp.begin(), xmp.end());
  }
  PlanCopiedSegments(items, colour, plan);
  plan.luminance = TableFrom(items, PropertyTagLuminanceTable);
  plan.chrominance = TableFrom(items, PropertyTagChrominanceTable);
  if (colour) plan.sampling = WritableSampling(BytesOf(items, PropertyTagJpegSampling));
  if (const std::span<const BYTE> exif = BytesOf(items, PropertyTagExifBlock); !exif.empty()) {
    plan.exif =
        exif::UpdatedBlock(exif, {ShortOf(items, PropertyTagOrientation), static_cast<std::uint32_t>(bitmap.Width()),
                                  static_cast<std::uint32_t>(bitmap.Height())});
    if (plan.exif.size() > kMaxMarkerPayload - kExifId.size()) plan.exif.clear();
  }
  const std::span<const BYTE> profile = BytesOf(items, PropertyTagICCProfile);
  if (ProfileIsFor(profile, colour ? "RGB " : "GRAY") && profile.size() <= kMaxIccChunks * kMaxIccChunkData) {
    plan.profile = profile;
  }
  return plan;
}

void ApplyJpegPlan(jpeg_compress_struct& cinfo, const JpegWritePlan& plan, int defaultQuality) {
  cinfo.write_JFIF_header = plan.writeJfif ? TRUE : FALSE;
  cinfo.density_unit = plan.densityUnit;
  cinfo.X_density = plan.xDensity;
  cinfo.Y_density = plan.yDensity;
  if (plan.jfifVersion) {
    cinfo.JFIF_major_version = (*plan.jfifVersion)[0];
    cinfo.JFIF_minor_version = (*plan.jfifVersion)[1];
  }
  if (plan.luminance) {
    // The source's own steps, held to what a baseline file can store.
    jpeg_add_quant_table(&cinfo, 0, plan.luminance->data(), 100, TRUE);
    jpeg_add_quant_table(&cinfo, 1, (plan.chrominance ? plan.chrominance : plan.luminance)->data(), 100, TRUE);
  } else {
    jpeg_set_quality(&cinfo, defaultQuality, TRUE);
  }
  if (plan.sampling && cinfo.num_components == 3) {
    for (int component = 0; component < 3; ++component) {
      cinfo.comp_info[component].h_samp_factor = (*plan.sampling)[2 * component];
      cinfo.comp_info[component].v_samp_factor = (*plan.sampling)[2 * component + 1];
    }
  }
}

void AppendJpegTrailer(const JpegWritePlan& plan, std::vector<BYTE>& file) {
  file.insert(file.end(), plan.trailer.begin(), plan.trailer.end());
}

void WriteJpegMarkers(jpeg_compress_struct& cinfo, const JpegWritePlan& plan) {
  // EXIF and XMP first, as readers look for them right after the start.
  const PropertyItems& items = *plan.items;
  if (!plan.exif.empty()) WriteSegments(cinfo, kApp1, kExifId, plan.exif);
  // The main XMP packet must fit one segment; a longer one has no place.
  if (!plan.xmp.empty() && plan.xmp.size() <= kMaxMarkerPayload - kXmpId.size()) {
    WriteSegments(cinfo, kApp1, kXmpId, plan.xmp);
  }
  for (const std::span<const BYTE> part :
       RecordOf(items, PropertyTagXmpExtension, DecodeList).value_or(ListEntries{})) {
    if (part.size() <= kMaxMarkerPayload - kXmpExtensionId.size()) {
      WriteSegments(cinfo, kApp1, kXmpExtensionId, part);
    }
  }
  if (!plan.profile.empty()) {
    jpeg_write_icc_profile(&cinfo, plan.profile.data(), static_cast<unsigned>(plan.profile.size()));
  }
  if (!plan.photoshop.empty()) WriteSegments(cinfo, kApp13, kPhotoshopId, plan.photoshop);
  for (const CopiedSegment& segment : plan.copied) {
    jpeg_write_m_header(&cinfo, segment.code, static_cast<unsigned>(segment.payload.size()));
    for (const BYTE byte : segment.payload) jpeg_write_m_byte(&cinfo, byte);
  }
  for (const std::span<const BYTE> comment : RecordOf(items, PropertyTagComments, DecodeList).value_or(ListEntries{})) {
    if (!comment.empty()) WriteSegments(cinfo, JPEG_COM, {}, comment);
  }
}

}  // namespace Gdiplus::codecs
