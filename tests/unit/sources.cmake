# The platform-free unit tests, listed once for the native and the Windows trees.
set(VEXA_CORE_TEST_SOURCES "${CMAKE_CURRENT_LIST_DIR}/bundle_test.cpp" "${CMAKE_CURRENT_LIST_DIR}/content_type_test.cpp" "${CMAKE_CURRENT_LIST_DIR}/serve_asset_test.cpp")
set(VEXA_HOST_TEST_SOURCES "${CMAKE_CURRENT_LIST_DIR}/host_download_name_test.cpp" "${CMAKE_CURRENT_LIST_DIR}/host_download_origin_test.cpp" "${CMAKE_CURRENT_LIST_DIR}/host_loop_test.cpp" "${CMAKE_CURRENT_LIST_DIR}/host_transport_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/host_window_state_test.cpp")
set(VEXA_BUNDLE_GEN_TEST_SOURCES "${CMAKE_CURRENT_LIST_DIR}/bundle_gen_test.cpp")
set(VEXA_SERVE_TEST_SOURCES "${CMAKE_CURRENT_LIST_DIR}/serve_local_host_test.cpp" "${CMAKE_CURRENT_LIST_DIR}/serve_overlay_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/serve_request_head_test.cpp")
