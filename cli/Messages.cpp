/*
 * Builds the lines the program prints and writes them out: paths and texts go through
 * EscapedForTerminal as they are joined into a line, while FailureText returns its text unescaped
 * and, for a system error, also adds a record to the error log.
 */
#include "Messages.h"

#include "Base/ErrorLog.h"
#include "TerminalText.h"
#include "posix/PathText.h"

namespace vorlane_cli {
namespace {

constexpr std::string_view kProgram = "vorlane-trim: ";

std::string OneLine(std::string text) {
  constexpr std::string_view kLineBreak = "\r\n";
  constexpr std::string_view kJoin = "; ";
  for (std::size_t at = text.find(kLineBreak); at != std::string::npos; at = text.find(kLineBreak, at)) {
    text.replace(at, kLineBreak.size(), kJoin);
    // Goes on behind the joint just put in: "a\r\nb\r\nc" becomes "a; b; c".
    at += kJoin.size();
  }
  return text;
}

std::string SystemErrorText(const FileResult& failure) {
  const Base_ns::String_cl description(posix::PathBytesToWide(failure.description));
  // Each call asks for a new record, so a failure's text should be fetched once and kept.
  const Base_ns::String_cl log = Base_ns::AppendErrorLogRecord(description);
  if (log.IsEmpty()) return OneLine(failure.description);
  return failure.message + " (details in " + posix::WideToPathBytes(log.View()) + ")";
}

}  // namespace

std::string ProgramMessage(std::string_view text) {
  return std::string(kProgram).append(EscapedForTerminal(text)).append("\n");
}

std::string FileMessage(std::string_view path, std::string_view text) {
  return std::string(kProgram).append(FileLine(path, text));
}

std::string FileLine(std::string_view path, std::string_view text) {
  return EscapedForTerminal(path).append(": ").append(EscapedForTerminal(text)).append("\n");
}

std::string FailureText(const FileResult& failure) {
  if (failure.kind == FileResult::Kind::SystemError) return SystemErrorText(failure);
  return failure.message;
}

void Print(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace vorlane_cli
