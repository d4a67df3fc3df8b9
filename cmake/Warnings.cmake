# Warnings for the project's own targets.
function(vorlane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
endfunction()
