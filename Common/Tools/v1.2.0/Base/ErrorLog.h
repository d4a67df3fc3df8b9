// The error log "Error.log": the records of system errors, appended as
// UTF-16LE, each the mark U+FEFF, the text and CR LF CR LF.
#pragma once

#include "Base/String.h"

namespace Base_ns {

// Appends one record to the first log that takes it whole. A program run
// from its build tree, or copied alone, tries "Error.log" in the
// executable's folder first; an installed one (the install step's marker
// found from its folder) never writes there. Then
// $XDG_STATE_HOME/vorlane/Error.log, by default
// ~/.local/state/vorlane/Error.log. Each log is opened as AppendToLogIn
// opens it (ErrorLogFile.h): never through a link, never another's file,
// never in a folder others may write. Returns the path of the log written,
// or an empty string when no log took the record.
String_cl AppendErrorLogRecord(const String_cl& text);

}  // namespace Base_ns
