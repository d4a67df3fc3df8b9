// Image_cl's two code tables and the functions that build its errors.
#include "Draw/Image.h"
#include "Draw/ImageCodes.h"

#include <array>

namespace Draw_ns {

namespace {

using Base_ns::ErrorItem_cl;
using Base_ns::TranslatableText;

// Errors made for any of Image_cl's sources carry this one path, without an extension. A failed
// lock in a conversion and one in a crop differ only in the line number, which counts within the
// source that raised the error.
const WCHAR kSourcePath[] = u"Common\\Tools\\v1.2.0\\Draw\\Image";

// The tables are built for one construction and discarded with it: the
// error keeps shared copies of the strings it needs.
std::array<ErrorItem_cl, 31> SysErrorTable() {
  // The codes run from 1 to 31 without a gap and must match the constants in ImageCodes.h:
  // kLockFailed is 17, so its text is the entry numbered 17. A new entry also needs the array size
  // raised, or the initialiser does not compile.
  return {{
      {1, TranslatableText(u"图像大小设置不正确。")},
      {2, TranslatableText(u"创建图像失败。")},
      {3, TranslatableText(u"颜色索引和调色板不对应。")},
      {4, TranslatableText(u"没有图像存在。")},
      {5, TranslatableText(u"颜色数量和图像大小不一致。")},
      {6, TranslatableText(u"调色板大小和图像不一致。")},
      {7, TranslatableText(u"调色板大小不能为零或负或大于256。")},
      {8, TranslatableText(u"空指针。")},
      {9, TranslatableText(u"透明度数量和图像大小不一致。")},
      {10, TranslatableText(u"只能处理8位色和32位色图像。")},
      {11, TranslatableText(u"用于存贮调色板的空间太小。")},
      {12, TranslatableText(u"数据的位数大于容器的位数。")},
      {13, TranslatableText(u"裁剪区域设置不正确。")},
      {14, TranslatableText(u"存贮用的空间太小。")},
      {15, TranslatableText(u"块大小的值不正确。")},
      {16, TranslatableText(u"缩放比例不正确。")},
      {17, TranslatableText(u"GDI+图像数据锁定失败。")},
      {18, TranslatableText(u"图像数据的排列方式和想像不一致。")},
      {19, TranslatableText(u"图像格式转换失败。")},
      {20, TranslatableText(u"GDI+函数调用失败。")},
      {21, TranslatableText(u"保存图像失败，无法处理该文件扩展名。")},
      {22, TranslatableText(u"复制图像失败。")},
      {23, TranslatableText(u"转换图像到32位色格式失败。")},
      {24, TranslatableText(u"只能处理8位色图像。")},
      {25, TranslatableText(u"只能处理32位色图像。")},
      {26, TranslatableText(u"颜色数量不正确。")},
      {27, TranslatableText(u"颜色索引数量不正确。")},
      {28, TranslatableText(u"内存句柄为空。")},
      {29, TranslatableText(u"创建流对象失败，内存句柄无效。")},
      {30, TranslatableText(u"从内存读取图像失败。")},
      {31, TranslatableText(u"不支持内存读取的图像格式。")},
  }};
}

// Numbering starts at 101, so no user code equals a system code.
std::array<ErrorItem_cl, 5> UserErrorTable() {
  return {{
      {101, TranslatableText(u"Unexpected image file format.")},
      {102, TranslatableText(u"Non-indexed image.")},
      {103, TranslatableText(u"Incorrect act file data.")},
      {104, TranslatableText(u"There is no image file.")},
      {105, TranslatableText(u"Fail to save file.")},
  }};
}

}  // namespace

Base_ns::String_cl Image_cl::ClassName() { return u"Image_cl"; }

// Builds the error but does not throw it: the caller writes the throw, so __LINE__ is the caller's
// line.
Base_ns::SysError_cl Image_cl::MakeSysError(int code, int line, const Base_ns::String_cl& remark) {
  // A named local, so the pointer from data() stays valid until the constructor has returned.
  const auto table = SysErrorTable();
  return Base_ns::SysError_cl(line, kSourcePath, ClassName(), code, table.data(), static_cast<int>(table.size()),
                              remark);
}

// Load and SaveFrames pass the file's path as remark and, where the engine gave one, its
// explanation as reason.
Base_ns::UserError_cl Image_cl::MakeUserError(int code, int line, const Base_ns::String_cl& remark,
                                              const Base_ns::String_cl& reason) {
  const auto table = UserErrorTable();
  return Base_ns::UserError_cl(line, kSourcePath, ClassName(), code, table.data(), static_cast<int>(table.size()),
                               remark, reason);
}

// Unlike the two makers this one throws, so callers may use the bitmap after their emptiness
// check.
void Image_cl::RaiseNoImage(std::source_location where) {
  // The line comes from where, since __LINE__ would give this throw for every caller.
  throw MakeSysError(image_codes::kNoImage, static_cast<int>(where.line()), Base_ns::String_cl());
}

}  // namespace Draw_ns
