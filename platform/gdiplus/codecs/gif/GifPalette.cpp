/*
 * Builds a palette of at most 256 entries from a 32-bit bitmap and maps pixels to its indices. The
 * constructor first collects the distinct colours; if there are too many, it counts the opaque
 * pixels into a coarse histogram and keeps splitting boxes of bins until the palette is full or no
 * box can be split. Both ways reduce pixels through Key, as IndexOf does, so lookups agree with
 * what was collected. IndexOf then searches the sorted colours or reads the bin table, whichever
 * the constructor filled.
 */
#include "gdiplus/codecs/gif/GifPalette.h"

#include <algorithm>
#include <array>

namespace Gdiplus::codecs::gif {
namespace {

constexpr std::size_t kMaxColours = 256;
// Cannot collide with an opaque key, whose alpha is 255.
constexpr ARGB kTransparentKey = 0x00000000;
// Five bits give 32 steps a channel and 32768 bins in all.
constexpr unsigned kBinBits = 5;
constexpr int kBinSide = 1 << kBinBits;
constexpr std::size_t kBinCount = std::size_t{1} << (3 * kBinBits);

// A pixel as the palette sees it: transparent black, or opaque.
ARGB Key(ARGB pixel) { return (pixel >> 24) < 128 ? kTransparentKey : (pixel | 0xFF000000u); }

// Goes row by row from the top, left to right; this order decides the order of an exact palette.
template <typename Visit>
void ForEachPixel(const GpBitmap& bitmap, Visit visit) {
  for (INT y = 0; y < bitmap.Height(); ++y) {
    const BYTE* row = bitmap.Row(y);
    for (INT x = 0; x < bitmap.Width(); ++x, row += 4) {
      // Alpha is widened to ARGB before the shift, since 128 or more shifted by 24 would not fit a
      // signed int.
      visit(static_cast<ARGB>(row[0] | (row[1] << 8) | (row[2] << 16) | (ARGB{row[3]} << 24)));
    }
  }
}

// Channel c (0 red, 1 green, 2 blue) of an opaque colour.
int ChannelOf(ARGB colour, int c) { return static_cast<int>((colour >> (16 - 8 * c)) & 0xFF); }

// Red takes the top five bits, then green, then blue: bins 1, 2, 3 give 1024 + 64 + 3 = 1091.
std::size_t BinOf(const std::array<int, 3>& rgbBins) {
  return (static_cast<std::size_t>(rgbBins[0]) << (2 * kBinBits)) | (static_cast<std::size_t>(rgbBins[1]) << kBinBits) |
         static_cast<std::size_t>(rgbBins[2]);
}

// The shift of 3 is 8 less kBinBits, so the two must change together.
std::size_t BinOfColour(ARGB colour) {
  return BinOf({ChannelOf(colour, 0) >> 3, ChannelOf(colour, 1) >> 3, ChannelOf(colour, 2) >> 3});
}

// The sums hold full 8-bit channel values, so a mean is finer than the bins.
struct Bin {
  std::uint64_t count = 0;
  std::array<std::uint64_t, 3> sums{};
};

// A box of bins, inclusive on every side.
struct Box {
  std::array<int, 3> low{};
  std::array<int, 3> high{};
  std::uint64_t count = 0;
};

template <typename Visit>
void ForEachBin(const Box& box, Visit visit) {
  for (int r = box.low[0]; r <= box.high[0]; ++r) {
    for (int g = box.low[1]; g <= box.high[1]; ++g) {
      for (int b = box.low[2]; b <= box.high[2]; ++b) visit(std::array<int, 3>{r, g, b});
    }
  }
}

// Shrinks a box to the bins that hold pixels and counts them.
Box Shrink(const Box& box, const std::vector<Bin>& bins) {
  // Starts inside out, so the first filled bin sets both corners; a box without pixels stays that
  // way with count 0.
  Box tight{{kBinSide, kBinSide, kBinSide}, {-1, -1, -1}, 0};
  ForEachBin(box, [&](const std::array<int, 3>& at) {
    const Bin& bin = bins[BinOf(at)];
    if (bin.count == 0) return;
    tight.count += bin.count;
    for (int c = 0; c < 3; ++c) {
      tight.low[c] = std::min(tight.low[c], at[c]);
      tight.high[c] = std::max(tight.high[c], at[c]);
    }
  });
  return tight;
}

// On a tie the earlier channel wins, red before green before blue.
int LongestSide(const Box& box) {
  int longest = 0;
  for (int c = 1; c < 3; ++c) {
    if (box.high[c] - box.low[c] > box.high[longest] - box.low[longest]) longest = c;
  }
  return longest;
}

// Pixels times the steps along the longest side: 100 pixels across bins 4 to 7 give 300. A box of
// a single bin gives 0, which marks it as unsplittable.
std::uint64_t SplitPriority(const Box& box) {
  const int side = LongestSide(box);
  return box.count * static_cast<std::uint64_t>(box.high[side] - box.low[side]);
}

// Cuts a box across its longest side where half its pixels lie on either side.
std::pair<Box, Box> Split(const Box& box, const std::vector<Bin>& bins) {
  const int side = LongestSide(box);
  std::vector<std::uint64_t> slices(static_cast<std::size_t>(box.high[side] - box.low[side] + 1), 0);
  ForEachBin(box, [&](const std::array<int, 3>& at) { slices[at[side] - box.low[side]] += bins[BinOf(at)].count; });
  std::uint64_t below = 0;
  int cut = box.low[side];
  // Stops short of the last slice, so the second half keeps at least that one. Slices of 10, 30
  // and 60 pixels are cut after the second, into 40 and 60. As the box was shrunk, its end slices
  // hold pixels and neither half is empty.
  for (std::size_t i = 0; i + 1 < slices.size(); ++i) {
    below += slices[i];
    cut = box.low[side] + static_cast<int>(i);
    if (below * 2 >= box.count) break;
  }
  Box first = box;
  Box second = box;
  first.high[side] = cut;
  second.low[side] = cut + 1;
  return {Shrink(first, bins), Shrink(second, bins)};
}

// Adding half the count rounds to nearest: a sum of 500 over 3 pixels gives 501 / 3 = 167. The box
// must hold pixels, as its count is the divisor.
ARGB MeanColour(const Box& box, const std::vector<Bin>& bins) {
  std::array<std::uint64_t, 3> sums{};
  ForEachBin(box, [&](const std::array<int, 3>& at) {
    for (int c = 0; c < 3; ++c) sums[c] += bins[BinOf(at)].sums[c];
  });
  ARGB colour = 0xFF000000u;
  for (int c = 0; c < 3; ++c) colour |= static_cast<ARGB>((sums[c] + box.count / 2) / box.count) << (16 - 8 * c);
  return colour;
}

}  // namespace

ArgbPalette::ArgbPalette(const GpBitmap& argbBitmap) {
  // TryExact changes no member unless it succeeds, so MedianCut starts from an empty palette.
  exact_ = TryExact(argbBitmap);
  if (!exact_) MedianCut(argbBitmap);
}

// Every distinct colour in the order of first appearance, while there are at most 256.
bool ArgbPalette::TryExact(const GpBitmap& bitmap) {
  std::vector<ARGB> colours;
  std::vector<std::pair<ARGB, BYTE>> index;
  bool fits = true;
  ARGB previous = 0;
  bool hasPrevious = false;
  ForEachPixel(bitmap, [&](ARGB pixel) {
    const ARGB key = Key(pixel);
    // Runs of one colour skip the search. hasPrevious is needed because previous starts equal to
    // the transparent key, and a transparent first pixel would otherwise be missed.
    if (!fits || (hasPrevious && key == previous)) return;
    previous = key;
    hasPrevious = true;
    const auto at = std::lower_bound(index.begin(), index.end(), std::pair<ARGB, BYTE>{key, 0},
                                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (at != index.end() && at->first == key) return;
    if (colours.size() == kMaxColours) {
      fits = false;
      return;
    }
    // Inserting at the found place keeps index sorted for the next search, while colours keeps the
    // order of appearance.
    index.insert(at, {key, static_cast<BYTE>(colours.size())});
    colours.push_back(key);
  });
  if (!fits) return false;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    if (colours[i] == kTransparentKey) transparentIndex_ = static_cast<int>(i);
  }
  colours_ = std::move(colours);
  exactIndex_ = std::move(index);
  return true;
}

// Median cut over a histogram of 5-bit-a-channel bins; each box's entry is
// the mean of its pixels, and a transparent entry comes last when needed.
void ArgbPalette::MedianCut(const GpBitmap& bitmap) {
  std::vector<Bin> bins(kBinCount);
  bool anyTransparent = false;
  ForEachPixel(bitmap, [&](ARGB pixel) {
    const ARGB key = Key(pixel);
    // Transparent pixels stay out of the histogram, so they cannot darken a mean.
    if (key == kTransparentKey) {
      anyTransparent = true;
      return;
    }
    Bin& bin = bins[BinOfColour(key)];
    ++bin.count;
    for (int c = 0; c < 3; ++c) bin.sums[c] += static_cast<std::uint64_t>(ChannelOf(key, c));
  });

  // One entry is held back for transparency, which keeps every index within a byte.
  const std::size_t wanted = anyTransparent ? kMaxColours - 1 : kMaxColours;
  std::vector<Box> boxes{Shrink(Box{{0, 0, 0}, {kBinSide - 1, kBinSide - 1, kBinSide - 1}, 0}, bins)};
  // An empty box would make MeanColour divide by zero.
  if (boxes.front().count == 0) boxes.clear();
  while (!boxes.empty() && boxes.size() < wanted) {
    const auto best = std::max_element(boxes.begin(), boxes.end(),
                                       [](const Box& a, const Box& b) { return SplitPriority(a) < SplitPriority(b); });
    // The best priority being 0 means that each box is down to one bin, so the palette may end up
    // with fewer entries than wanted.
    if (SplitPriority(*best) == 0) break;
    auto [first, second] = Split(*best, bins);
    *best = first;
    // Comes after the write through best, which push_back may invalidate.
    boxes.push_back(second);
  }

  binIndex_.assign(kBinCount, 0);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    colours_.push_back(MeanColour(boxes[i], bins));
    // The boxes do not overlap, so each bin gets one entry; bins outside them held no pixels and
    // stay at 0.
    ForEachBin(boxes[i], [&](const std::array<int, 3>& at) { binIndex_[BinOf(at)] = static_cast<BYTE>(i); });
  }
  if (anyTransparent) {
    transparentIndex_ = static_cast<int>(colours_.size());
    colours_.push_back(kTransparentKey);
  }
}

// In exact mode the pixel must be one the palette was built from, as the search result is used
// without a check for a match.
BYTE ArgbPalette::IndexOf(ARGB pixel) const {
  const ARGB key = Key(pixel);
  if (key == kTransparentKey && transparentIndex_ >= 0) return static_cast<BYTE>(transparentIndex_);
  if (!exact_) return binIndex_[BinOfColour(key)];
  const auto at = std::lower_bound(exactIndex_.begin(), exactIndex_.end(), std::pair<ARGB, BYTE>{key, 0},
                                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return at->second;
}

}  // namespace Gdiplus::codecs::gif
