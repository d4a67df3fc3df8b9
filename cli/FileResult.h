// What became of one file of a batch, in a form that a worker process can
// hand to the process that reports it.
#pragma once

#include "OutputFiles.h"

#include "app/trim/TrimImages.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorlane_cli {

struct FileResult {
  enum class Kind : std::uint8_t {
    Done,         // trimmed, or checked in a dry run
    UserError,    // the file's own fault: missing, unreadable, unsupported, not writable
    SystemError,  // a failure inside the program or the platform, to be logged
    Failed,       // outside the error model: out of memory, a worker that died
  };

  Kind kind = Kind::Failed;
  TrimSizes sizes{};        // when done
  std::string message;      // UTF-8 (path bytes); the text after "PATH: " for a failure
  std::string description;  // a system error's whole description, for the error log
};

// Trims the file (or, in a dry run, loads and crops it and writes nothing)
// and turns whatever stops it into the result. Throws only when not even
// the result can be made (out of memory).
FileResult ProcessFile(std::string_view path, const TrimMargins& margins, bool dryRun);

// The same for a copy written to output, the file itself left as it is;
// an output that carries a refusal fails with it as a user error.
FileResult ProcessCopy(std::string_view path, const OutputFile& output, const TrimMargins& margins, bool dryRun);

// The exit status a result stands for: 0, 1 for a user error, 2 otherwise.
int ExitStatusOf(FileResult::Kind kind);

// The bytes a worker sends, and back; nothing for bytes that are not a
// whole result.
std::string EncodeResult(const FileResult& result);
std::optional<FileResult> DecodeResult(std::string_view bytes);

}  // namespace vorlane_cli
