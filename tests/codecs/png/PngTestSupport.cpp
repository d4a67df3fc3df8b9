/*
 * Reduces PNG files and bitmaps to plain values that tests can compare. File bytes go through
 * ParseChunks, and ReadIhdr then takes the header from the first chunk; a bitmap goes through
 * ToRgba and DigestOf, to be matched with the entry that ReadReference finds. BuildPng runs the
 * other way and computes the CRCs, which ParseChunks steps over without comparing. Malformed input
 * ends in a std::runtime_error, whereas PassesPngcheck answers with false and a report.
 */
#include "codecs/png/PngTestSupport.h"

#include "support/Sha256.h"
#include "support/ShellCommand.h"
#include "support/TempDir.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace png_test {

using namespace Gdiplus;

std::filesystem::path SuiteFolder() { return VORLANE_PNGSUITE_DIR; }
std::filesystem::path ReferenceFile() { return VORLANE_PNGSUITE_REFERENCE; }

// With the error_code overload, a folder that cannot be opened gives an empty list instead of an
// exception, which matters because test parameters are generated outside any test body.
std::vector<std::string> SuiteFileNames() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(SuiteFolder(), error)) {
    if (entry.path().extension() == ".png") names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order, so sorting keeps the order of the tests stable.
  std::sort(names.begin(), names.end());
  return names;
}

Bytes ReadSuiteFile(const std::string& name) { return test_support::ReadFileBytes(SuiteFolder() / name); }

namespace {

// Low byte first: the bytes 0x34, 0x12 give 0x1234.
std::uint16_t Sample16(const BYTE* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }

// Alpha sits in the top byte of an ARGB value but goes last here: 0x80FF0010 pushes 255, 0, 16,
// 128.
void PushArgb(std::vector<std::uint16_t>& samples, ARGB colour) {
  samples.push_back(static_cast<std::uint16_t>((colour >> 16) & 0xFF));
  samples.push_back(static_cast<std::uint16_t>((colour >> 8) & 0xFF));
  samples.push_back(static_cast<std::uint16_t>(colour & 0xFF));
  samples.push_back(static_cast<std::uint16_t>(colour >> 24));
}

// The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 3 starts at bit 12, so
// byte 1 is shifted by 8 - 4 - 4 = 0 and masked with 15, giving its low half. Only one byte is
// read, so the depth has to divide 8.
unsigned IndexAt(const GpBitmap& bitmap, INT x, INT y) {
  const unsigned bits = GetPixelFormatSize(bitmap.Format());
  const std::size_t bit = static_cast<std::size_t>(x) * bits;
  return (bitmap.Row(y)[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1u);
}

}  // namespace

RgbaImage ToRgba(const GpBitmap& bitmap) {
  RgbaImage image;
  image.width = bitmap.Width();
  image.height = bitmap.Height();
  const PixelFormat format = bitmap.Format();
  image.bits = format == PixelFormat48bppRGB || format == PixelFormat64bppARGB ? 16 : 8;
  image.samples.reserve(static_cast<std::size_t>(image.width) * image.height * 4);
  for (INT y = 0; y < bitmap.Height(); ++y) {
    const BYTE* row = bitmap.Row(y);
    for (INT x = 0; x < bitmap.Width(); ++x) {
      if (IsIndexedPixelFormat(format)) {
        const unsigned index = IndexAt(bitmap, x, y);
        // Indexing the palette vector past its end would be undefined, so a stray index becomes an
        // exception that fails the test.
        if (index >= bitmap.Palette().size()) throw std::runtime_error("pixel index beyond the palette");
        PushArgb(image.samples, bitmap.Palette()[index]);
      } else if (format == PixelFormat24bppRGB) {
        const BYTE* p = row + 3 * x;
        // Memory holds blue, green, red, hence the reversed offsets.
        image.samples.insert(image.samples.end(), {p[2], p[1], p[0], 255});
      } else if (format == PixelFormat32bppARGB) {
        const BYTE* p = row + 4 * x;
        image.samples.insert(image.samples.end(), {p[2], p[1], p[0], p[3]});
      } else if (format == PixelFormat48bppRGB) {
        const BYTE* p = row + 6 * x;
        image.samples.insert(image.samples.end(), {Sample16(p + 4), Sample16(p + 2), Sample16(p), 65535});
      } else if (format == PixelFormat64bppARGB) {
        const BYTE* p = row + 8 * x;
        image.samples.insert(image.samples.end(), {Sample16(p + 4), Sample16(p + 2), Sample16(p), Sample16(p + 6)});
      } else {
        throw std::runtime_error("unexpected pixel format");
      }
    }
  }
  return image;
}

// Scans from the top and stops at the first match, so a malformed line raises only when it comes
// before the wanted name, and the first of two equal names wins.
Reference ReadReference(const std::string& name) {
  const std::filesystem::path path = ReferenceFile();
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string file;
    Reference reference;
    if (!(fields >> file >> reference.width >> reference.height >> reference.bits >> reference.sha256)) {
      throw std::runtime_error("malformed line in " + path.string() + ": " + line);
    }
    if (file == name) return reference;
  }
  throw std::runtime_error("no reference for " + name + " in " + path.string());
}

std::string DigestOf(const RgbaImage& image) {
  Bytes bytes;
  bytes.reserve(image.samples.size() * (image.bits == 16 ? 2 : 1));
  for (const std::uint16_t sample : image.samples) {
    bytes.push_back(static_cast<unsigned char>(sample & 0xFF));
    if (image.bits == 16) bytes.push_back(static_cast<unsigned char>(sample >> 8));
  }
  return test_support::Sha256Hex(bytes.data(), bytes.size());
}

namespace {

// The caller makes sure that four bytes exist from at. Widening to 32 bits before the shift keeps
// a high first byte out of the sign bit of an int.
std::uint32_t Read32(const Bytes& bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) | (std::uint32_t{bytes[at + 2]} << 8) |
         bytes[at + 3];
}

void Put32(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

}  // namespace

std::vector<Chunk> ParseChunks(const Bytes& file) {
  std::vector<Chunk> chunks;
  // The eight signature bytes are skipped, not compared; a file of just these gives an empty list.
  std::size_t at = 8;
  if (file.size() < at) throw std::runtime_error("no signature");
  while (at < file.size()) {
    // Twelve bytes are the fixed part of a chunk: length, type and CRC, four each.
    if (file.size() - at < 12) throw std::runtime_error("short chunk header");
    const std::uint32_t length = Read32(file, at);
    // Comparing with what is left avoids a sum that a huge length could wrap. With 30 bytes in the
    // file and at = 8, a length of up to 10 passes.
    if (file.size() - at - 12 < length) throw std::runtime_error("chunk beyond the file");
    Chunk chunk;
    chunk.type.assign(reinterpret_cast<const char*>(&file[at + 4]), 4);
    chunk.data.assign(file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                      file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    chunks.push_back(std::move(chunk));
    at += 12 + length;
  }
  return chunks;
}

// The type is written as it stands, so it must have four characters for ParseChunks to read the
// result back.
Bytes BuildPng(const std::vector<Chunk>& chunks) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const Chunk& chunk : chunks) {
    Put32(out, static_cast<std::uint32_t>(chunk.data.size()));
    Bytes typed(chunk.type.begin(), chunk.type.end());
    typed.insert(typed.end(), chunk.data.begin(), chunk.data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    // A PNG CRC covers type and data but not the length, which is why those two are joined first.
    Put32(out, libdeflate_crc32(0, typed.data(), typed.size()));
  }
  return out;
}

Ihdr ReadIhdr(const std::vector<Chunk>& chunks) {
  // The size check keeps the fixed offsets below, up to d[12], inside the data.
  if (chunks.empty() || chunks[0].type != "IHDR" || chunks[0].data.size() != 13) throw std::runtime_error("no IHDR");
  const Bytes& d = chunks[0].data;
  // Bytes 10 and 11, the compression and filter methods, are left out.
  return {Read32(d, 0), Read32(d, 4), d[8], d[9], d[12]};
}

bool HasChunk(const std::vector<Chunk>& chunks, const std::string& type) {
  return std::any_of(chunks.begin(), chunks.end(), [&](const Chunk& chunk) { return chunk.type == type; });
}

std::unique_ptr<GpBitmap> Normalise(const GpBitmap& bitmap) {
  const PixelFormat format = bitmap.Format();
  const PixelFormat target = format == PixelFormat1bppIndexed || format == PixelFormat4bppIndexed
                                 ? PixelFormat8bppIndexed
                             : format == PixelFormat24bppRGB ? PixelFormat32bppARGB
                             : format == PixelFormat48bppRGB ? PixelFormat64bppARGB
                                                             : format;
  std::unique_ptr<GpBitmap> out;
  if (GpBitmap::Create(Gdiplus::EngineLimits{}, bitmap.Width(), bitmap.Height(), target, out) != Ok)
    throw std::runtime_error("no bitmap");
  out->Palette() = bitmap.Palette();
  out->SetPaletteFlags(bitmap.PaletteFlags());
  out->Properties() = bitmap.Properties();
  for (INT y = 0; y < bitmap.Height(); ++y) {
    const BYTE* in = bitmap.Row(y);
    BYTE* row = out->Row(y);
    for (INT x = 0; x < bitmap.Width(); ++x) {
      // A source that is 8-bit already skips this branch and is copied by whole rows below.
      if (target == PixelFormat8bppIndexed && format != target) {
        row[x] = static_cast<BYTE>(IndexAt(bitmap, x, y));
      } else if (format == PixelFormat24bppRGB) {
        // Both formats store blue, green, red in that order, so the three bytes move together and
        // only alpha is added.
        std::memcpy(row + 4 * x, in + 3 * x, 3);
        row[4 * x + 3] = 255;
      } else if (format == PixelFormat48bppRGB) {
        std::memcpy(row + 8 * x, in + 6 * x, 6);
        // Two bytes of 255 make the 16-bit alpha 65535.
        row[8 * x + 6] = row[8 * x + 7] = 255;
      }
    }
    // Copies a full stride, relying on both bitmaps having the same one for equal width and
    // format.
    if (target == format) std::memcpy(row, in, static_cast<std::size_t>(bitmap.Stride()));
  }
  return out;
}

bool PassesPngcheck(const Bytes& file, std::string& report) {
  const std::string pngcheck = VORLANE_PNGCHECK;
  // Without the tool the result is false, so a test that expects true fails with this report
  // rather than passing unchecked.
  if (pngcheck.empty()) {
    report = "pngcheck is not installed (scripts/install-deps installs it)";
    return false;
  }
  // The folder has to live until the command has run, since the file to check lies in it.
  test_support::TempDir folder;
  const std::filesystem::path path = folder / "written.png";
  test_support::WriteFileBytes(path, file);
  // The quotes keep paths with spaces whole, and 2>&1 brings error output into the report as well.
  test_support::CommandOutput check =
      test_support::RunShellCommand("'" + pngcheck + "' -v '" + path.string() + "' 2>&1");
  report = std::move(check.output);
  return check.exitStatus == 0;
}

}  // namespace png_test
