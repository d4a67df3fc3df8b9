/*
 * Builds texts from the format table, whose order the lists keep; ListText does the joining, and
 * FilledLines wraps text separately.
 */
#include "app/trim/FormatTexts.h"

#include "gdiplus/ImageFormats.h"

#include <algorithm>
#include <vector>

std::string FormatNamesText(std::string_view conjunction) {
  std::vector<std::string_view> names;
  for (const image_formats::ImageFormat& format : image_formats::kImageFormats) names.push_back(format.name);
  return image_formats::ListText(names, conjunction);
}

std::string SelectedExtensionsText(std::string_view conjunction) {
  std::vector<std::string> dotted;
  for (const image_formats::ImageFormat& format : image_formats::kImageFormats) {
    dotted.push_back("." + std::string(image_formats::SelectedExtension(format)));
  }
  // These views point into dotted, which must be complete by now: growing it could move its
  // strings.
  const std::vector<std::string_view> extensions(dotted.begin(), dotted.end());
  return image_formats::ListText(extensions, conjunction);
}

std::string FilledLines(std::string_view text, std::size_t width) {
  std::string lines;
  std::size_t lineLength = 0;
  for (std::size_t start = 0; start < text.size();) {
    // After the last word find gives npos, which min turns into the text's end.
    const std::size_t end = std::min(text.find(' ', start), text.size());
    const std::string_view word = text.substr(start, end - start);
    // The 1 is the joining space: at width 10, a line of 5 takes a word of 4 but not one of 5.
    if (lineLength > 0 && lineLength + 1 + word.size() > width) {
      lines += '\n';
      lineLength = 0;
    }
    if (lineLength > 0) {
      lines += ' ';
      ++lineLength;
    }
    lines += word;
    lineLength += word.size();
    start = end + 1;
  }
  if (!lines.empty()) lines += '\n';
  return lines;
}
