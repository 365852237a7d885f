# The page built into the program, and the desktop window that shows it.
#
# The page's build output (web/dist) is compressed into a table of the shell
# library by lumvaro_embed_page, a program built first for that alone. The
# headless bridge serves the same table.
#
# LUMVARO_WINDOW: AUTO builds the window when GTK 3, WebKitGTK 4.1 and the
# built page are all there, and otherwise builds a program that runs headless
# only; ON insists on the window and stops the build with the reason when it
# cannot have it; OFF never builds it.

set(LUMVARO_WINDOW AUTO CACHE STRING "Build the desktop window: AUTO, ON or OFF")
set_property(CACHE LUMVARO_WINDOW PROPERTY STRINGS AUTO ON OFF)

pkg_check_modules(BROTLI_ENC REQUIRED IMPORTED_TARGET libbrotlienc)
pkg_check_modules(BROTLI_DEC REQUIRED IMPORTED_TARGET libbrotlidec)

set(LUMVARO_PAGE_DIR ${CMAKE_SOURCE_DIR}/web/dist CACHE PATH "The page's build output, embedded into the program")
set(lumvaro_page_dir ${LUMVARO_PAGE_DIR})
set(lumvaro_generated ${CMAKE_BINARY_DIR}/generated)

add_executable(lumvaro_embed_page ${CMAKE_CURRENT_LIST_DIR}/tools/embed_page.cpp)
target_include_directories(lumvaro_embed_page PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(lumvaro_embed_page PRIVATE base PkgConfig::BROTLI_ENC OpenSSL::Crypto fmt::fmt)

if(EXISTS ${lumvaro_page_dir}/index.html)
  set(lumvaro_have_page TRUE)
  # Re-globbed at every build: the page's file names change with its content.
  file(GLOB_RECURSE lumvaro_page_files CONFIGURE_DEPENDS ${lumvaro_page_dir}/*)
  set(lumvaro_page_args --dir ${lumvaro_page_dir})
else()
  set(lumvaro_have_page FALSE)
  set(lumvaro_page_files)
  set(lumvaro_page_args)
  message(STATUS "The page is not built (no ${lumvaro_page_dir}/index.html): the program carries no page until it is")
  # Configure again once the page has been built.
  get_filename_component(lumvaro_page_parent ${lumvaro_page_dir} DIRECTORY)
  foreach(candidate ${lumvaro_page_dir} ${lumvaro_page_parent} ${CMAKE_SOURCE_DIR})
    if(EXISTS ${candidate})
      set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${candidate})
      break()
    endif()
  endforeach()
endif()

add_custom_command(
  OUTPUT ${lumvaro_generated}/page_files_data.cpp
  COMMAND lumvaro_embed_page --out ${lumvaro_generated}/page_files_data.cpp --function embedded_page ${lumvaro_page_args}
  DEPENDS lumvaro_embed_page ${lumvaro_page_files}
  COMMENT "Embedding the page"
  VERBATIM)
target_sources(shell PRIVATE ${lumvaro_generated}/page_files_data.cpp)
target_link_libraries(shell PRIVATE PkgConfig::BROTLI_DEC)

if(TARGET shell_tests)
  # A small page of fixed files keeps the table's own tests independent of the
  # real page.
  file(GLOB_RECURSE lumvaro_fixture_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/testdata/page/*)
  add_custom_command(
    OUTPUT ${lumvaro_generated}/fixture_page_data.cpp
    COMMAND lumvaro_embed_page --out ${lumvaro_generated}/fixture_page_data.cpp --function fixture_page
            --dir ${CMAKE_CURRENT_LIST_DIR}/testdata/page
    DEPENDS lumvaro_embed_page ${lumvaro_fixture_files}
    COMMENT "Embedding the test page"
    VERBATIM)
  target_sources(shell_tests PRIVATE ${lumvaro_generated}/fixture_page_data.cpp)
  target_compile_definitions(shell_tests PRIVATE
    LUMVARO_FIXTURE_PAGE_DIR="${CMAKE_CURRENT_LIST_DIR}/testdata/page"
    LUMVARO_PAGE_DIR="${lumvaro_page_dir}")
  target_link_libraries(shell_tests PRIVATE OpenSSL::Crypto)
endif()

pkg_check_modules(LUMVARO_GTK IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1 libsoup-3.0)

set(lumvaro_window_reason "")
if(LUMVARO_WINDOW STREQUAL "OFF")
  set(lumvaro_window_reason "LUMVARO_WINDOW is OFF")
elseif(NOT LUMVARO_GTK_FOUND)
  set(lumvaro_window_reason "GTK 3 and WebKitGTK 4.1 are missing (Debian: libgtk-3-dev libwebkit2gtk-4.1-dev)")
elseif(NOT lumvaro_have_page)
  set(lumvaro_window_reason "the page is not built: build it first (cd web && npm ci && npm run build)")
endif()

if(LUMVARO_WINDOW STREQUAL "ON" AND lumvaro_window_reason)
  message(FATAL_ERROR "The desktop window cannot be built: ${lumvaro_window_reason}")
endif()

if(lumvaro_window_reason)
  message(STATUS "Desktop window not built: ${lumvaro_window_reason}; the program runs headless only")
  get_target_property(lumvaro_shell_sources shell SOURCES)
  list(FILTER lumvaro_shell_sources EXCLUDE REGEX "/window(_icon)?\\.cpp$")
  set_property(TARGET shell PROPERTY SOURCES ${lumvaro_shell_sources})
else()
  message(STATUS "Desktop window: built")
  target_link_libraries(shell PUBLIC PkgConfig::LUMVARO_GTK)
  target_compile_definitions(shell PUBLIC LUMVARO_WINDOW=1)
endif()

# One real window under Xvfb, driven by WebKitWebDriver; it skips (with the
# reason) where the window is not built. Its screenshot stays in the build
# folder.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  if(lumvaro_window_reason)
    set(lumvaro_smoke_skip --skip "${lumvaro_window_reason}")
  else()
    set(lumvaro_smoke_skip)
  endif()
  add_test(NAME window_smoke
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/tools/window_smoke.py
                   --binary $<TARGET_FILE:lumvaro> --screenshot ${CMAKE_BINARY_DIR}/window-smoke.png
                   ${lumvaro_smoke_skip})
  set_tests_properties(window_smoke PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()
