// Which static text of a dialog template names an edit field, for screen
// readers: the label a reader sees just before the field, on its line. That
// is the nearest control to the field's left whose rectangle shares rows
// with the field's, when that control is a static text. A field with a
// control of another kind there, or nothing, has no label.
#pragma once

#include "ui/DialogTemplate.h"

#include <cstddef>
#include <optional>
#include <span>

namespace ui_port {

// The index in controls of the label of controls[field]; none when the
// control is no edit field or has no label.
std::optional<std::size_t> LabelOfField(std::span<const ControlTemplate> controls, std::size_t field);

}  // namespace ui_port
