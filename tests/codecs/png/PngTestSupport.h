// Helpers of the PNG codec tests: PngSuite and the digests of its reference
// pixels, the
// chunks of a PNG file (to craft damaged files with valid CRCs), bitmaps
// as plain RGBA samples, and pngcheck.
#pragma once

#include "gdiplus/GpBitmap.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace png_test {

using Bytes = std::vector<unsigned char>;

std::filesystem::path SuiteFolder();
std::filesystem::path ReferenceFile();
std::vector<std::string> SuiteFileNames();

Bytes ReadSuiteFile(const std::string& name);

// Pixels as red, green, blue, alpha samples of 8 or 16 bits.
struct RgbaImage {
  int width = 0;
  int height = 0;
  int bits = 8;
  std::vector<std::uint16_t> samples;
};

RgbaImage ToRgba(const Gdiplus::GpBitmap& bitmap);

// What pngsuite_reference.py recorded for a suite file: its size, the bits a
// sample Pillow decodes it to and the SHA-256 of those RGBA samples.
struct Reference {
  int width = 0;
  int height = 0;
  int bits = 8;
  std::string sha256;
};
Reference ReadReference(const std::string& name);
// The SHA-256 of the samples as the reference script lays them out: one
// byte a sample at 8 bits, little-endian pairs at 16.
std::string DigestOf(const RgbaImage& image);

struct Chunk {
  std::string type;
  Bytes data;
};

// The chunks after the signature; throws std::runtime_error when the
// bytes are no well-formed chunk sequence.
std::vector<Chunk> ParseChunks(const Bytes& file);
// The signature and the chunks, each with its correct CRC.
Bytes BuildPng(const std::vector<Chunk>& chunks);

struct Ihdr {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int depth = 0;
  int colourType = 0;
  int interlace = 0;
};
Ihdr ReadIhdr(const std::vector<Chunk>& chunks);
bool HasChunk(const std::vector<Chunk>& chunks, const std::string& type);

// What the imaging module does after loading: 1- and 4-bit indexed to 8-bit
// (same indices and palette), 24-bit RGB to 32-bit ARGB (alpha 255), 48-bit
// RGB to 64-bit ARGB (alpha 65535). Other formats are copied. The property
// items come along.
std::unique_ptr<Gdiplus::GpBitmap> Normalise(const Gdiplus::GpBitmap& bitmap);

// True when pngcheck accepts the file; report gets its output.
bool PassesPngcheck(const Bytes& file, std::string& report);

}  // namespace png_test
