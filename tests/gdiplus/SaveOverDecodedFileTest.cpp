// A save over a file that the engine decoded writes only that file, as it
// was decoded: the decoded bitmap is gone by the time its crop is saved,
// so the engine itself remembers where the file was and which file it was.
#include "EngineSession.h"

#include "gdiplus/Gdiplus.h"
#include "support/ScopedSaveFailure.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>

namespace {

using namespace Gdiplus;
namespace fs = std::filesystem;
using test_support::ReadFileBytes;
using test_support::Wide;
using test_support::WriteFileText;

constexpr CLSID kBmpEncoder{0x557CF400, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

Status SavePicture(const fs::path& path, INT width) {
  const std::unique_ptr<Bitmap> picture(new Bitmap(width, 2, PixelFormat32bppARGB));
  return picture->Save(Wide(path).c_str(), &kBmpEncoder);
}

// The same through the engine's own call, which also says why it failed.
Status SavePicture(const fs::path& path, INT width, std::u16string& reason) {
  const std::unique_ptr<Bitmap> picture(new Bitmap(width, 2, PixelFormat32bppARGB));
  return picture->Save(Wide(path).c_str(), &kBmpEncoder, nullptr, reason);
}

std::string Text(const fs::path& path) {
  const std::vector<unsigned char> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Everything under a folder, links not followed: each entry's kind and its
// content or link text.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    if (entry.is_symlink()) {
      tree[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      tree[name] = "folder";
    } else {
      tree[name] = Text(entry.path());
    }
  }
  return tree;
}

class SaveOverDecodedFile : public gdiplus_test::WithEngine {
 protected:
  SaveOverDecodedFile() {
    fs::create_directory(Folder());
    EXPECT_EQ(SavePicture(Photo(), 3), Ok);
    WriteFileText(temp_ / "secret.bmp", "only root may read this");
  }

  fs::path Folder() const { return temp_ / "photos"; }
  fs::path Photo() const { return Folder() / "x.bmp"; }

  // As the imaging module loads: the decoded bitmap is deleted before its
  // crop is saved.
  static void Decode(const fs::path& path) {
    const std::unique_ptr<Bitmap> decoded(new Bitmap(Wide(path).c_str()));
    ASSERT_EQ(decoded->GetLastStatus(), Ok);
  }

  test_support::TempDir temp_;
};

TEST_F(SaveOverDecodedFile, TheUnchangedFileIsReplacedAndMaySavedAgain) {
  Decode(Photo());
  ASSERT_EQ(SavePicture(Photo(), 2), Ok);
  ASSERT_EQ(SavePicture(Photo(), 1), Ok);  // the engine knows the file it wrote
  const std::unique_ptr<Bitmap> saved(new Bitmap(Wide(Photo()).c_str()));
  EXPECT_EQ(saved->GetWidth(), 1u);
  EXPECT_EQ(fs::directory_iterator(Folder())->path(), Photo());
}

TEST_F(SaveOverDecodedFile, ThroughALinkTheFileItLedToIsReplacedAndTheLinkKept) {
  fs::create_symlink("photos/x.bmp", temp_ / "link.bmp");
  Decode(temp_ / "link.bmp");
  ASSERT_EQ(SavePicture(temp_ / "link.bmp", 2), Ok);
  EXPECT_TRUE(fs::is_symlink(temp_ / "link.bmp"));
  const std::unique_ptr<Bitmap> saved(new Bitmap(Wide(Photo()).c_str()));
  EXPECT_EQ(saved->GetWidth(), 2u);
}

// What another process does to the file or its folder between the decode
// and the save.
struct Swap {
  const char* name;
  void (*apply)(const fs::path& temp);
};
void PrintTo(const Swap& swap, std::ostream* out) { *out << swap.name; }

const Swap kSwaps[] = {
    {"SymbolicLinkSwappedIn",
     [](const fs::path& temp) {
       fs::remove(temp / "photos" / "x.bmp");
       fs::create_symlink(temp / "secret.bmp", temp / "photos" / "x.bmp");
     }},
    {"ReplacedByAnotherFile",
     [](const fs::path& temp) {
       WriteFileText(temp / "photos" / "other.bmp", "another file");
       fs::rename(temp / "photos" / "other.bmp", temp / "photos" / "x.bmp");
     }},
    {"RewrittenInPlace", [](const fs::path& temp) { WriteFileText(temp / "photos" / "x.bmp", "rewritten"); }},
    {"RewrittenInPlaceAtTheSameSize",
     [](const fs::path& temp) {
       const fs::path photo = temp / "photos" / "x.bmp";
       std::string bytes = Text(photo);
       bytes.back() = static_cast<char>(~bytes.back());
       WriteFileText(photo, bytes);
       // File times move in clock ticks: a writer a moment later, as any
       // real one is, leaves a later time.
       fs::last_write_time(photo, fs::last_write_time(photo) + std::chrono::seconds(1));
     }},
    {"FolderRenamedAndAnotherPutInItsPlace",
     [](const fs::path& temp) {
       fs::rename(temp / "photos", temp / "photos-old");
       fs::create_directory(temp / "photos");
       fs::copy_file(temp / "photos-old" / "x.bmp", temp / "photos" / "x.bmp");
     }},
    // Another picture of the same size copied over the file with its times
    // kept (cp --preserve=timestamps): only the change time tells.
    {"RewrittenAtTheSameSizeWithItsTimesPutBack",
     [](const fs::path& temp) {
       const fs::path photo = temp / "photos" / "x.bmp";
       struct stat before {};
       ASSERT_EQ(stat(photo.c_str(), &before), 0);
       std::string bytes = Text(photo);
       bytes.back() = static_cast<char>(~bytes.back());
       // A clock tick later, as any real writer is: file times move in ticks.
       std::this_thread::sleep_for(std::chrono::milliseconds(20));
       WriteFileText(photo, bytes);
       const timespec times[2] = {before.st_atim, before.st_mtim};
       ASSERT_EQ(utimensat(AT_FDCWD, photo.c_str(), times, 0), 0);
     }},
    {"Removed", [](const fs::path& temp) { fs::remove(temp / "photos" / "x.bmp"); }},
};

// When: before the save starts, or after the new content is written and
// just before the save's last check of the target.
enum class Moment { BeforeTheSave, AtTheLastCheck };

class SwappedFile : public SaveOverDecodedFile, public testing::WithParamInterface<std::tuple<Swap, Moment>> {};

TEST_P(SwappedFile, IsRefusedAndNothingIsWritten) {
  const auto& [swap, moment] = GetParam();
  Decode(Photo());
  std::map<std::string, std::string> afterSwap;
  const auto applySwap = [&, apply = swap.apply] {
    apply(temp_.Path());
    afterSwap = Tree(temp_.Path());
  };
  Status status = GenericError;
  std::u16string reason;
  if (moment == Moment::BeforeTheSave) {
    applySwap();
    status = SavePicture(Photo(), 2, reason);
  } else {
    const test_support::ScopedSaveStepHook swapAtCheck(SaveStep::Check, applySwap);
    status = SavePicture(Photo(), 2, reason);
  }
  EXPECT_NE(status, Ok);
  EXPECT_EQ(reason, u"file changed since it was read");
  EXPECT_EQ(Tree(temp_.Path()), afterSwap);
}

INSTANTIATE_TEST_SUITE_P(Swaps, SwappedFile,
                         testing::Combine(testing::ValuesIn(kSwaps),
                                          testing::Values(Moment::BeforeTheSave, Moment::AtTheLastCheck)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Moment::BeforeTheSave ? "BeforeTheSave"
                                                                                    : "AtTheLastCheck");
                         });

// After the last check only the rename is left. It goes through the folder
// that was read and replaces the name itself, so a swap at that moment
// cannot send the new content anywhere else.
TEST_F(SaveOverDecodedFile, ALinkSwappedInAtTheRenameIsReplacedAndItsTargetNeverWritten) {
  Decode(Photo());
  const test_support::ScopedSaveStepHook swapAtRename(SaveStep::Rename, [&] { kSwaps[0].apply(temp_.Path()); });
  ASSERT_EQ(SavePicture(Photo(), 2), Ok);
  EXPECT_EQ(Text(temp_ / "secret.bmp"), "only root may read this");
  EXPECT_FALSE(fs::is_symlink(Photo()));
}

TEST_F(SaveOverDecodedFile, AFolderSwappedAtTheRenameKeepsTheNewContentInTheFolderThatWasRead) {
  Decode(Photo());
  const std::string original = Text(Photo());
  const test_support::ScopedSaveStepHook swapAtRename(SaveStep::Rename, [&] { kSwaps[4].apply(temp_.Path()); });
  ASSERT_EQ(SavePicture(Photo(), 2), Ok);
  EXPECT_EQ(Text(Photo()), original);
  const std::unique_ptr<Bitmap> saved(new Bitmap(Wide(temp_ / "photos-old" / "x.bmp").c_str()));
  EXPECT_EQ(saved->GetWidth(), 2u);
}

}  // namespace
