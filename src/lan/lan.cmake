# Build steps of the restaurant-network service: its built-in files, the
# page-logic tests under node and the end-to-end run in Chromium.

set(lan_dir ${CMAKE_SOURCE_DIR}/src/lan)
set(lan_embedded
  captain.html=${lan_dir}/pages/captain.html
  kitchen.html=${lan_dir}/pages/kitchen.html
  400.woff2=${lan_dir}/fonts/400.woff2
  600.woff2=${lan_dir}/fonts/600.woff2
  700.woff2=${lan_dir}/fonts/700.woff2
  800.woff2=${lan_dir}/fonts/800.woff2
  devanagari-400.woff2=${lan_dir}/fonts/devanagari-400.woff2
  devanagari-700.woff2=${lan_dir}/fonts/devanagari-700.woff2
  icon-180.png=${lan_dir}/icons/icon-180.png
  icon-512.png=${lan_dir}/icons/icon-512.png)
set(lan_embedded_inputs)
foreach(entry IN LISTS lan_embedded)
  string(REGEX REPLACE "^[^=]+=" "" path "${entry}")
  list(APPEND lan_embedded_inputs ${path})
endforeach()
# Scripts that the pages inline.
file(GLOB lan_page_scripts CONFIGURE_DEPENDS ${lan_dir}/pages/*.js)

set(lan_assets_cpp ${CMAKE_BINARY_DIR}/generated/lan_assets.cpp)
string(REPLACE ";" "|" lan_embedded_arg "${lan_embedded}")
add_custom_command(
  OUTPUT ${lan_assets_cpp}
  COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${lan_assets_cpp}" "-DFILES=${lan_embedded_arg}" -P ${lan_dir}/embed_files.cmake
  DEPENDS ${lan_dir}/embed_files.cmake ${lan_embedded_inputs} ${lan_page_scripts}
  COMMENT "Embedding the waiter app and kitchen display files"
  VERBATIM)
target_sources(lan PRIVATE ${lan_assets_cpp})

# The pages' logic as plain functions under node's test runner.
find_program(LUMVARO_NODE node)
file(GLOB lan_page_tests CONFIGURE_DEPENDS ${lan_dir}/pages/*.test.mjs)
if(LUMVARO_NODE AND lan_page_tests)
  add_test(NAME lan_page_logic COMMAND ${LUMVARO_NODE} --test ${lan_page_tests})
else()
  message(STATUS "node not found: the waiter app's logic tests are not registered")
endif()

# One real run of the waiter app and the kitchen display in Chromium against
# `lumvaro --headless`. Skips (exit 77) when node, npm or Chromium is missing.
add_test(NAME lan_e2e_chromium
  COMMAND bash ${CMAKE_SOURCE_DIR}/e2e/lan/run.sh $<TARGET_FILE:lumvaro> ${CMAKE_BINARY_DIR}/e2e-lan)
set_tests_properties(lan_e2e_chromium PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
  ENVIRONMENT "LUMVARO_OWNER_PIN=${LUMVARO_DEFAULT_OWNER_PIN}")
