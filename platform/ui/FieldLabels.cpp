#include "ui/FieldLabels.h"

namespace ui_port {

namespace {

int Right(const ControlTemplate& control) { return control.x + control.cx; }

bool ShareRows(const ControlTemplate& a, const ControlTemplate& b) { return a.y < b.y + b.cy && b.y < a.y + a.cy; }

}  // namespace

std::optional<std::size_t> LabelOfField(std::span<const ControlTemplate> controls, std::size_t field) {
  if (field >= controls.size() || controls[field].controlClass != ControlClass::Edit) return std::nullopt;
  const ControlTemplate& edit = controls[field];
  std::optional<std::size_t> nearest;
  for (std::size_t index = 0; index < controls.size(); ++index) {
    const ControlTemplate& control = controls[index];
    if (index == field || Right(control) > edit.x || !ShareRows(control, edit)) continue;
    if (!nearest || Right(control) > Right(controls[*nearest])) nearest = index;
  }
  if (!nearest || controls[*nearest].controlClass != ControlClass::Static) return std::nullopt;
  return nearest;
}

}  // namespace ui_port
