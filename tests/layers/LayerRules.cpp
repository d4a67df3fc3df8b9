#include "layers/LayerRules.h"

#include "gdiplus/ImageFormats.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <regex>
#include <string_view>

namespace layer_rules {
namespace {

namespace fs = std::filesystem;

// The folder a rule covers and the include paths it allows, bottom layer
// first. "dir/" allows all below dir, "dir/*" only the files of dir itself.
struct Layer {
  std::string folder;
  std::vector<std::string> allowed;
};

// What a codec folder may include: the engine's bitmap and limits, the format table,
// the shared codec pieces and its own folder.
std::vector<std::string> CodecRule(const std::string& ownFolder) {
  std::vector<std::string> allowed = {"posix/",
                                      "win32/",
                                      "gdiplus/EngineLimits.h",
                                      "gdiplus/GdiplusTypes.h",
                                      "gdiplus/GpBitmap.h",
                                      "gdiplus/ImageFormats.h",
                                      "gdiplus/PixelMemory.h",
                                      "gdiplus/PixelRows.h",
                                      "gdiplus/PropertyItems.h",
                                      "gdiplus/PropertyTags.h",
                                      "gdiplus/codecs/common/"};
  allowed.push_back(ownFolder);
  return allowed;
}

// The layers, and a rule for the folder of each codec of the format table:
// each format's codec sees the engine's bitmap, the shared pieces and its
// own folder, never another format's.
std::vector<Layer> WithCodecFolders(std::vector<Layer> layers) {
  for (const image_formats::ImageFormat& format : image_formats::kImageFormats) {
    const std::string codec(format.codec);
    layers.push_back({"platform/gdiplus/codecs/" + codec, CodecRule("gdiplus/codecs/" + codec + "/")});
  }
  return layers;
}

const std::vector<Layer>& Layers() {
  static const std::vector<Layer> layers = WithCodecFolders({
      {"platform/posix", {"posix/"}},
      {"platform/win32", {"posix/", "win32/"}},
      {"platform/gdiplus/codecs/common", CodecRule("gdiplus/codecs/common/")},
      {"platform/gdiplus", {"posix/", "win32/", "gdiplus/"}},
      {"platform/ui/headless", {"posix/", "win32/", "ui/*", "ui/headless/"}},
      {"platform/ui/qt", {"posix/", "win32/", "ui/*", "ui/qt/"}},
      {"platform/ui", {"posix/", "win32/", "ui/*"}},
      {"platform/mfc", {"posix/", "win32/", "ui/*", "mfc/"}},
      {"Common/Tools/v1.2.0/Base", {"posix/", "win32/", "Base/"}},
      {"Common/Tools/v1.2.0/Container", {"Base/", "Container/"}},
      {"Common/Tools/v1.2.0/SystemInfo", {"win32/", "Base/", "Container/", "SystemInfo/"}},
      // The imaging module meets the engine through the GDI+ classes, and
      // reads and writes the engine's own items through their layouts.
      {"Common/Tools/v1.2.0/Draw",
       {"posix/AsciiCase.h", "win32/", "gdiplus/Gdiplus.h", "gdiplus/PropertyRecords.h", "Base/", "Draw/"}},
      // The trim that the dialog and vorlane-trim share: no window, no
      // framework; the format table for the selection rule and its texts,
      // and path bytes for a look at the file an output path leads to.
      {"app/trim",
       {"posix/AsciiCase.h", "posix/PathText.h", "win32/", "gdiplus/ImageFormats.h", "Base/", "Draw/", "app/trim/"}},
      {"app", {"posix/", "win32/", "ui/*", "mfc/", "Base/", "SystemInfo/", "Draw/", "app/"}},
      // vorlane-trim: the shared trim.
      {"cli", {"posix/", "Base/", "app/trim/", "app/Version.h"}},
  });
  return layers;
}

// Library headers that only one folder may include.
struct Library {
  std::regex header;
  std::string_view folder;
  std::string_view name;
};

const std::array<Library, 2>& Libraries() {
  static const std::array<Library, 2> libraries = {{
      {std::regex(R"(^(png|pngconf|jpeglib|jerror|jconfig|jmorecfg|gif_lib|libdeflate|zlib)\.h$)"),
       "platform/gdiplus/codecs", "a codec library"},
      {std::regex(R"(^(Q[A-Za-z]+|Qt[A-Za-z]+/.*|q[a-z]+\.h)$)"), "platform/ui/qt", "Qt"},
  }};
  return libraries;
}

bool IsBelow(const std::string& path, std::string_view folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

bool Allows(std::string_view pattern, const std::string& include) {
  if (pattern.ends_with("/*")) {
    const std::string_view folder = pattern.substr(0, pattern.size() - 1);
    return include.starts_with(folder) && include.find('/', folder.size()) == std::string::npos;
  }
  if (pattern.ends_with('/')) return include.starts_with(pattern);
  return include == pattern;
}

const Layer* LayerOf(const std::string& file) {
  // The most specific folder wins: codecs before the rest of gdiplus.
  const Layer* best = nullptr;
  for (const Layer& layer : Layers()) {
    if (IsBelow(file, layer.folder) && (best == nullptr || layer.folder.size() > best->folder.size())) best = &layer;
  }
  return best;
}

bool IsSource(const fs::path& path) {
  const std::string name = path.filename().string();
  return name.ends_with(".h") || name.ends_with(".cpp") || name.ends_with(".h.in") ||
         (path.extension().empty() && name != "Makefile");
}

void CheckFile(const fs::path& root, const fs::path& path, std::vector<Violation>& out) {
  const std::string file = fs::relative(path, root).generic_string();
  const Layer* layer = LayerOf(file);
  if (layer == nullptr) {
    out.push_back({file, 0, "", "no layer rule covers this folder"});
    return;
  }
  static const std::regex includeLine(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::ifstream in(path);
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    std::smatch match;
    if (!std::regex_search(text, match, includeLine)) continue;
    const std::string include = match[2];
    if (match[1] == "<") {
      for (const Library& library : Libraries()) {
        if (std::regex_match(include, library.header) && !IsBelow(file, library.folder)) {
          out.push_back(
              {file, line, include, std::string(library.name) + " only below " + std::string(library.folder)});
        }
      }
      continue;
    }
    if (include.find('/') == std::string::npos && fs::exists(path.parent_path() / include)) continue;  // own folder
    const bool allowed = std::any_of(layer->allowed.begin(), layer->allowed.end(),
                                     [&](std::string_view pattern) { return Allows(pattern, include); });
    if (!allowed) out.push_back({file, line, include, "above the layer of " + std::string(layer->folder)});
  }
}

}  // namespace

std::vector<Violation> FindViolations(const fs::path& sourceRoot) {
  std::vector<Violation> violations;
  for (const char* top : {"platform", "Common", "app", "cli"}) {
    const fs::path folder = sourceRoot / top;
    if (!fs::is_directory(folder)) continue;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file() && IsSource(entry.path())) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) CheckFile(sourceRoot, file, violations);
  }
  return violations;
}

}  // namespace layer_rules
