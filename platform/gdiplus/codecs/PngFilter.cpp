/*
 * Picks a PNG filter for each row by building all four filtered versions and comparing them with
 * the plain row. The version with the smallest sum of magnitudes wins, a common heuristic for what
 * will compress well. The candidate buffer is reused from row to row, so one filter object can't
 * serve two threads at once.
 */
#include "gdiplus/codecs/PngFilter.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Gdiplus::codecs {
namespace {

// Ties go to left, then above, as PNG decoders expect. Left 10, above 20 and upper left 15
// estimate 15, so the upper left is returned.
BYTE PaethPredictor(BYTE left, BYTE above, BYTE upperLeft) {
  const int estimate = left + above - upperLeft;
  const int toLeft = std::abs(estimate - left);
  const int toAbove = std::abs(estimate - above);
  const int toUpperLeft = std::abs(estimate - upperLeft);
  if (toLeft <= toAbove && toLeft <= toUpperLeft) return left;
  return toAbove <= toUpperLeft ? above : upperLeft;
}

// Reads bytes as signed differences: 3 and 253 (-3) both count 3.
std::uint64_t SumOfMagnitudes(const BYTE* bytes, std::size_t count) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += bytes[i] < 128 ? bytes[i] : 256u - bytes[i];
  return sum;
}

}  // namespace

AdaptiveRowFilter::AdaptiveRowFilter(std::size_t rowBytes, std::size_t bytesPerPixel)
    : rowBytes_(rowBytes), bytesPerPixel_(bytesPerPixel), candidates_(4 * rowBytes) {}

void AdaptiveRowFilter::Filter(const BYTE* row, const BYTE* prior, BYTE* out) {
  const std::size_t n = rowBytes_;
  // Keeps the first loop inside rows shorter than one pixel.
  const std::size_t bpp = bytesPerPixel_ < n ? bytesPerPixel_ : n;
  BYTE* const sub = candidates_.data();
  BYTE* const up = sub + n;
  BYTE* const average = up + n;
  BYTE* const paeth = average + n;

  // The first pixel has no left neighbour (taken as zero).
  for (std::size_t i = 0; i < bpp; ++i) {
    sub[i] = row[i];
    up[i] = static_cast<BYTE>(row[i] - prior[i]);
    average[i] = static_cast<BYTE>(row[i] - (prior[i] >> 1));
    // With left and upper left zero, the Paeth predictor is always the byte above.
    paeth[i] = static_cast<BYTE>(row[i] - prior[i]);
  }
  for (std::size_t i = bpp; i < n; ++i) sub[i] = static_cast<BYTE>(row[i] - row[i - bpp]);
  for (std::size_t i = bpp; i < n; ++i) up[i] = static_cast<BYTE>(row[i] - prior[i]);
  for (std::size_t i = bpp; i < n; ++i) {
    // The sum is an int, so 255 + 255 halves to 255 without wrapping.
    average[i] = static_cast<BYTE>(row[i] - ((row[i - bpp] + prior[i]) >> 1));
  }
  for (std::size_t i = bpp; i < n; ++i) {
    paeth[i] = static_cast<BYTE>(row[i] - PaethPredictor(row[i - bpp], prior[i], prior[i - bpp]));
  }

  const BYTE* chosen = row;
  PngFilterType type = PngFilterType::None;
  std::uint64_t best = SumOfMagnitudes(row, n);
  const struct {
    const BYTE* bytes;
    PngFilterType type;
  } others[] = {{sub, PngFilterType::Sub}, {up, PngFilterType::Up}, {average, PngFilterType::Average},
                {paeth, PngFilterType::Paeth}};
  for (const auto& candidate : others) {
    const std::uint64_t sum = SumOfMagnitudes(candidate.bytes, n);
    // Strictly less, so on a tie the earlier type stays, None first of all.
    if (sum < best) {
      best = sum;
      chosen = candidate.bytes;
      type = candidate.type;
    }
  }
  out[0] = static_cast<BYTE>(type);
  // out must hold n + 1 bytes.
  std::memcpy(out + 1, chosen, n);
}

}  // namespace Gdiplus::codecs
