// The lines vorlane-trim prints on standard error, in the GNU form
// "vorlane-trim: TEXT" or "vorlane-trim: PATH: TEXT": one line each, ended
// by a line feed, with names and texts escaped for the terminal.
#pragma once

#include "FileResult.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace vorlane_cli {

std::string ProgramMessage(std::string_view text);
std::string FileMessage(std::string_view path, std::string_view text);
// "PATH: TEXT" and a line feed, escaped the same way, for standard output.
std::string FileLine(std::string_view path, std::string_view text);

// The text of a failed file's message line. A system error's record goes to
// the error log first; the text is then its information line and where the
// record went ("... (details in /path/Error.log)"), or, when no log took
// it, the whole description on one line, its lines joined by "; ".
std::string FailureText(const FileResult& failure);

// Writes the text and flushes the stream.
void Print(std::FILE* stream, std::string_view text);

}  // namespace vorlane_cli
