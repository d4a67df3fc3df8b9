/*
 * Runs external tools on image files and turns what they print into values that tests can compare.
 * The tag, profile, chunk and fact readers build a shell command around a quoted path, run it, and
 * split or trim the text that comes back. Shown is different: it runs nothing, but returns a piece
 * of an ImageMagick command line, and the two comparison functions join two such pieces into a
 * command of their own. No state is kept between calls, so a file can be read before and after it
 * changes.
 */
#include "metadata/MetadataReaders.h"

#include "support/Pillow.h"
#include "support/ShellCommand.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace metadata_test {
namespace {

const char* const kExifTool = "/usr/bin/exiftool";
const char* const kPngCheck = "/usr/bin/pngcheck";
const char* const kConvert = "/usr/bin/convert";

// Single quotes keep spaces and shell characters in the path literal. The path itself must hold no
// single quote, which would end the quoting early.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// What the command prints; a failing command fails the test.
std::string Run(const std::string& command) { return test_support::ShellOutput(command); }

// Empty text gives no lines, and a final newline adds no empty line after it. Empty lines in
// between are kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

fs::path Fixture(const std::string& name) { return fs::path(VORLANE_METADATA_FIXTURES) / name; }

void Trim(const fs::path& file, const TrimMargins& margins) {
  TrimImageFiles({Base_ns::String_cl(test_support::Wide(file))}, margins);
}

std::multiset<std::string> ExifToolTags(const fs::path& file) {
  std::multiset<std::string> tags;
  // -a lists repeated tags too and -G1 gives the exact group, such as IFD0 or IFD1. The multiset
  // then counts repeats but ignores the order of the tags.
  for (const std::string& line :
       Lines(Run(std::string(kExifTool) + " -a -G1 -s -n " + Quoted(file) + " 2>/dev/null"))) {
    // These groups hold things like the file's name and times, which differ between a copy and its
    // source even when the metadata is equal.
    if (line.starts_with("[System]") || line.starts_with("[ExifTool]")) continue;
    tags.insert(line);
  }
  return tags;
}

std::multiset<std::string> Without(std::multiset<std::string> tags, const std::vector<std::string>& prefixes) {
  std::erase_if(tags, [&](const std::string& line) {
    // "[Group]   Name   : value"
    const std::string group = line.substr(0, line.find(']') + 1);
    // Extraction skips the padding on both sides of the name. A line without a bracket has an
    // empty group, because npos + 1 wraps to 0, and is then read from its start.
    std::istringstream rest(line.substr(group.size()));
    std::string name;
    rest >> name;
    for (const std::string& prefix : prefixes) {
      if (prefix == group || prefix == group + " " + name) return true;
    }
    return false;
  });
  return tags;
}

std::string ExifToolValue(const fs::path& file, const std::string& tag) {
  std::string value = Run(std::string(kExifTool) + " -s3 -n -" + tag + " " + Quoted(file) + " 2>/dev/null");
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

std::string ExifToolBytes(const fs::path& file, const std::string& tag) {
  // Nothing is trimmed here, since a trailing newline may belong to the binary value.
  return Run(std::string(kExifTool) + " -b -" + tag + " " + Quoted(file) + " 2>/dev/null");
}

std::string IccProfile(const fs::path& file) {
  // A file without a profile makes the tool fail: no profile.
  test_support::CommandOutput profile =
      test_support::RunShellCommand(std::string(kConvert) + " " + Quoted(file) + " icc:- 2>/dev/null");
  // RunShellCommand hands back the exit status, where Run would have failed the test.
  return profile.exitStatus == 0 ? std::move(profile.output) : std::string();
}

std::map<std::string, std::string> PillowFacts(const fs::path& file) {
  std::map<std::string, std::string> facts;
  for (const std::string& line : Lines(test_support::RunPillowScript("tests/metadata/pillow_probe.py", Quoted(file)))) {
    const std::size_t space = line.find(' ');
    // "dpi 300x300" is stored as "300x300" under "dpi". A line without a space becomes a key with
    // an empty value.
    facts[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
  }
  return facts;
}

void WriteQuality90Jpeg(const fs::path& from, const fs::path& to) {
  test_support::RunPillowScript("tests/metadata/pillow_probe.py", "--quality-90 " + Quoted(from) + " " + Quoted(to));
}

std::vector<std::string> PngChunks(const fs::path& file) {
  std::vector<std::string> chunks;
  for (const std::string& line : Lines(Run(std::string(kPngCheck) + " -v " + Quoted(file)))) {
    const std::size_t at = line.find("chunk ");
    // "chunk " takes 6 characters and the type 4, hence the 10: with the word at position 2, the
    // type is read from 8 to 11.
    if (at != std::string::npos && line.size() >= at + 10) chunks.push_back(line.substr(at + 6, 4));
  }
  return chunks;
}

std::string Shown(const fs::path& file, int orientation, const std::string& crop) {
  // ImageMagick's names of the EXIF orientations 1 to 8.
  static const char* const kNames[] = {"TopLeft", "TopRight", "BottomRight", "BottomLeft",
                                       "LeftTop", "RightTop", "RightBottom", "LeftBottom"};
  // The parentheses limit the settings to this one picture. -orient has to come before
  // -auto-orient, which acts on it, and +repage drops the old canvas so that the crop offsets
  // count from the visible corner.
  std::string picture = std::string("\\( ") + Quoted(file);
  if (orientation >= 1 && orientation <= 8) picture += std::string(" -orient ") + kNames[orientation - 1];
  picture += " -auto-orient +repage";
  if (!crop.empty()) picture += " -crop " + crop + " +repage";
  return picture + " \\)";
}

double Psnr(const std::string& a, const std::string& b) {
  const std::string output = Run(std::string(kConvert) + " " + a + " " + b +
                                 " -metric PSNR -compare -format '%[distortion]' info: 2>/dev/null");
  // Text that is no number reads as 0, which a lower bound such as 40 rejects.
  return output == "inf" ? 100 : std::atof(output.c_str());
}

long DifferentPixels(const std::string& a, const std::string& b) {
  return std::atol(
      Run(std::string(kConvert) + " " + a + " " + b + " -metric AE -compare -format '%[distortion]' info: 2>/dev/null")
          .c_str());
}

}  // namespace metadata_test
