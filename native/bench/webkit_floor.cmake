# The floor program of the desktop host's benchmarks (bare GTK 3 + WebKitGTK); included by
# shell.cmake once GTK and WebKitGTK have been found.
file(GLOB webkit_floor_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/webkit_floor/*.cpp)
add_executable(webkit_floor ${webkit_floor_sources}
               ${CMAKE_CURRENT_SOURCE_DIR}/src/shell/event_script.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/src/shell/bridge_relay.cpp)
target_include_directories(webkit_floor PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_compile_options(webkit_floor PRIVATE ${PIMLET_WARNINGS})
target_link_libraries(webkit_floor PRIVATE nlohmann_json::nlohmann_json PkgConfig::GTK3
                      PkgConfig::WEBKITGTK)
