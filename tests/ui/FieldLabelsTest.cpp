// Which static text names an edit field for screen readers.
#include "ui/FieldLabels.h"
#include "win32/WindowStyles.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using ui_port::ControlClass;
using ui_port::ControlTemplate;
using ui_port::LabelOfField;

// Labels after their fields in template order, as the dialog's own
// template has them; a field with a field to its left; a field with its
// label above it; a field with two texts to its left.
constexpr ControlTemplate kControls[] = {
    /* 0 */ {1, ControlClass::Static, u"status", 7, 7, 161, 11, SS_LEFT, 0},
    /* 1 */ {2, ControlClass::Edit, u"", 26, 21, 55, 12, 0, 0},
    /* 2 */ {3, ControlClass::Edit, u"", 103, 21, 55, 12, 0, 0},
    /* 3 */ {IDC_STATIC, ControlClass::Static, u"top", 13, 23, 8, 8, SS_LEFT, 0},
    /* 4 */ {IDC_STATIC, ControlClass::Static, u"bottom", 87, 23, 8, 8, SS_LEFT, 0},
    /* 5 */ {4, ControlClass::Edit, u"", 26, 40, 55, 12, 0, 0},
    /* 6 */ {5, ControlClass::Edit, u"", 90, 40, 55, 12, 0, 0},
    /* 7 */ {IDC_STATIC, ControlClass::Static, u"left", 13, 42, 8, 8, SS_LEFT, 0},
    /* 8 */ {IDC_STATIC, ControlClass::Static, u"above", 26, 60, 55, 8, SS_LEFT, 0},
    /* 9 */ {6, ControlClass::Edit, u"", 26, 70, 55, 12, 0, 0},
    /* 10 */ {IDC_STATIC, ControlClass::Static, u"far", 0, 90, 10, 8, SS_LEFT, 0},
    /* 11 */ {IDC_STATIC, ControlClass::Static, u"near", 12, 90, 10, 8, SS_LEFT, 0},
    /* 12 */ {7, ControlClass::Edit, u"", 26, 88, 55, 12, 0, 0},
};

struct LabelCase {
  std::size_t field;
  std::optional<std::size_t> label;
};

class FieldLabelsTest : public testing::TestWithParam<LabelCase> {};

TEST_P(FieldLabelsTest, TheTextJustBeforeTheFieldOnItsLineNamesIt) {
  EXPECT_EQ(LabelOfField(kControls, GetParam().field), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldLabelsTest,
                         testing::Values(LabelCase{1, 3}, LabelCase{2, 4}, LabelCase{5, 7},
                                         LabelCase{6, std::nullopt},   // a field before it
                                         LabelCase{9, std::nullopt},   // the text is above it
                                         LabelCase{12, 11},            // the nearer of two
                                         LabelCase{0, std::nullopt},   // not a field
                                         LabelCase{13, std::nullopt})  // no such control
);

}  // namespace
