// The texts of the help and the messages that name the formats of the
// format table, so that they follow the table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The formats' names in the table's order, as "BMP, GIF, PNG and JPEG" for
// the conjunction "and".
std::string FormatNamesText(std::string_view conjunction);

// The extensions that the selection rule keeps, as ".bmp, .gif, .png or
// .jpg" for the conjunction "or".
std::string SelectedExtensionsText(std::string_view conjunction);

// The text filled into lines of at most width characters, each ended by a
// line feed; its words are separated by single spaces, and a word longer
// than width has a line of its own. A help paragraph that names the
// formats is filled, since its lines change with the table.
std::string FilledLines(std::string_view text, std::size_t width);
