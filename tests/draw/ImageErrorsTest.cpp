/*
 * Checks the errors that Image_cl builds: the message looked up for a code, the flag that tells a
 * system error from a user error, and the origin made of class, file, line and remark. Two tables
 * hold the expected messages, and a parametrised suite runs each row through MakeSysError or
 * MakeUserError, then hands the error to ExpectImageOrigin. The single tests after them cover
 * codes with no row, the error thrown by RaiseNoImage, the text from Describe, and the log entry
 * that Report writes.
 */
#include "Draw/Image.h"

#include "support/RecordingMessageBoxes.h"
#include "support/ScopedWin32Seams.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Base_ns::Error_cl;
using Base_ns::String_cl;
using Draw_ns::Image_cl;

struct TableRow {
  int code;
  std::u16string message;
};
// GoogleTest finds this overload through the argument's namespace, so a failing row is printed as
// its code and not as a dump of its bytes.
void PrintTo(const TableRow& row, std::ostream* out) { *out << row.code; }

// Codes run from 1 to 31 without a gap. CodesOutsideATableFallBack takes 0 and 32 as the nearest
// codes outside, so a row added here must move that bound too.
const TableRow kSystemRows[] = {
    {1, u"图像大小设置不正确。"},
    {2, u"创建图像失败。"},
    {3, u"颜色索引和调色板不对应。"},
    {4, u"没有图像存在。"},
    {5, u"颜色数量和图像大小不一致。"},
    {6, u"调色板大小和图像不一致。"},
    {7, u"调色板大小不能为零或负或大于256。"},
    {8, u"空指针。"},
    {9, u"透明度数量和图像大小不一致。"},
    {10, u"只能处理8位色和32位色图像。"},
    {11, u"用于存贮调色板的空间太小。"},
    {12, u"数据的位数大于容器的位数。"},
    {13, u"裁剪区域设置不正确。"},
    {14, u"存贮用的空间太小。"},
    {15, u"块大小的值不正确。"},
    {16, u"缩放比例不正确。"},
    {17, u"GDI+图像数据锁定失败。"},
    {18, u"图像数据的排列方式和想像不一致。"},
    {19, u"图像格式转换失败。"},
    {20, u"GDI+函数调用失败。"},
    {21, u"保存图像失败，无法处理该文件扩展名。"},
    {22, u"复制图像失败。"},
    {23, u"转换图像到32位色格式失败。"},
    {24, u"只能处理8位色图像。"},
    {25, u"只能处理32位色图像。"},
    {26, u"颜色数量不正确。"},
    {27, u"颜色索引数量不正确。"},
    {28, u"内存句柄为空。"},
    {29, u"创建流对象失败，内存句柄无效。"},
    {30, u"从内存读取图像失败。"},
    {31, u"不支持内存读取的图像格式。"},
};

// Codes run from 101 to 105; the fallback test relies on 100 and 106 having no row.
const TableRow kUserRows[] = {
    {101, u"Unexpected image file format."}, {102, u"Non-indexed image."}, {103, u"Incorrect act file data."},
    {104, u"There is no image file."},       {105, u"Fail to save file."},
};

// The file name is expected without folder or extension, and the line and remark exactly as they
// were given to the call that made the error.
void ExpectImageOrigin(const Error_cl& error, int line, const std::u16string& remark) {
  EXPECT_EQ(error.GetClassName(), u"Image_cl");
  EXPECT_EQ(error.GetFileName(), u"Image");
  EXPECT_EQ(error.GetLine(), line);
  EXPECT_EQ(error.GetRemark().View(), remark);
}

class SystemTableTest : public testing::TestWithParam<TableRow> {};

TEST_P(SystemTableTest, EveryCodeCarriesItsMessage) {
  const auto error = Image_cl::MakeSysError(GetParam().code, 77, u"remark");
  EXPECT_EQ(error.GetMessage().View(), GetParam().message);
  EXPECT_EQ(error.IsSystemError(), 1);
  ExpectImageOrigin(error, 77, u"remark");
}

INSTANTIATE_TEST_SUITE_P(Draw, SystemTableTest, testing::ValuesIn(kSystemRows),
                         [](const auto& info) { return std::to_string(info.param.code); });

class UserTableTest : public testing::TestWithParam<TableRow> {};

TEST_P(UserTableTest, EveryCodeCarriesItsMessage) {
  const auto error = Image_cl::MakeUserError(GetParam().code, 12, u"");
  EXPECT_EQ(error.GetMessage().View(), GetParam().message);
  EXPECT_EQ(error.IsSystemError(), 0);
  ExpectImageOrigin(error, 12, u"");
}

INSTANTIATE_TEST_SUITE_P(Draw, UserTableTest, testing::ValuesIn(kUserRows),
                         [](const auto& info) { return std::to_string(info.param.code); });

TEST(ImageErrorTest, CodesOutsideATableFallBack) {
  // Each kind looks only in its own table.
  for (const int code : {0, 32, 101, -4}) {
    // 0 and 32 lie just outside the system codes, 101 is valid only as a user code, and -4 is a
    // valid code negated.
    EXPECT_EQ(Image_cl::MakeSysError(code, 1, u"").GetMessage(), u"Unexpected Error.") << code;
  }
  // Here 4 is the foreign code: it has a system message but must find none among the user errors.
  for (const int code : {0, 4, 100, 106}) {
    EXPECT_EQ(Image_cl::MakeUserError(code, 1, u"").GetMessage(), u"Unexpected Error.") << code;
  }
}

TEST(ImageErrorTest, ClassNameIsImageCl) { EXPECT_EQ(Image_cl::ClassName(), u"Image_cl"); }

TEST(ImageErrorTest, RaiseNoImageThrowsSystemErrorFourFromTheCallersLine) {
  // The expected line is that of the RaiseNoImage call, two below this one, so a line inserted
  // between them breaks the test.
  const int line = __LINE__ + 2;
  try {
    Image_cl::RaiseNoImage();
  } catch (const Error_cl& error) {
    EXPECT_EQ(error.IsSystemError(), 1);
    EXPECT_EQ(error.GetMessage(), u"没有图像存在。");
    ExpectImageOrigin(error, line, u"");
    return;
  }
  FAIL() << "nothing was raised";
}

TEST(ImageErrorTest, NoImageFileDescribesItselfWithThePath) {
  const auto error = Image_cl::MakeUserError(104, 5, u"/photos/a.png");
  EXPECT_EQ(error.Describe(), u"There is no image file.\r\n/photos/a.png");
}

TEST(ImageErrorTest, UnknownExtensionIsLoggedWithThePathAsRemark) {
  test_support::TempDir folder;
  test_support::RecordingMessageBoxes boxes;
  {
    // Report is expected to put Error.log beside the executable, so the module name points into
    // the temporary folder while it runs. The block ends the override before the log is read.
    const test_support::ScopedModuleFileName executable(test_support::Wide(folder / "vorlane"));
    Image_cl::MakeSysError(21, 40, u"/photos/a.tif").Report(nullptr);
  }

  const auto bytes = test_support::ReadFileBytes(folder / "Error.log");
  std::u16string log;
  // The log is UTF-16 with the low byte first: the bytes E1 4F become 0x4FE1. The bound i + 1
  // keeps the loop from reading past the end when the size is odd or zero.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    log.push_back(static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8));
  }
  EXPECT_NE(log.find(u"信息:    保存图像失败，无法处理该文件扩展名。\r\n"), std::u16string::npos);
  EXPECT_NE(log.find(u"备注:    /photos/a.tif\r\n"), std::u16string::npos);
  EXPECT_NE(log.find(u"类名:    Image_cl\r\n文件:    Image"), std::u16string::npos);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
}

}  // namespace
