# The desktop app shell (GTK 3 + WebKitGTK 4.1), the embedded front end and the pimlet executable.

find_package(PkgConfig)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(GTK3 IMPORTED_TARGET gtk+-3.0)
  pkg_check_modules(WEBKITGTK IMPORTED_TARGET webkit2gtk-4.1>=2.40)
endif()
find_program(GLIB_COMPILE_RESOURCES glib-compile-resources)
if(NOT GTK3_FOUND OR NOT WEBKITGTK_FOUND OR NOT GLIB_COMPILE_RESOURCES)
  message(WARNING "GTK 3, WebKitGTK 4.1 (2.40 or later) or glib-compile-resources not found: "
                  "the pimlet executable is not built (run scripts/bootstrap)")
  return()
endif()

option(PIMLET_DEVELOPER_TOOLS "Web inspector and page console output in the app" OFF)

set(PIMLET_REPO_DIR ${CMAKE_CURRENT_SOURCE_DIR}/..)
set(PIMLET_WEB_DIR ${PIMLET_REPO_DIR}/web)
set(PIMLET_WEB_DIST ${PIMLET_WEB_DIR}/dist)
set(PIMLET_ICONS_DIR ${CMAKE_CURRENT_SOURCE_DIR}/icons)

pimlet_module(pimlet_shell src/shell pimlet_support PkgConfig::GTK3 PkgConfig::WEBKITGTK)
# Diagnostics go through GLib's structured logging under our own domain (the journal files
# them by it; PIMLET_DEBUG turns on its debug messages).
set(PIMLET_LOG_DEFINITIONS G_LOG_DOMAIN="pimlet" G_LOG_USE_STRUCTURED)
target_compile_definitions(pimlet_shell PRIVATE ${PIMLET_LOG_DEFINITIONS})

# The entry point's own pieces (options, the single instance, launches handed over), above
# both the core and the shell; main.cpp alone goes into the executable.
file(GLOB app_module_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/app/*.cpp)
list(FILTER app_module_sources EXCLUDE REGEX "/(gui_)?main\\.cpp$")
add_library(pimlet_app STATIC ${app_module_sources})
target_include_directories(pimlet_app PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_compile_options(pimlet_app PRIVATE ${PIMLET_WARNINGS})
target_compile_definitions(pimlet_app PRIVATE ${PIMLET_LOG_DEFINITIONS})
target_link_libraries(pimlet_app PUBLIC pimlet_shell pimlet_commands tomlplusplus::tomlplusplus)

# ---- Front end resources ----
# The Makefile builds web/ before native/. A tree configured without web/dist builds it here,
# or stops with a clear message when npm is missing.
set(web_build_output)
if(NOT EXISTS ${PIMLET_WEB_DIST}/index.html)
  find_program(NPM npm)
  if(NPM)
    add_custom_command(
      OUTPUT ${PIMLET_WEB_DIST}/index.html
      COMMAND ${NPM} ci
      COMMAND ${NPM} run build
      WORKING_DIRECTORY ${PIMLET_WEB_DIR}
      COMMENT "Building the front end (web/dist is missing)"
      VERBATIM)
  else()
    add_custom_command(
      OUTPUT ${PIMLET_WEB_DIST}/index.html
      COMMAND ${CMAKE_COMMAND} -E echo
              "web/dist is missing and npm is not installed: run `npm ci && npm run build` in web/"
      COMMAND ${CMAKE_COMMAND} -E false
      VERBATIM)
  endif()
  set(web_build_output ${PIMLET_WEB_DIST}/index.html)
endif()

# The resource list is written at build time, so files added to web/dist are picked up without
# reconfiguring; it is only rewritten when the list changes.
set(manifest_script ${CMAKE_CURRENT_BINARY_DIR}/pimlet_resources.cmake)
file(WRITE ${manifest_script} [=[
file(GLOB_RECURSE web_files RELATIVE ${DIST} ${DIST}/*)
list(SORT web_files)
set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n")
string(APPEND xml "  <gresource prefix=\"/com/tollen/pimlet/web\">\n")
foreach(f IN LISTS web_files)
  string(APPEND xml "    <file alias=\"${f}\">${DIST}/${f}</file>\n")
endforeach()
string(APPEND xml "  </gresource>\n  <gresource prefix=\"/com/tollen/pimlet/icons\">\n")
foreach(size 16 32 48 64 128 256 512)
  string(APPEND xml "    <file alias=\"${size}.png\">${ICONS}/icon-${size}.png</file>\n")
endforeach()
string(APPEND xml "  </gresource>\n</gresources>\n")
file(WRITE ${OUT}.new "${xml}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUT}.new ${OUT})
file(REMOVE ${OUT}.new)
]=])
set(resources_xml ${CMAKE_CURRENT_BINARY_DIR}/pimlet_resources.gresource.xml)
set(resources_c ${CMAKE_CURRENT_BINARY_DIR}/pimlet_resources.c)
add_custom_target(pimlet_resource_list
  COMMAND ${CMAKE_COMMAND} -DDIST=${PIMLET_WEB_DIST} -DICONS=${PIMLET_ICONS_DIR}
          -DOUT=${resources_xml} -P ${manifest_script}
  BYPRODUCTS ${resources_xml}
  DEPENDS ${web_build_output}
  VERBATIM)
add_custom_command(
  OUTPUT ${resources_c}
  COMMAND ${GLIB_COMPILE_RESOURCES} --target=${resources_c} --generate-source
          --c-name pimlet_resources --sourcedir=/
          --dependency-file=${resources_c}.d ${resources_xml}
  DEPENDS ${resources_xml} pimlet_resource_list
  DEPFILE ${resources_c}.d
  COMMENT "Embedding the front end"
  VERBATIM)

# ---- The executable and the app's library ----
# The executable itself only runs `pimlet signal`, which agents' hooks start several times a
# turn; for everything else it loads the app's library, which brings GTK and WebKit with it.
include(GNUInstallDirs)
enable_language(C)
add_library(pimlet_gui SHARED ${CMAKE_CURRENT_SOURCE_DIR}/src/app/gui_main.cpp ${resources_c})
set_target_properties(pimlet_gui PROPERTIES OUTPUT_NAME pimlet-gui CXX_VISIBILITY_PRESET hidden
                                            C_VISIBILITY_PRESET hidden)
set_source_files_properties(${resources_c} PROPERTIES COMPILE_OPTIONS "-w")
target_include_directories(pimlet_gui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_compile_options(pimlet_gui PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${PIMLET_WARNINGS}>)
target_compile_definitions(pimlet_gui PRIVATE PIMLET_VERSION="${PROJECT_VERSION}" ${PIMLET_LOG_DEFINITIONS})
if(PIMLET_DEVELOPER_TOOLS)
  target_compile_definitions(pimlet_gui PRIVATE PIMLET_DEVELOPER_TOOLS)
endif()
target_link_libraries(pimlet_gui PRIVATE pimlet_app)
target_link_options(pimlet_gui PRIVATE -Wl,--no-undefined)

add_executable(pimlet
  ${CMAKE_CURRENT_SOURCE_DIR}/src/app/main.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/app/signal_command.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/app/agent_signal.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/app/hook_event.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/app/single_instance.cpp)
target_include_directories(pimlet PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_compile_options(pimlet PRIVATE ${PIMLET_WARNINGS})
target_compile_definitions(pimlet PRIVATE PIMLET_LIBDIR="${CMAKE_INSTALL_LIBDIR}")
target_link_libraries(pimlet PRIVATE pimlet_support ${CMAKE_DL_LIBS})
add_dependencies(pimlet pimlet_gui)
# The repository's documented place for the built app: build/pimlet, its library beside it.
# Each is copied when it is linked: a change to the front end links the library alone.
add_custom_command(TARGET pimlet_gui POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PIMLET_REPO_DIR}/build
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:pimlet_gui> ${PIMLET_REPO_DIR}/build/libpimlet-gui.so
  VERBATIM)
add_custom_command(TARGET pimlet POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:pimlet> ${PIMLET_REPO_DIR}/build/pimlet
  VERBATIM)

install(TARGETS pimlet RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS pimlet_gui LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/pimlet)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/desktop/com.tollen.pimlet.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/desktop/com.tollen.pimlet.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PIMLET_ICONS_DIR}/com.tollen.pimlet.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256 512)
  install(FILES ${PIMLET_ICONS_DIR}/icon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME com.tollen.pimlet.png)
endforeach()

if(NOT PIMLET_FUZZ)
  pimlet_test_suite(shell)
  pimlet_test_suite(app)
endif()

# The benchmarks' floor program: a bare GTK 3 + WebKitGTK page beside the app.
include(${CMAKE_CURRENT_SOURCE_DIR}/bench/webkit_floor.cmake)
