# vexa_add_bundle(<target> <folder>): an object library whose generated source
# embeds every file under <folder> and defines vexa::bundle_root(). Link exactly
# one bundle into a program. Editing, adding or removing a file regenerates it.
function(vexa_add_bundle target folder)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${folder}/*")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/tools/gen_bundle.py" "${folder}" "${out}"
    DEPENDS "${PROJECT_SOURCE_DIR}/tools/gen_bundle.py" ${files}
    COMMENT "Embedding ${folder}"
    VERBATIM)
  add_library(${target} OBJECT "${out}")
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/src")
  # A picture is one long literal; both compilers take it.
  target_compile_options(${target} PRIVATE -Wno-overlength-strings)
endfunction()
