// A crop of a JPEG file written from the file's own coded blocks: the
// quantised coefficients of every kept block go into the new file as they
// are, so the crop loses nothing to a second quantisation. It needs the
// crop's first column and row on the file's grid of coding units (8 or 16
// pixels); its right and bottom edges may fall anywhere, the last blocks
// kept whole and the frame header giving the exact size, as JPEG allows.
//
// The blocks are moved towards the top left inside the arrays they were
// read into (a block only ever moves to a place at or before its own, in
// row order), so the file's coefficients are held once, in memory the
// engine hands over where it can. The metadata is
// planned from the crop's items as for a crop coded anew (JpegMetadata.h):
// the same segments, the same patched EXIF, no thumbnail. A progressive
// or arithmetic-coded source comes back baseline with optimised Huffman
// tables.
#include "gdiplus/codecs/common/Codecs.h"
#include "gdiplus/codecs/common/GrayRamp.h"
#include "gdiplus/codecs/jpeg/JpegErrors.h"
#include "gdiplus/codecs/jpeg/JpegMetadata.h"
#include "gdiplus/codecs/jpeg/JpegVectorDestination.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>

namespace Gdiplus::codecs {
namespace {

// The source's block arrays, laid out in memory the engine hands over (a
// block of pixel memory, whose pages are already there) instead of fresh
// memory from libjpeg: first touches of fresh pages cost more than reading
// the blocks. libjpeg asks for, lays out and reaches its arrays through
// the calls of its memory manager, which these stand in for; an array
// they do not hold goes to libjpeg's own calls.
struct OwnBlockArray {
  JDIMENSION blocksPerRow = 0;
  JDIMENSION rows = 0;
  bool preZero = false;
  JBLOCKROW* rowStarts = nullptr;  // from libjpeg's pool for the image
};

struct BlockStore {
  std::span<BYTE> memory;
  OwnBlockArray arrays[MAX_COMPONENTS];
  int count = 0;
  jvirt_barray_ptr (*request)(j_common_ptr, int, boolean, JDIMENSION, JDIMENSION, JDIMENSION) = nullptr;
  void (*realize)(j_common_ptr) = nullptr;
  JBLOCKARRAY (*access)(j_common_ptr, jvirt_barray_ptr, JDIMENSION, JDIMENSION, boolean) = nullptr;

  OwnBlockArray* Find(jvirt_barray_ptr array) {
    for (int i = 0; i < count; ++i) {
      if (reinterpret_cast<jvirt_barray_ptr>(&arrays[i]) == array) return &arrays[i];
    }
    return nullptr;
  }
};

BlockStore& StoreOf(j_common_ptr cinfo) { return *static_cast<BlockStore*>(cinfo->client_data); }

jvirt_barray_ptr RequestBlocks(j_common_ptr cinfo, int pool, boolean preZero, JDIMENSION blocksPerRow, JDIMENSION rows,
                               JDIMENSION maxAccess) {
  BlockStore& store = StoreOf(cinfo);
  if (pool != JPOOL_IMAGE || store.count == MAX_COMPONENTS) {
    return store.request(cinfo, pool, preZero, blocksPerRow, rows, maxAccess);
  }
  OwnBlockArray& array = store.arrays[store.count++];
  array = OwnBlockArray{blocksPerRow, rows, preZero != 0, nullptr};
  return reinterpret_cast<jvirt_barray_ptr>(&array);
}

void RealizeBlocks(j_common_ptr cinfo) {
  BlockStore& store = StoreOf(cinfo);
  store.realize(cinfo);
  std::size_t used = 0;
  for (int i = 0; i < store.count; ++i) {
    OwnBlockArray& array = store.arrays[i];
    if (array.rowStarts != nullptr) continue;
    const std::size_t rowBytes = std::size_t{array.blocksPerRow} * sizeof(JBLOCK);
    if (array.rows != 0 && rowBytes > (store.memory.size() - used) / array.rows) FailJpeg(cinfo, OutOfMemory);
    BYTE* first = store.memory.data() + used;
    array.rowStarts = static_cast<JBLOCKROW*>(
        (*cinfo->mem->alloc_large)(cinfo, JPOOL_IMAGE, std::max<std::size_t>(array.rows, 1) * sizeof(JBLOCKROW)));
    for (JDIMENSION row = 0; row < array.rows; ++row) {
      array.rowStarts[row] = reinterpret_cast<JBLOCKROW>(first + row * rowBytes);
    }
    if (array.preZero) std::memset(first, 0, rowBytes * array.rows);
    used += rowBytes * array.rows;
  }
}

JBLOCKARRAY AccessBlocks(j_common_ptr cinfo, jvirt_barray_ptr pointer, JDIMENSION firstRow, JDIMENSION rows,
                         boolean writable) {
  BlockStore& store = StoreOf(cinfo);
  OwnBlockArray* array = store.Find(pointer);
  if (array == nullptr) return store.access(cinfo, pointer, firstRow, rows, writable);
  if (array->rowStarts == nullptr || firstRow > array->rows || rows > array->rows - firstRow) {
    FailJpeg(cinfo, GenericError);
  }
  return array->rowStarts + firstRow;
}

// Puts the store under both sides: the reader lays out the arrays, the
// writer reaches them.
void UseBlockStore(BlockStore& store, jpeg_decompress_struct& source, jpeg_compress_struct& target) {
  if (store.memory.empty()) return;
  store.request = source.mem->request_virt_barray;
  store.realize = source.mem->realize_virt_arrays;
  store.access = source.mem->access_virt_barray;
  source.client_data = &store;
  target.client_data = &store;
  source.mem->request_virt_barray = RequestBlocks;
  source.mem->realize_virt_arrays = RealizeBlocks;
  source.mem->access_virt_barray = AccessBlocks;
  target.mem->access_virt_barray = AccessBlocks;
}

// The reader of the source and the writer of the crop; the writer's arrays
// are the reader's, so the reader lives until the writer is done.
struct LosslessCrop {
  BlockStore store;
  jpeg_decompress_struct source{};
  JpegErrorManager sourceErrors{};
  jpeg_compress_struct target{};
  JpegErrorManager targetErrors{};
  JpegVectorDestination destination{};
  std::vector<BYTE> output;

  LosslessCrop() = default;
  LosslessCrop(const LosslessCrop&) = delete;
  LosslessCrop& operator=(const LosslessCrop&) = delete;
  ~LosslessCrop() {
    jpeg_destroy_compress(&target);
    jpeg_destroy_decompress(&source);
  }
};

// Whether the bitmap is a picture this file's blocks can stand for: colour
// for a YCbCr file, an 8-bit gray ramp for a gray one. Other colour spaces
// are coded anew, as the encoder writes them (YCbCr).
bool SameKindOfPicture(const jpeg_decompress_struct& cinfo, const GpBitmap& crop) {
  if (cinfo.jpeg_color_space == JCS_YCbCr && cinfo.num_components == 3) {
    return crop.Format() == PixelFormat32bppARGB;
  }
  if (cinfo.jpeg_color_space == JCS_GRAYSCALE && cinfo.num_components == 1) {
    return crop.Format() == PixelFormat8bppIndexed && GrayRampDepth(crop.Palette()) == 8;
  }
  return false;
}

// Whether the crop starts on the file's grid and lies inside the image.
bool OnTheGrid(const jpeg_decompress_struct& cinfo, const GpBitmap& crop, INT left, INT top) {
  const std::int64_t unitWidth = std::int64_t{cinfo.max_h_samp_factor} * DCTSIZE;
  const std::int64_t unitHeight = std::int64_t{cinfo.max_v_samp_factor} * DCTSIZE;
  return left >= 0 && top >= 0 && left % unitWidth == 0 && top % unitHeight == 0 &&
         std::int64_t{left} + crop.Width() <= cinfo.image_width &&
         std::int64_t{top} + crop.Height() <= cinfo.image_height;
}

// Moves each component's kept blocks to the top left of its array: the
// block at (column + units across, row + units down) of the source goes
// to (column, row), for every block the crop's size needs.
void MoveKeptBlocks(jpeg_decompress_struct& source, jvirt_barray_ptr* arrays, const jpeg_compress_struct& target,
                    INT left, INT top) {
  const auto common = reinterpret_cast<j_common_ptr>(&source);
  const JDIMENSION unitsAcross = static_cast<JDIMENSION>(left) / (source.max_h_samp_factor * DCTSIZE);
  const JDIMENSION unitsDown = static_cast<JDIMENSION>(top) / (source.max_v_samp_factor * DCTSIZE);
  if (unitsAcross == 0 && unitsDown == 0) return;
  for (int component = 0; component < source.num_components; ++component) {
    const jpeg_component_info& from = source.comp_info[component];
    const jpeg_component_info& to = target.comp_info[component];
    const JDIMENSION columnShift = unitsAcross * static_cast<JDIMENSION>(from.h_samp_factor);
    const JDIMENSION rowShift = unitsDown * static_cast<JDIMENSION>(from.v_samp_factor);
    const std::size_t rowBytes = static_cast<std::size_t>(to.width_in_blocks) * sizeof(JBLOCK);
    for (JDIMENSION row = 0; row < to.height_in_blocks; ++row) {
      // Each access hands out one row; the arrays are wholly in memory, so
      // the row read stays where it is while the row written is fetched.
      JBLOCKROW kept = (*source.mem->access_virt_barray)(common, arrays[component], row + rowShift, 1, FALSE)[0];
      JBLOCKROW place = (*source.mem->access_virt_barray)(common, arrays[component], row, 1, TRUE)[0];
      std::memmove(place, kept + columnShift, rowBytes);
    }
  }
}

// The crop takes at most about the source's bytes, so the first buffer is
// that large and seldom grows.
void UseDestination(LosslessCrop& run, std::size_t expected) {
  UseVectorDestination(run.target, run.destination, run.output, expected);
}

// The frame and JFIF fields of the crop: the source's tables and sampling
// (libjpeg copies them), the crop's size, the plan's density and version.
void SetUpTarget(jpeg_compress_struct& target, jpeg_decompress_struct& source, const GpBitmap& crop,
                 const JpegWritePlan& plan) {
  jpeg_copy_critical_parameters(&source, &target);
  target.image_width = static_cast<JDIMENSION>(crop.Width());
  target.image_height = static_cast<JDIMENSION>(crop.Height());
  target.write_JFIF_header = plan.writeJfif ? TRUE : FALSE;
  target.write_Adobe_marker = FALSE;  // the plan's copied segments carry it
  target.density_unit = plan.densityUnit;
  target.X_density = plan.xDensity;
  target.Y_density = plan.yDensity;
  if (plan.jfifVersion) {
    target.JFIF_major_version = (*plan.jfifVersion)[0];
    target.JFIF_minor_version = (*plan.jfifVersion)[1];
  }
  target.arith_code = FALSE;  // Huffman coding, which every reader takes
  target.optimize_coding = TRUE;
}

// The setjmp frames: errors of either side come back here. NotImplemented
// when the file cannot give this crop losslessly.
Status RunCrop(LosslessCrop& run, FileBytes file, const GpBitmap& crop, INT left, INT top, const JpegWritePlan& plan,
               const EngineLimits& limits) {
  run.source.err = InstallJpegErrorManager(run.sourceErrors, NotImplemented);
  run.target.err = InstallJpegErrorManager(run.targetErrors, GenericError);
  if (setjmp(run.sourceErrors.jump)) return run.sourceErrors.status;
  if (setjmp(run.targetErrors.jump)) return run.targetErrors.status;

  jpeg_create_decompress(&run.source);
  jpeg_create_compress(&run.target);
  UseBlockStore(run.store, run.source, run.target);
  run.source.mem->max_memory_to_use = static_cast<long>(limits.maxJpegMemoryBytes);
  jpeg_mem_src(&run.source, file.data(), static_cast<unsigned long>(file.size()));
  if (jpeg_read_header(&run.source, TRUE) != JPEG_HEADER_OK) return NotImplemented;
  if (run.source.data_precision != 8 || !SameKindOfPicture(run.source, crop) ||
      !OnTheGrid(run.source, crop, left, top)) {
    return NotImplemented;
  }
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&run.source);
  if (arrays == nullptr) return NotImplemented;

  UseDestination(run, file.size() + file.size() / 16);
  SetUpTarget(run.target, run.source, crop, plan);
  jpeg_write_coefficients(&run.target, arrays);
  MoveKeptBlocks(run.source, arrays, run.target, left, top);
  WriteJpegMarkers(run.target, plan);
  jpeg_finish_compress(&run.target);
  jpeg_finish_decompress(&run.source);
  return Ok;
}

}  // namespace

std::optional<CropGrid> JpegCropGrid(FileBytes file) {
  // The frame header: SOF0 to SOF15 but DHT (C4), JPG (C8) and DAC (CC).
  std::size_t at = 2;
  while (at + 4 <= file.size() && file[at] == 0xFF) {
    const BYTE marker = file[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const std::size_t length = (std::size_t{file[at + 2]} << 8) | file[at + 3];
    if (length < 2 || at + 2 + length > file.size()) return std::nullopt;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      const BYTE* header = file.data() + at + 4;
      const std::size_t headerBytes = length - 2;
      if (headerBytes < 6) return std::nullopt;
      const int components = header[5];
      if (components < 1 || headerBytes < 6 + 3 * static_cast<std::size_t>(components)) return std::nullopt;
      int horizontal = 1;
      int vertical = 1;
      for (int component = 0; component < components; ++component) {
        const BYTE factors = header[6 + 3 * component + 1];
        horizontal = std::max(horizontal, factors >> 4);
        vertical = std::max(vertical, factors & 0x0F);
      }
      // The blocks libjpeg keeps of each component: whole coding units.
      const std::uint64_t height = (std::uint64_t{header[1]} << 8) | header[2];
      const std::uint64_t width = (std::uint64_t{header[3]} << 8) | header[4];
      const auto blocksOf = [](std::uint64_t pixels, int factor, int most) {
        const std::uint64_t blocks =
            (pixels * factor + std::uint64_t(most) * DCTSIZE - 1) / (std::uint64_t(most) * DCTSIZE);
        return (blocks + factor - 1) / factor * factor;
      };
      std::uint64_t bytes = 0;
      for (int component = 0; component < components; ++component) {
        const BYTE factors = header[6 + 3 * component + 1];
        const int h = std::max(1, factors >> 4);
        const int v = std::max(1, factors & 0x0F);
        bytes += blocksOf(width, h, horizontal) * blocksOf(height, v, vertical) * sizeof(JBLOCK);
      }
      return CropGrid{horizontal * DCTSIZE, vertical * DCTSIZE, bytes};
    }
    if (marker == 0xDA || marker == 0xD9) return std::nullopt;  // scan or end before a frame
    at += 2 + length;
  }
  return std::nullopt;
}

Status EncodeJpegCrop(FileBytes file, const GpBitmap& crop, INT left, INT top, const EngineLimits& limits,
                      std::span<BYTE> blockMemory, std::vector<BYTE>& out) {
  if (!IsJpeg(file)) return NotImplemented;
  try {
    const JpegWritePlan plan = PlanJpegMetadata(crop, crop.Format() == PixelFormat32bppARGB);
    LosslessCrop run;
    run.store.memory = blockMemory;
    if (const Status status = RunCrop(run, file, crop, left, top, plan, limits); status != Ok) return status;
    out.swap(run.output);
    AppendJpegTrailer(plan, out);
    return Ok;
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
}

}  // namespace Gdiplus::codecs
