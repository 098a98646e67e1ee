# vexa_add_bundle(<target> <folder> [FILES <bundle path>=<file>...]): an object
# library whose generated source embeds every file under <folder>, plus each listed
# file at its bundle path, and defines vexa::bundle_root(). Link exactly one bundle
# into a program. Editing, adding or removing a file regenerates it.
function(vexa_add_bundle target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" FILES)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${folder}/*")
  foreach(pair IN LISTS arg_FILES)
    string(REGEX REPLACE "^[^=]*=" "" source "${pair}")
    list(APPEND files "${source}")
  endforeach()
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/tools/gen_bundle.py" "${folder}" "${out}" ${arg_FILES}
    DEPENDS "${PROJECT_SOURCE_DIR}/tools/gen_bundle.py" ${files}
    COMMENT "Embedding ${folder}"
    VERBATIM)
  add_library(${target} OBJECT "${out}")
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/src")
  # A picture is one long literal; both compilers take it.
  target_compile_options(${target} PRIVATE -Wno-overlength-strings)
endfunction()
