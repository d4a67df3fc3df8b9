// The error log "Error.log": the records of system errors, appended as
// UTF-16LE, each the mark U+FEFF, the text and CR LF CR LF.
#pragma once

#include "Base/String.h"

namespace Base_ns {

// Appends one record to the first log that takes it whole: "Error.log" in
// the executable's folder, else (for an installed program, whose folder the
// user may not write) $XDG_STATE_HOME/vorlane/Error.log, by default
// ~/.local/state/vorlane/Error.log. A log that another process holds is
// waited for about a second. A record that fails part-way is taken out
// again. Returns the path of the log written, or an empty string when no
// log took the record.
String_cl AppendErrorLogRecord(const String_cl& text);

}  // namespace Base_ns
