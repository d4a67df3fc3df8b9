// Independent readers of the files a trim writes: exiftool for EXIF, XMP,
// IPTC, comments and profiles, Pillow for profiles, density and JPEG
// quality, pngcheck for the chunk list, ImageMagick for what a viewer
// shows. Each runs as a process of its own; a reader that fails fails the
// current test.
#pragma once

#include "app/trim/TrimImages.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace metadata_test {

namespace fs = std::filesystem;

// A fixture of tests/data/metadata (made by its make-fixtures.sh).
fs::path Fixture(const std::string& name);

// Trims one file in place, as the trim button does.
void Trim(const fs::path& file, const TrimMargins& margins);

// exiftool's "[Group] Name: value" lines (numbers as stored), of every tag
// but those of the file system and of exiftool itself.
std::multiset<std::string> ExifToolTags(const fs::path& file);
// Removes the lines of these groups, or of these "[Group] Name" tags.
std::multiset<std::string> Without(std::multiset<std::string> tags, const std::vector<std::string>& prefixes);
// One tag's value as stored, or its bytes for a binary tag ("" when absent).
std::string ExifToolValue(const fs::path& file, const std::string& tag);
std::string ExifToolBytes(const fs::path& file, const std::string& tag);

// The ICC profile's bytes as ImageMagick reads them; empty without one.
std::string IccProfile(const fs::path& file);

// pillow_probe.py's facts: size, mode, dpi, icc, and for JPEG files
// progressive, sampling and table0...
std::map<std::string, std::string> PillowFacts(const fs::path& file);

// A JPEG file Pillow writes at quality 90 (libjpeg's tables for it).
void WriteQuality90Jpeg(const fs::path& from, const fs::path& to);

// The chunk types pngcheck lists, in file order.
std::vector<std::string> PngChunks(const fs::path& file);

// The picture as a viewer shows it, turned by its EXIF orientation (or by
// orientation 1 to 8, for files whose orientation ImageMagick does not
// read), then cut to crop ("WxH+X+Y") when one is given: an ImageMagick
// command's input.
std::string Shown(const fs::path& file, int orientation = 0, const std::string& crop = "");
// ImageMagick's PSNR of two pictures given as Shown does; 100 when they
// are equal.
double Psnr(const std::string& a, const std::string& b);
// How many pixels differ.
long DifferentPixels(const std::string& a, const std::string& b);

}  // namespace metadata_test
