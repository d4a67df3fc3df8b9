#include "posix/MessageCatalogue.h"

#include "posix/FileDescriptor.h"
#include "posix/WholeIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace posix {
namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kSwappedMagic = 0xde120495;
constexpr std::size_t kHeaderSize = 28;
// A catalogue of this program is some kilobytes; anything near this is no
// catalogue of it.
constexpr off_t kLargestCatalogue = off_t{16} << 20;
constexpr std::string_view kCatalogueName = "en/LC_MESSAGES/vorlane.mo";

class CatalogueReader {
 public:
  explicit CatalogueReader(std::span<const std::byte> bytes) : bytes_(bytes) {}

  bool ReadHeader() {
    std::uint32_t magic = 0;
    if (!Word(0, magic)) return false;
    if (magic == kSwappedMagic) {
      swapped_ = true;
    } else if (magic != kMagic) {
      return false;
    }
    std::uint32_t revision = 0;
    if (!Word(4, revision) || (revision >> 16) > 1) return false;
    return Word(8, count_) && Word(12, originals_) && Word(16, translations_);
  }

  std::optional<Catalogue> ReadEntries() const {
    Catalogue catalogue;
    for (std::uint32_t i = 0; i < count_; ++i) {
      std::string_view original;
      std::string_view translation;
      if (!Text(originals_, i, original) || !Text(translations_, i, translation)) return std::nullopt;
      // The header entry, contexts and plural forms are not texts of ours.
      if (original.empty() || translation.empty()) continue;
      if (original.find('\x04') != std::string_view::npos || original.find('\0') != std::string_view::npos) continue;
      catalogue.emplace(original, translation);
    }
    return catalogue;
  }

 private:
  bool Word(std::uint64_t at, std::uint32_t& value) const {
    if (at + 4 > bytes_.size()) return false;
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
      const auto byte = static_cast<std::uint32_t>(bytes_[at + i]);
      word |= swapped_ ? byte << (8 * (3 - i)) : byte << (8 * i);
    }
    value = word;
    return true;
  }

  // The index-th text of the table at table: its length and offset, the
  // text itself and the NUL after it all inside the bytes.
  bool Text(std::uint32_t table, std::uint32_t index, std::string_view& text) const {
    const std::uint64_t entry = std::uint64_t{table} + std::uint64_t{index} * 8;
    std::uint32_t length = 0;
    std::uint32_t offset = 0;
    if (!Word(entry, length) || !Word(entry + 4, offset)) return false;
    if (std::uint64_t{offset} + length >= bytes_.size()) return false;
    if (bytes_[offset + length] != std::byte{0}) return false;
    text = std::string_view(reinterpret_cast<const char*>(bytes_.data()) + offset, length);
    return true;
  }

  std::span<const std::byte> bytes_;
  bool swapped_ = false;
  std::uint32_t count_ = 0;
  std::uint32_t originals_ = 0;
  std::uint32_t translations_ = 0;
};

std::optional<std::vector<std::byte>> ReadSmallFile(const std::string& path) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (!file.IsOpen() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (info.st_size > kLargestCatalogue) return std::nullopt;
  std::vector<std::byte> bytes(static_cast<std::size_t>(info.st_size));
  const ReadResult read = ReadAll(file.Get(), bytes);
  if (read.error != 0) return std::nullopt;
  bytes.resize(read.count);
  return bytes;
}

std::string ExecutableFolder() {
  std::array<char, 4096> buffer{};
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return {};
  const std::string path(buffer.data(), static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/') + 1);
}

// The installed program's share/locale first, then the build tree's.
Catalogue LoadEnglishCatalogue() {
  std::vector<std::string> folders;
  const std::string executableFolder = ExecutableFolder();
  if (!executableFolder.empty()) folders.push_back(executableFolder + "../share/locale/");
#ifdef VORLANE_BUILD_LOCALE_DIR
  folders.emplace_back(VORLANE_BUILD_LOCALE_DIR "/");
#endif
  for (const std::string& folder : folders) {
    const std::optional<std::vector<std::byte>> bytes = ReadSmallFile(folder + std::string(kCatalogueName));
    if (!bytes) continue;
    if (std::optional<Catalogue> catalogue = ParseCatalogue(*bytes)) return std::move(*catalogue);
  }
  return {};
}

const Catalogue& UserCatalogue() {
  static const Catalogue catalogue = KeepsOwnTexts(EnvironmentLocale()) ? Catalogue() : LoadEnglishCatalogue();
  return catalogue;
}

}  // namespace

std::string_view Translated(std::string_view text) {
  const Catalogue& catalogue = UserCatalogue();
  if (catalogue.empty()) return text;
  const auto found = catalogue.find(std::string(text));
  return found == catalogue.end() ? text : std::string_view(found->second);
}

std::string EnvironmentLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read once, nothing sets it
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

bool KeepsOwnTexts(std::string_view locale) {
  const std::string_view language = locale.substr(0, locale.find_first_of(".@"));
  if (language.empty() || language == "C" || language == "POSIX") return true;
  return language == "zh" || language.starts_with("zh_");
}

std::optional<Catalogue> ParseCatalogue(std::span<const std::byte> bytes) {
  if (bytes.size() < kHeaderSize) return std::nullopt;
  CatalogueReader reader(bytes);
  if (!reader.ReadHeader()) return std::nullopt;
  return reader.ReadEntries();
}

}  // namespace posix
