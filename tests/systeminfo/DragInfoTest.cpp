/*
 * Checks what DragInfo_cl makes of a drop handle: the paths it stores, their order, the errors it
 * raises and who has to release the handle. Handles are built from path lists, and the results are
 * read back through the list's own iterator. The fixture zeroes the shell call counts before each
 * test, so a count read later belongs to that test alone. On success the handle is finished once;
 * after a failed construction it is still open and the test finishes it.
 */
#include "SystemInfo/DragInfo.h"

#include "container/NodeHeapProbe.h"
#include "win32/Shell32.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using Base_ns::SysError_cl;
using SystemInfo_ns::DragInfo_cl;
using test_support::NodeHeapProbe;

std::vector<std::u16string> Walk(DragInfo_cl& info) {
  std::vector<std::u16string> paths;
  for (DragInfo_cl::Identifier_cl id(info); !id.IsEmpty(); id.Next()) {
    paths.emplace_back(id.GetValue().View());
  }
  return paths;
}

class DragInfoTest : public testing::Test {
 protected:
  void SetUp() override { win32_port::ResetShellCallCounts(); }
};

TEST_F(DragInfoTest, NullHandleRaisesBeforeAnyShellCall) {
  try {
    DragInfo_cl info(nullptr);
    ADD_FAILURE() << "no error raised";
  } catch (const SysError_cl& error) {
    EXPECT_EQ(error.GetMessage(), u"拖曳句柄不能为空。");
    EXPECT_EQ(error.GetClassName(), u"DragInfo_cl");
    EXPECT_EQ(error.GetFileName(), u"DragInfo");
    EXPECT_TRUE(error.GetRemark().IsEmpty());
  }
  const win32_port::ShellCallCounts counts = win32_port::GetShellCallCounts();
  EXPECT_EQ(counts.dragQueryFile, 0);
  EXPECT_EQ(counts.dragFinish, 0);
}

struct DropCase {
  const char* name;
  std::vector<std::u16string> paths;
};

void PrintTo(const DropCase& drop, std::ostream* out) { *out << drop.name; }

class DragInfoDropTest : public DragInfoTest, public testing::WithParamInterface<DropCase> {};

TEST_P(DragInfoDropTest, StoresEveryPathWholeInOrderAndFinishesOnce) {
  DragInfo_cl info(win32_port::MakeDropHandle(GetParam().paths));
  EXPECT_EQ(info.GetCount(), static_cast<int>(GetParam().paths.size()));
  EXPECT_EQ(Walk(info), GetParam().paths);
  // The count is read while info is still alive, so the handle must already be finished by then,
  // not in the destructor.
  EXPECT_EQ(win32_port::GetShellCallCounts().dragFinish, 1);
}

// Builds a path of exactly length units: for 1023, 5 units of prefix, 1014 of filler and 4 of
// extension. A length under 9 would wrap the unsigned subtraction.
std::u16string LongPath(std::size_t length) {
  std::u16string path = u"/tmp/";
  path.append(length - path.size() - 4, u'长');
  return path + u".png";
}

INSTANTIATE_TEST_SUITE_P(
    Drops, DragInfoDropTest,
    testing::Values(DropCase{"Empty", {}}, DropCase{"ThreeInShellOrder", {u"/b/2.png", u"/a/1.jpg", u"/c/3.gif"}},
                    DropCase{"FoldersAndOtherExtensions", {u"/home/u/pictures", u"/home/u/notes.txt", u"/x/Y.BMP"}},
                    DropCase{"UnpairedSurrogateFromRawBytes", {u"/tmp/a\xDCFF.png"}},
                    DropCase{"AroundAndPastOneKilounit",
                             {LongPath(1023), LongPath(1024), LongPath(1025), LongPath(5000)}}),
    [](const testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

TEST_F(DragInfoTest, NamesItselfThroughTheListBase) {
  const DragInfo_cl info(win32_port::MakeDropHandle({}));
  const Container_ns::List_tl<Base_ns::String_cl>& asList = info;
  EXPECT_EQ(asList.ClassName(), u"DragInfo_cl");
}

class DragInfoOutOfMemoryTest : public DragInfoTest, public testing::WithParamInterface<int> {};

TEST_P(DragInfoOutOfMemoryTest, LeavesTheHandleAndFreesWhatWasStored) {
  const HDROP drop = win32_port::MakeDropHandle({u"/a.png", u"/b.png", u"/c.png"});
  {
    NodeHeapProbe heap(GetParam());
    try {
      DragInfo_cl info(drop);
      ADD_FAILURE() << "no error raised";
    } catch (const SysError_cl& error) {
      EXPECT_EQ(error.GetMessage(), u"内存不足。");
      EXPECT_EQ(error.GetClassName(), u"DragInfo_cl");
      EXPECT_EQ(error.GetFileName(), u"List");
    }
    // Read after the failed constructor has unwound but while the probe still exists, so nodes
    // stored before the failure must have been freed.
    EXPECT_EQ(NodeHeapProbe::LiveNodes(), 0);
  }
  EXPECT_EQ(win32_port::GetShellCallCounts().dragFinish, 0);
  // This call comes after the count is checked, because it would itself raise dragFinish.
  DragFinish(drop);  // the handle is still the caller's
}

INSTANTIATE_TEST_SUITE_P(NodesBeforeFailure, DragInfoOutOfMemoryTest, testing::Values(0, 2));

}  // namespace
