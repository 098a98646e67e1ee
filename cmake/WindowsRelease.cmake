# The Windows release: who publishes it, where a player without the WebView2
# runtime is sent, and how a shipped file is stripped and Authenticode-signed.

set(VEXA_DEVELOPER "Vexa Zuzorev developers" CACHE STRING
  "CompanyName of the version blocks and publisher in Windows' list of installed apps")
set(VEXA_COPYRIGHT "Copyright (C) 2026 ${VEXA_DEVELOPER}" CACHE STRING
  "LegalCopyright of the game's and the installer's version blocks")
# Microsoft's bootstrapper itself, the same address for the game's box and the installer.
set(VEXA_WEBVIEW2_BOOTSTRAPPER_URL "https://go.microsoft.com/fwlink/p/?LinkId=2124703" CACHE STRING
  "Where a player whose machine lacks the WebView2 runtime is sent (Microsoft's bootstrapper download)")

# Signing: a PKCS#12 file (certificate and key) whose password comes only from
# the environment variable VEXA_SIGN_PASSWORD at build time, never from the cache.
set(VEXA_SIGN_PKCS12 "$ENV{VEXA_SIGN_PKCS12}" CACHE FILEPATH
  "Code-signing certificate and key (PKCS#12) for the executable, uninstaller and installer; empty: nothing is signed")
set(VEXA_SIGN_TIMESTAMP_URL "http://timestamp.digicert.com" CACHE STRING
  "RFC 3161 timestamp server for the signatures; empty: no timestamp")
find_program(OSSLSIGNCODE osslsigncode)
if(VEXA_SIGN_PKCS12 AND NOT OSSLSIGNCODE)
  message(FATAL_ERROR "VEXA_SIGN_PKCS12 is set but osslsigncode is not installed")
endif()
# sign-windows.sh FILE...: signs each file in place, or does nothing without a certificate.
set(VEXA_SIGN "${CMAKE_BINARY_DIR}/sign-windows.sh")
configure_file("${CMAKE_CURRENT_LIST_DIR}/sign-windows.sh.in" "${VEXA_SIGN}" @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Two builds of one source give the same files wherever the tree is: no link time
# in the PE header, and the source and build folders' paths never in the debug
# information (the debug file's checksum is in the executable's debug link).
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=." "-ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
add_link_options(-Wl,--no-insert-timestamp)

# vexa_ship_executable(<target>): after each link the executable keeps no
# debug information (its DWARF goes to <file>.debug beside it, named by a
# debug link for debuggers) and is signed when a certificate is configured.
function(vexa_ship_executable target)
  set(exe "$<TARGET_FILE:${target}>")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_OBJCOPY}" --only-keep-debug "${exe}" "${exe}.debug"
    COMMAND "${CMAKE_OBJCOPY}" --strip-all "--add-gnu-debuglink=${exe}.debug" "${exe}"
    COMMAND "${VEXA_SIGN}" "${exe}"
    WORKING_DIRECTORY "$<TARGET_FILE_DIR:${target}>"
    VERBATIM)
endfunction()
