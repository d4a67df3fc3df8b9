// The codes that Image_cl's operations raise, by name. The messages stand
// in the module's two tables (ImageErrors.cpp).
#pragma once

namespace Draw_ns::image_codes {

// System errors.
constexpr int kCreateFailed = 2;
constexpr int kNoImage = 4;
constexpr int kNot8Or32Bit = 10;
constexpr int kBadCropRect = 13;
constexpr int kLockFailed = 17;
constexpr int kUnexpectedLayout = 18;
constexpr int kConversionFailed = 19;
constexpr int kGdiplusCallFailed = 20;
constexpr int kNoEncoderForExtension = 21;
constexpr int kTo32BitFailed = 23;

// User errors.
constexpr int kUnexpectedFileFormat = 101;
constexpr int kNoImageFile = 104;
constexpr int kSaveFailed = 105;

}  // namespace Draw_ns::image_codes
