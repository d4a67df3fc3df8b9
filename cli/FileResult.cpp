/*
 * Turns the trim or check of one image into a plain result, and packs that result into bytes and
 * back. ProcessFile and ProcessCopy make the imaging call inside Processed, where Base errors and
 * standard exceptions become a kind and a message. EncodeResult writes six numbers and two texts
 * in a fixed order, and DecodeResult takes them back through ResultReader in that same order, so
 * the two must change together. No state is kept between calls.
 */
#include "FileResult.h"

#include "Base/Error.h"
#include "posix/PathText.h"

#include <exception>

namespace vorlane_cli {
namespace {

std::string Utf8(const Base_ns::String_cl& text) { return posix::WideToPathBytes(text.View()); }

// The error's own text in the user's language, then the reason that came with it when there is one:
// "Unexpected image file format. (truncated image data)",
// "Fail to save file. (No space left on device)".
std::string UserErrorText(const Base_ns::Error_cl& error) {
  std::string text = Utf8(Base_ns::Translated(error.GetMessage()));
  // Only the message goes through Translated; the reason is appended as it came.
  if (!error.GetReason().IsEmpty()) text.append(" (").append(Utf8(error.GetReason())).append(")");
  return text;
}

FileResult FromError(const Base_ns::Error_cl& error) {
  FileResult result;
  if (error.IsSystemError() != 0) {
    result.kind = FileResult::Kind::SystemError;
    // The record for the log keeps the system's own texts.
    result.message = Utf8(Base_ns::Translated(error.GetMessage()));
    result.description = Utf8(error.Describe());
  } else {
    result.kind = FileResult::Kind::UserError;
    result.message = UserErrorText(error);
  }
  return result;
}

// Lowest byte first, whatever the machine's own order: 258 becomes 02 01 00 00.
void PutNumber(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// The size in bytes goes first, so a text may hold any byte, NUL and line feed included.
void PutText(std::string& out, std::string_view text) {
  PutNumber(out, static_cast<std::uint32_t>(text.size()));
  out.append(text);
}

// Reads the fields of an encoded result in order; any read past the end
// makes the whole reading fail.
class ResultReader {
 public:
  explicit ResultReader(std::string_view bytes) : bytes_(bytes) {}

  bool Number(std::uint32_t& value) {
    if (bytes_.size() < 4) return false;
    value = 0;
    // Goes from the highest byte down, undoing PutNumber. Without the cast, a byte such as 0xFF
    // would be sign-extended where char is signed and would set every higher bit.
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes_[i]);
    bytes_.remove_prefix(4);
    return true;
  }

  bool Text(std::string& text) {
    std::uint32_t size = 0;
    // A size larger than the bytes left fails here, before anything is copied.
    if (!Number(size) || bytes_.size() < size) return false;
    text.assign(bytes_.substr(0, size));
    bytes_.remove_prefix(size);
    return true;
  }

  bool AtEnd() const { return bytes_.empty(); }

 private:
  std::string_view bytes_;
};

// Runs the trim and turns whatever stops it into the result.
template <typename Trim>
FileResult Processed(const Trim& trim) {
  try {
    FileResult result;
    result.kind = FileResult::Kind::Done;
    result.sizes = trim();
    return result;
  } catch (const Base_ns::Error_cl& error) {
    return FromError(error);
  } catch (const std::exception& error) {
    // The kind keeps its default, Failed, so running out of memory ends as exit status 2.
    FileResult result;
    result.message = error.what();
    return result;
  }
}

}  // namespace

FileResult ProcessFile(std::string_view path, const TrimMargins& margins, bool dryRun) {
  return Processed([&] {
    // Converted inside the lambda, so that a standard exception from the conversion becomes a
    // result too.
    const Base_ns::String_cl widePath(posix::PathBytesToWide(path));
    return dryRun ? CheckImageFile(widePath, margins) : TrimImageFile(widePath, margins);
  });
}

FileResult ProcessCopy(std::string_view path, const OutputFile& output, const TrimMargins& margins, bool dryRun) {
  // Tested before the image is looked at, in a dry run as well.
  if (!output.refusal.empty()) {
    FileResult result;
    result.kind = FileResult::Kind::UserError;
    result.message = output.refusal;
    return result;
  }
  return Processed([&] {
    const Base_ns::String_cl widePath(posix::PathBytesToWide(path));
    const Base_ns::String_cl wideOutput(posix::PathBytesToWide(output.path));
    return dryRun ? CheckImageFileTo(widePath, wideOutput, margins) : TrimImageFileTo(widePath, wideOutput, margins);
  });
}

int ExitStatusOf(FileResult::Kind kind) {
  switch (kind) {
    case FileResult::Kind::Done:
      return 0;
    case FileResult::Kind::UserError:
      return 1;
    case FileResult::Kind::SystemError:
    case FileResult::Kind::Failed:
      break;
  }
  return 2;
}

std::string EncodeResult(const FileResult& result) {
  std::string out;
  PutNumber(out, static_cast<std::uint32_t>(result.kind));
  PutNumber(out, result.sizes.oldWidth);
  PutNumber(out, result.sizes.oldHeight);
  PutNumber(out, result.sizes.newWidth);
  PutNumber(out, result.sizes.newHeight);
  PutNumber(out, result.sizes.turned ? 1 : 0);
  PutText(out, result.message);
  PutText(out, result.description);
  return out;
}

std::optional<FileResult> DecodeResult(std::string_view bytes) {
  ResultReader reader(bytes);
  FileResult result;
  std::uint32_t kind = 0;
  std::uint32_t turned = 0;
  const bool read = reader.Number(kind) && reader.Number(result.sizes.oldWidth) &&
                    reader.Number(result.sizes.oldHeight) && reader.Number(result.sizes.newWidth) &&
                    reader.Number(result.sizes.newHeight) && reader.Number(turned) && reader.Text(result.message) &&
                    reader.Text(result.description) && reader.AtEnd();
  // The range check comes before the cast: Kind is one byte wide, so 256 would turn into 0, which
  // is Done. Failed is the bound because it is the last kind; one added after it must move the
  // bound.
  if (!read || kind > static_cast<std::uint32_t>(FileResult::Kind::Failed) || turned > 1) return std::nullopt;
  result.sizes.turned = turned == 1;
  result.kind = static_cast<FileResult::Kind>(kind);
  return result;
}

}  // namespace vorlane_cli
