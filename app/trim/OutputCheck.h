// A trim that writes its result to another path than the one it read: the
// refusal of an output that would be the source itself.
#pragma once

#include "Base/String.h"

#include <sys/types.h>

#include <compare>
#include <optional>
#include <string>

// Which file a path leads to, after its links: two paths with the same one
// name the same file.
struct FileId {
  dev_t device;
  ino_t inode;
  friend auto operator<=>(const FileId&, const FileId&) = default;
};

// The file that the path bytes lead to; nothing when they name none.
std::optional<FileId> FileIdOf(const std::string& pathBytes);

// Raises the user error "output would overwrite the source" (the output as
// its remark) when output leads, through its links, to the same file as
// source: the same path, the source's own folder, a symbolic or a hard link
// to it. An output that names nothing yet is never the source.
void RefuseOutputOverSource(const Base_ns::String_cl& source, const Base_ns::String_cl& output);
