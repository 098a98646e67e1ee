# vexa_add_bundle(<target> <folder> [WORKER <template>] [FILES <bundle path>=<file>...]):
# an object library whose generated source embeds every file under <folder>, plus
# each listed file at its bundle path, and defines vexa::bundle_root(). With WORKER,
# the bundle also holds "sw.js", the offline cache's worker that tools/gen_worker.py
# writes from <template> for every other file of the same bundle. Link exactly one
# bundle into a program. Editing, adding or removing a file regenerates it.
function(vexa_add_bundle target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "WORKER" "FILES")
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${folder}/*")
  foreach(pair IN LISTS arg_FILES)
    string(REGEX REPLACE "^[^=]*=" "" source "${pair}")
    list(APPEND files "${source}")
  endforeach()
  set(pairs ${arg_FILES})
  set(generators "${PROJECT_SOURCE_DIR}/tools/gen_bundle.py")
  if(arg_WORKER)
    set(worker "${CMAKE_CURRENT_BINARY_DIR}/${target}-sw.js")
    add_custom_command(
      OUTPUT "${worker}"
      COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/tools/gen_worker.py" "${arg_WORKER}" "${worker}" "${folder}" ${arg_FILES}
      DEPENDS "${PROJECT_SOURCE_DIR}/tools/gen_worker.py" ${generators} "${arg_WORKER}" ${files}
      COMMENT "Writing the offline cache's worker for ${folder}"
      VERBATIM)
    list(APPEND pairs "sw.js=${worker}")
    list(APPEND files "${worker}")
  endif()
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/tools/gen_bundle.py" "${folder}" "${out}" ${pairs}
    DEPENDS ${generators} ${files}
    COMMENT "Embedding ${folder}"
    VERBATIM)
  add_library(${target} OBJECT "${out}")
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/src")
  # A picture is one long literal; both compilers take it.
  target_compile_options(${target} PRIVATE -Wno-overlength-strings)
endfunction()
