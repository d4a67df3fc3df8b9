// One error log file, "Error.log" in a given folder, opened so that no one
// else can send its records elsewhere.
#pragma once

#include <span>
#include <string>

namespace Base_ns {

// Appends record whole to "Error.log" in folder (an absolute path in
// bytes), or nothing. The folder, and every folder on the way to it, must
// be the running user's or root's, and not writable by anyone else unless
// it is sticky (as /tmp is), so that no one else can have swapped a name on
// the way for a link or another folder. The log must
// be a regular file of the running user's with no other name (a link, a
// pipe, a device, another user's file or a hard link to one is never
// opened for writing); a missing log is made, readable by its user alone.
// Links are not followed at the log's name: it is looked up in the folder
// opened once. A log that another writer holds is waited for about a
// second. A write that fails part-way is cut back out. Returns whether
// the log took the record.
bool AppendToLogIn(const std::string& folder, std::span<const unsigned char> record);

}  // namespace Base_ns
