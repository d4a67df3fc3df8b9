// The compiled catalogue as msgfmt writes it, in both byte orders, and the
// locales that keep the system's own texts.
#include "posix/MessageCatalogue.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

std::vector<std::byte> CatalogueBytes(const char* path) {
  const std::vector<unsigned char> bytes = test_support::ReadFileBytes(path);
  std::vector<std::byte> result(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) result[i] = std::byte{bytes[i]};
  return result;
}

TEST(MessageCatalogueTest, ReadsTheEnglishCatalogueInEitherByteOrder) {
  for (const char* path : {VORLANE_CATALOGUE, VORLANE_BIG_ENDIAN_CATALOGUE}) {
    const std::vector<std::byte> bytes = CatalogueBytes(path);
    ASSERT_FALSE(bytes.empty()) << path;
    const std::optional<posix::Catalogue> catalogue = posix::ParseCatalogue(bytes);
    ASSERT_TRUE(catalogue.has_value()) << path;
    EXPECT_EQ(catalogue->at("开始裁边"), "Trim");
    EXPECT_EQ(catalogue->at("已选择%1张图片"), "%1 pictures selected");
    EXPECT_FALSE(catalogue->contains("")) << "the header is no text";
  }
}

// Every cut of a catalogue loses the NUL after its last text, and so the
// whole catalogue: no text is read from past the end.
TEST(MessageCatalogueTest, RefusesEveryTruncationAndAWrongMagic) {
  const std::vector<std::byte> bytes = CatalogueBytes(VORLANE_CATALOGUE);
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    ASSERT_FALSE(posix::ParseCatalogue(std::span(bytes).first(size)).has_value()) << size;
  }
  std::vector<std::byte> wrongMagic = bytes;
  wrongMagic[0] = std::byte{0};
  EXPECT_FALSE(posix::ParseCatalogue(wrongMagic).has_value());
}

// A count or offsets far past the end are refused without a read there.
TEST(MessageCatalogueTest, RefusesTablesOutsideTheFile) {
  const std::vector<std::byte> bytes = CatalogueBytes(VORLANE_CATALOGUE);
  for (const std::size_t field : {8u, 12u, 16u}) {
    std::vector<std::byte> damaged = bytes;
    for (std::size_t i = 0; i < 4; ++i) damaged[field + i] = std::byte{0xff};
    EXPECT_FALSE(posix::ParseCatalogue(damaged).has_value()) << "field at " << field;
  }
}

TEST(MessageCatalogueTest, CAndChineseLocalesKeepTheOwnTexts) {
  for (const char* locale : {"", "C", "C.UTF-8", "POSIX", "zh", "zh_CN", "zh_CN.UTF-8", "zh_TW.Big5", "zh_HK@stroke"}) {
    EXPECT_TRUE(posix::KeepsOwnTexts(locale)) << locale;
  }
  for (const char* locale : {"en_US.UTF-8", "en", "de_DE@euro", "ja_JP.UTF-8", "zha", "Chinese", "c"}) {
    EXPECT_FALSE(posix::KeepsOwnTexts(locale)) << locale;
  }
}

}  // namespace
