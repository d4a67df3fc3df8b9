#include "gdiplus/codecs/png/PngUnfilter.h"

#include "gdiplus/codecs/png/PngFilter.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Gdiplus::codecs {
namespace {

// Of a, b and c the one nearest to a + b - c; ties go to a, then b.
inline int Paeth(int a, int b, int c) {
  const int pa = b > c ? b - c : c - b;
  const int pb = a > c ? a - c : c - a;
  const int abc = a + b - 2 * c;
  const int pc = abc < 0 ? -abc : abc;
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

void UnfilterUp(const BYTE* filtered, const BYTE* prior, BYTE* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<BYTE>(filtered[i] + prior[i]);
}

// The general forms, for any pixel size; the first pixel's left neighbours
// count as zero.
void UnfilterSub(const BYTE* filtered, BYTE* out, std::size_t n, std::size_t bpp) {
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<BYTE>(filtered[i] + (i >= bpp ? out[i - bpp] : 0));
}

void UnfilterAverage(const BYTE* filtered, const BYTE* prior, BYTE* out, std::size_t n, std::size_t bpp) {
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned left = i >= bpp ? out[i - bpp] : 0;
    out[i] = static_cast<BYTE>(filtered[i] + ((left + prior[i]) >> 1));
  }
}

void UnfilterPaeth(const BYTE* filtered, const BYTE* prior, BYTE* out, std::size_t n, std::size_t bpp) {
  for (std::size_t i = 0; i < n; ++i) {
    const int left = i >= bpp ? out[i - bpp] : 0;
    const int upperLeft = i >= bpp ? prior[i - bpp] : 0;
    out[i] = static_cast<BYTE>(filtered[i] + Paeth(left, prior[i], upperLeft));
  }
}

#if defined(__SSE2__)
// Pixels of two to eight bytes (8-bit samples, and the 16-bit ones of
// 16-bit files), one pixel a step in 16-bit lanes. A pixel is loaded
// through a 32-bit word, or a 64-bit one beyond four bytes; the bytes read
// past the pixel belong to the next one and are never stored, and the last
// pixel of a row is loaded byte by byte so that nothing past the row is
// read.
template <std::size_t kBpp>
using PixelWord = std::conditional_t<(kBpp <= 4), std::uint32_t, std::uint64_t>;

template <std::size_t kBpp, bool kLast>
inline __m128i LoadPixel(const BYTE* p) {
  PixelWord<kBpp> word = 0;
  std::memcpy(&word, p, kLast ? kBpp : sizeof word);
  __m128i bytes;
  if constexpr (sizeof word == 4) {
    bytes = _mm_cvtsi32_si128(static_cast<int>(word));
  } else {
    bytes = _mm_cvtsi64_si128(static_cast<long long>(word));
  }
  return _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
}

template <std::size_t kBpp>
inline void StorePixel(BYTE* p, __m128i pixel) {
  const __m128i packed = _mm_packus_epi16(pixel, pixel);
  PixelWord<kBpp> word;
  if constexpr (sizeof word == 4) {
    word = static_cast<std::uint32_t>(_mm_cvtsi128_si32(packed));
  } else {
    word = static_cast<std::uint64_t>(_mm_cvtsi128_si64(packed));
  }
  std::memcpy(p, &word, kBpp);
}

inline __m128i Absolute(__m128i x) { return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x)); }

inline __m128i LowBytes(__m128i x) { return _mm_and_si128(x, _mm_set1_epi16(0xFF)); }

// Where mask is set, b; elsewhere a.
inline __m128i Choose(__m128i mask, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(mask, b), _mm_andnot_si128(mask, a));
}

// step(i, last) for each pixel at byte i; last, a std::bool_constant,
// tells the row's last pixel.
template <std::size_t kBpp, typename Step>
inline void EachPixel(std::size_t n, Step step) {
  std::size_t i = 0;
  for (; i + kBpp < n; i += kBpp) step(i, std::false_type{});
  if (i < n) step(i, std::true_type{});
}

template <std::size_t kBpp>
void SubPixels(const BYTE* filtered, BYTE* out, std::size_t n) {
  __m128i left = _mm_setzero_si128();
  EachPixel<kBpp>(n, [&](std::size_t i, auto last) {
    left = LowBytes(_mm_add_epi16(LoadPixel<kBpp, last>(filtered + i), left));
    StorePixel<kBpp>(out + i, left);
  });
}

template <std::size_t kBpp>
void AveragePixels(const BYTE* filtered, const BYTE* prior, BYTE* out, std::size_t n) {
  __m128i left = _mm_setzero_si128();
  EachPixel<kBpp>(n, [&](std::size_t i, auto last) {
    const __m128i mean = _mm_srli_epi16(_mm_add_epi16(left, LoadPixel<kBpp, last>(prior + i)), 1);
    left = LowBytes(_mm_add_epi16(LoadPixel<kBpp, last>(filtered + i), mean));
    StorePixel<kBpp>(out + i, left);
  });
}

template <std::size_t kBpp>
void PaethPixels(const BYTE* filtered, const BYTE* prior, BYTE* out, std::size_t n) {
  __m128i a = _mm_setzero_si128();  // left
  __m128i c = _mm_setzero_si128();  // upper left
  EachPixel<kBpp>(n, [&](std::size_t i, auto last) {
    const __m128i b = LoadPixel<kBpp, last>(prior + i);
    const __m128i pa = Absolute(_mm_sub_epi16(b, c));
    const __m128i pb = Absolute(_mm_sub_epi16(a, c));
    const __m128i pc = Absolute(_mm_sub_epi16(_mm_add_epi16(a, b), _mm_add_epi16(c, c)));
    // a unless pa > pb or pa > pc; then b unless pb > pc; then c.
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i predicted = Choose(notA, a, Choose(_mm_cmpgt_epi16(pb, pc), b, c));
    a = LowBytes(_mm_add_epi16(LoadPixel<kBpp, last>(filtered + i), predicted));
    StorePixel<kBpp>(out + i, a);
    c = b;
  });
}

// Calls call with the pixel size as a constant, for the sizes that go a
// pixel a step; false for the others.
template <typename Call>
bool ForPixelSize(std::size_t bpp, Call call) {
  switch (bpp) {
    case 2:
      call(std::integral_constant<std::size_t, 2>{});
      return true;
    case 3:
      call(std::integral_constant<std::size_t, 3>{});
      return true;
    case 4:
      call(std::integral_constant<std::size_t, 4>{});
      return true;
    case 6:
      call(std::integral_constant<std::size_t, 6>{});
      return true;
    case 8:
      call(std::integral_constant<std::size_t, 8>{});
      return true;
    default:
      return false;
  }
}

void UnfilterSubPixels(const BYTE* filtered, BYTE* out, std::size_t n, std::size_t bpp) {
  if (!ForPixelSize(bpp, [&](auto size) { SubPixels<decltype(size)::value>(filtered, out, n); }))
    UnfilterSub(filtered, out, n, bpp);
}
void UnfilterAveragePixels(const BYTE* filtered, const BYTE* prior, BYTE* out, std::size_t n, std::size_t bpp) {
  if (!ForPixelSize(bpp, [&](auto size) { AveragePixels<decltype(size)::value>(filtered, prior, out, n); })) {
    UnfilterAverage(filtered, prior, out, n, bpp);
  }
}
void UnfilterPaethPixels(const BYTE* filtered, const BYTE* prior, BYTE* out, std::size_t n, std::size_t bpp) {
  if (!ForPixelSize(bpp, [&](auto size) { PaethPixels<decltype(size)::value>(filtered, prior, out, n); })) {
    UnfilterPaeth(filtered, prior, out, n, bpp);
  }
}
#else
void UnfilterSubPixels(const BYTE* filtered, BYTE* out, std::size_t n, std::size_t bpp) {
  UnfilterSub(filtered, out, n, bpp);
}
void UnfilterAveragePixels(const BYTE* filtered, const BYTE* prior, BYTE* out, std::size_t n, std::size_t bpp) {
  UnfilterAverage(filtered, prior, out, n, bpp);
}
void UnfilterPaethPixels(const BYTE* filtered, const BYTE* prior, BYTE* out, std::size_t n, std::size_t bpp) {
  UnfilterPaeth(filtered, prior, out, n, bpp);
}
#endif

}  // namespace

bool UnfilterRow(BYTE type, const BYTE* filtered, const BYTE* prior, BYTE* out, std::size_t rowBytes,
                 std::size_t bytesPerPixel) {
  const std::size_t n = rowBytes;
  const std::size_t bpp = bytesPerPixel;
  // Rows of whole pixels of two or more bytes go a pixel a step (where the
  // machine has vector registers, else byte by byte all the same).
  const bool pixels = bpp >= 2 && n % bpp == 0;
  switch (static_cast<PngFilterType>(type)) {
    case PngFilterType::None:
      std::memcpy(out, filtered, n);
      return true;
    case PngFilterType::Up:
      UnfilterUp(filtered, prior, out, n);
      return true;
    case PngFilterType::Sub:
      pixels ? UnfilterSubPixels(filtered, out, n, bpp) : UnfilterSub(filtered, out, n, bpp);
      return true;
    case PngFilterType::Average:
      pixels ? UnfilterAveragePixels(filtered, prior, out, n, bpp) : UnfilterAverage(filtered, prior, out, n, bpp);
      return true;
    case PngFilterType::Paeth:
      pixels ? UnfilterPaethPixels(filtered, prior, out, n, bpp) : UnfilterPaeth(filtered, prior, out, n, bpp);
      return true;
  }
  return false;
}

}  // namespace Gdiplus::codecs
