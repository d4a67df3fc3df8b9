# The format table (platform/gdiplus/ImageFormats.def), read at configure
# time: the codec folders, and the lists that the manual page, the bash
# completion and the desktop entry are configured with.
#
#   VORLANE_FORMAT_CODECS         bmp;gif;png;jpeg, the codecs' folders
#   VORLANE_FORMAT_NAMES          "BMP, GIF, PNG and JPEG"
#   VORLANE_SELECTED_EXTENSIONS   ".bmp, .gif, .png or .jpg"
#   VORLANE_MANUAL_EXTENSIONS     troff lines: .BR .bmp , ... or .B .jpg
#   VORLANE_COMPLETION_EXTENSIONS [bB][mM][pP]|..., a pattern of bash's extglob
#   VORLANE_DESKTOP_MIME_TYPES    image/bmp;image/gif;image/png;image/jpeg;
set(vorlane_format_table ${PROJECT_SOURCE_DIR}/platform/gdiplus/ImageFormats.def)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${vorlane_format_table})

# "a", "b", "c" as "a, b and c" (conjunction "and").
function(vorlane_list_text out conjunction)
  set(text "")
  list(LENGTH ARGN count)
  set(index 0)
  foreach(item IN LISTS ARGN)
    math(EXPR index "${index} + 1")
    if(index EQUAL 1)
      set(text "${item}")
    elseif(index EQUAL count)
      string(APPEND text " ${conjunction} ${item}")
    else()
      string(APPEND text ", ${item}")
    endif()
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# "jpg" as "[jJ][pP][gG]".
function(vorlane_any_case_pattern out word)
  set(pattern "")
  string(LENGTH "${word}" length)
  math(EXPR last "${length} - 1")
  foreach(at RANGE ${last})
    string(SUBSTRING "${word}" ${at} 1 unit)
    string(TOUPPER "${unit}" upper)
    string(APPEND pattern "[${unit}${upper}]")
  endforeach()
  set(${out} "${pattern}" PARENT_SCOPE)
endfunction()

set(VORLANE_FORMAT_CODECS "")
set(vorlane_format_names "")
set(vorlane_selected_extensions "")
set(vorlane_dotted_extensions "")
set(VORLANE_COMPLETION_EXTENSIONS "")
set(VORLANE_DESKTOP_MIME_TYPES "")
file(STRINGS ${vorlane_format_table} vorlane_format_rows REGEX "^VORLANE_IMAGE_FORMAT")
foreach(row IN LISTS vorlane_format_rows)
  if(NOT row MATCHES [[^VORLANE_IMAGE_FORMAT\("([A-Z0-9]+)", "([a-z0-9]+)[a-z0-9 ]*", "([a-z]+/[a-z0-9.+-]+)", "([a-z0-9]+)"\)$]])
    message(FATAL_ERROR "${vorlane_format_table}: a row not of the table's shape: ${row}")
  endif()
  list(APPEND vorlane_format_names "${CMAKE_MATCH_1}")
  list(APPEND vorlane_selected_extensions "${CMAKE_MATCH_2}")
  list(APPEND vorlane_dotted_extensions ".${CMAKE_MATCH_2}")
  string(APPEND VORLANE_DESKTOP_MIME_TYPES "${CMAKE_MATCH_3};")
  list(APPEND VORLANE_FORMAT_CODECS "${CMAKE_MATCH_4}")
  vorlane_any_case_pattern(pattern "${CMAKE_MATCH_2}")
  if(NOT VORLANE_COMPLETION_EXTENSIONS STREQUAL "")
    string(APPEND VORLANE_COMPLETION_EXTENSIONS "|")
  endif()
  string(APPEND VORLANE_COMPLETION_EXTENSIONS "${pattern}")
endforeach()
if(VORLANE_FORMAT_CODECS STREQUAL "")
  message(FATAL_ERROR "${vorlane_format_table} holds no format")
endif()

vorlane_list_text(VORLANE_FORMAT_NAMES and ${vorlane_format_names})
vorlane_list_text(VORLANE_SELECTED_EXTENSIONS or ${vorlane_dotted_extensions})

# The manual page's ".BR .bmp ," for all but the last two, ".B .png", "or",
# ".B .jpg" for them.
set(VORLANE_MANUAL_EXTENSIONS "")
list(LENGTH vorlane_selected_extensions vorlane_count)
math(EXPR vorlane_before_last "${vorlane_count} - 1")
set(vorlane_index 0)
foreach(extension IN LISTS vorlane_selected_extensions)
  math(EXPR vorlane_index "${vorlane_index} + 1")
  if(vorlane_index EQUAL vorlane_count)
    string(APPEND VORLANE_MANUAL_EXTENSIONS ".B .${extension}")
  elseif(vorlane_index EQUAL vorlane_before_last)
    string(APPEND VORLANE_MANUAL_EXTENSIONS ".B .${extension}\nor\n")
  else()
    string(APPEND VORLANE_MANUAL_EXTENSIONS ".BR .${extension} ,\n")
  endif()
endforeach()
