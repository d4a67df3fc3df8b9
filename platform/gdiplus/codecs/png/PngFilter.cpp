#include "gdiplus/codecs/png/PngFilter.h"

#include <cstdint>
#include <cstring>

namespace Gdiplus::codecs {
namespace {

// |value| of a filtered byte read as signed, 0 to 128.
inline unsigned Magnitude(BYTE value) { return value < 128 ? value : 256u - value; }

// The four predicting filters of one row in a single pass, summing the
// magnitudes as it goes. Branch-free, so that the compiler can vectorise it.
struct Sums {
  std::uint32_t none = 0;
  std::uint32_t sub = 0;
  std::uint32_t up = 0;
  std::uint32_t average = 0;
  std::uint32_t paeth = 0;
};

Sums FilterAll(const BYTE* __restrict row, const BYTE* __restrict prior, std::size_t n, std::size_t bpp,
               BYTE* __restrict sub, BYTE* __restrict up, BYTE* __restrict average, BYTE* __restrict paeth) {
  Sums sums;
  // The first pixel has no left neighbour: taken as zero, Paeth predicts
  // the byte above.
  for (std::size_t i = 0; i < bpp; ++i) {
    const BYTE x = row[i];
    sub[i] = x;
    up[i] = static_cast<BYTE>(x - prior[i]);
    average[i] = static_cast<BYTE>(x - (prior[i] >> 1));
    paeth[i] = up[i];
    sums.none += Magnitude(x);
    sums.sub += Magnitude(sub[i]);
    sums.up += Magnitude(up[i]);
    sums.average += Magnitude(average[i]);
    sums.paeth += Magnitude(paeth[i]);
  }
  std::uint32_t none = 0, subSum = 0, upSum = 0, averageSum = 0, paethSum = 0;
  for (std::size_t i = bpp; i < n; ++i) {
    const int x = row[i];
    const int a = row[i - bpp];
    const int b = prior[i];
    const int c = prior[i - bpp];
    // Paeth: of a, b, c the one nearest to a + b - c, ties to a, then b.
    const int pa = b > c ? b - c : c - b;
    const int pb = a > c ? a - c : c - a;
    const int abc = a + b - 2 * c;
    const int pc = abc < 0 ? -abc : abc;
    const int nearerOfBc = pb <= pc ? b : c;
    const int predicted = pa <= pb && pa <= pc ? a : nearerOfBc;
    const auto s = static_cast<BYTE>(x - a);
    const auto u = static_cast<BYTE>(x - b);
    const auto v = static_cast<BYTE>(x - ((a + b) >> 1));
    const auto t = static_cast<BYTE>(x - predicted);
    sub[i] = s;
    up[i] = u;
    average[i] = v;
    paeth[i] = t;
    none += Magnitude(static_cast<BYTE>(x));
    subSum += Magnitude(s);
    upSum += Magnitude(u);
    averageSum += Magnitude(v);
    paethSum += Magnitude(t);
  }
  sums.none += none;
  sums.sub += subSum;
  sums.up += upSum;
  sums.average += averageSum;
  sums.paeth += paethSum;
  return sums;
}

}  // namespace

AdaptiveRowFilter::AdaptiveRowFilter(std::size_t rowBytes, std::size_t bytesPerPixel)
    : rowBytes_(rowBytes), bytesPerPixel_(bytesPerPixel), candidates_(4 * rowBytes) {}

void AdaptiveRowFilter::Filter(const BYTE* row, const BYTE* prior, BYTE* out) {
  const std::size_t n = rowBytes_;
  const std::size_t bpp = bytesPerPixel_ < n ? bytesPerPixel_ : n;
  BYTE* const sub = candidates_.data();
  BYTE* const up = sub + n;
  BYTE* const average = up + n;
  BYTE* const paeth = average + n;
  const Sums sums = FilterAll(row, prior, n, bpp, sub, up, average, paeth);

  // The smallest sum wins; ties go to the lower filter type.
  const BYTE* chosen = row;
  PngFilterType type = PngFilterType::None;
  std::uint32_t best = sums.none;
  const struct {
    std::uint32_t sum;
    const BYTE* bytes;
    PngFilterType type;
  } others[] = {{sums.sub, sub, PngFilterType::Sub},
                {sums.up, up, PngFilterType::Up},
                {sums.average, average, PngFilterType::Average},
                {sums.paeth, paeth, PngFilterType::Paeth}};
  for (const auto& candidate : others) {
    if (candidate.sum < best) {
      best = candidate.sum;
      chosen = candidate.bytes;
      type = candidate.type;
    }
  }
  out[0] = static_cast<BYTE>(type);
  std::memcpy(out + 1, chosen, n);
}

}  // namespace Gdiplus::codecs
