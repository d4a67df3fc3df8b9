/*
 * Works out where each copy of a run goes and which copies must not be written. OutputFiles first
 * collects the identities of the inputs, then goes through the list again and compares each
 * output's name with the earlier names and its identity with the inputs. A clash is stored as the
 * refusal of that entry, which stays in the list so that positions still match the files.
 */
#include "OutputFiles.h"

#include "app/trim/OutputCheck.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

namespace vorlane_cli {
namespace {

std::string_view OwnName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string OutputFolderProblem(const std::string& folder) {
  struct stat info {};
  // stat follows links, so a link to a folder passes.
  if (stat(folder.c_str(), &info) != 0) return errno == ENOENT ? "no such folder" : std::strerror(errno);
  return S_ISDIR(info.st_mode) ? std::string() : "not a folder";
}

std::vector<OutputFile> OutputFiles(const std::vector<std::string>& files, const std::string& folder) {
  std::vector<OutputFile> outputs;
  if (folder.empty()) return outputs;
  std::set<FileId> sources;
  for (const std::string& file : files) {
    if (const std::optional<FileId> id = FileIdOf(file)) sources.insert(*id);
  }
  const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
  // Views into files, which outlives this set.
  std::set<std::string_view> names;
  for (const std::string& file : files) {
    OutputFile output{prefix + std::string(OwnName(file)), {}};
    const std::optional<FileId> written = FileIdOf(output.path);
    // With /a/x.png and /b/x.png both copies would be x.png: insert fails for the second, which is
    // refused.
    if (!names.insert(OwnName(file)).second) {
      output.refusal = "same name as an earlier file in this run";
    } else if (written && sources.contains(*written) && written != FileIdOf(file)) {
      output.refusal = "output would overwrite another file of this run";
    }
    // An output that is the file itself is refused by the trim, just before
    // it would be written.
    outputs.push_back(std::move(output));
  }
  return outputs;
}

}  // namespace vorlane_cli
