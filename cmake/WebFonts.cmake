# The page's typefaces come from npm font packages pinned in package-lock.json (npm ci puts
# them in node_modules/): the Latin subsets of exactly the faces the style sheet declares, and
# each family's licence beside them.
#   VEXA_WEB_FONTS      <bundle path>=<file> pairs for vexa_add_bundle
#   VEXA_FONT_FAMILIES  the package names; vexa_font_package(<var> <family>) gives a package's folder
set(VEXA_FONT_FAMILIES barlow-condensed inter)
set(barlow-condensed_faces 600-normal 700-normal 900-normal 900-italic)
set(inter_faces 400-normal 600-normal 800-normal)

function(vexa_font_package var family)
  set(${var} "${PROJECT_SOURCE_DIR}/node_modules/@fontsource/${family}" PARENT_SCOPE)
endfunction()

set(VEXA_WEB_FONTS)
foreach(family IN LISTS VEXA_FONT_FAMILIES)
  vexa_font_package(package ${family})
  if(NOT EXISTS "${package}/LICENSE")
    message(FATAL_ERROR "${package} is missing: run `npm ci` (tools/dev.sh does) before configuring")
  endif()
  foreach(face IN LISTS ${family}_faces)
    set(file "${family}-latin-${face}.woff2")
    list(APPEND VEXA_WEB_FONTS "fonts/${file}=${package}/files/${file}")
  endforeach()
  list(APPEND VEXA_WEB_FONTS "fonts/${family}-license.txt=${package}/LICENSE")
endforeach()
