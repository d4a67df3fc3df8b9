# vorlane_add_icon_resource(TARGET): the application icon as icon resource
# 128 of an executable. The Qt back end finds the images of icon resource N
# under ":/icons/N".
find_package(Qt6 REQUIRED COMPONENTS Core)

function(vorlane_add_icon_resource target)
  set(icons ${PROJECT_SOURCE_DIR}/app/icons)
  qt_add_resources(${target} ${target}_icons
    PREFIX /icons/128
    BASE ${icons}
    FILES ${icons}/vorlane-16.png ${icons}/vorlane-32.png ${icons}/vorlane-48.png)
endfunction()
