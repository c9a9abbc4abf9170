# Adds every direct sub-folder of DIR that has a CMakeLists.txt, in name order.
function(vorn_add_subdirs dir)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# Adds the named folders below DIR that have a CMakeLists.txt, in the order given.
function(vorn_add_subdirs_in dir)
  foreach(child ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# A GoogleTest executable registered with CTest; its tests carry the executable's name as label (the tsan
# test preset picks suites by label). Each test's own time limit is what applies (ctest --timeout and the
# presets' timeout only reach tests without one); sanitized builds run several times slower.
function(vorn_add_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE vorn_test_common GTest::gtest GTest::gmock)
  set(timeout 120)
  if(VORN_SANITIZE OR VORN_TSAN)
    set(timeout 300)
  endif()
  gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${timeout} LABELS ${name})
endfunction()

# Where the build writes the content's code files; vorn-pack takes them with --file Codes/...=<here>/...
set(VORN_CONTENT_CODES_DIR ${CMAKE_BINARY_DIR}/content/Codes)

# vorn_add_hot_update_module(NAME SOURCES file... [CODES_DIR dir])
# Builds the shared library NAME as the hot-update module "VornGame.Hotfix": linked against the framework,
# compiled with this build's compiler and flags, and stamped with the module name and the framework's ABI
# stamp (a generated source holds VORN_MODULE; the module's own sources must not). After every link the image
# is copied to CODES_DIR/VornGame.Hotfix.dll.bytes next to a copy of the framework's metadata images in
# CODES_DIR/Metadata/, so CODES_DIR holds every code file the content needs. CODES_DIR defaults to
# ${CMAKE_BINARY_DIR}/modules/NAME/Codes.
function(vorn_add_hot_update_module name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "CODES_DIR" "SOURCES")
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "vorn_add_hot_update_module(${name}): no SOURCES")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vorn_add_hot_update_module(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_CODES_DIR)
    set(arg_CODES_DIR ${CMAKE_BINARY_DIR}/modules/${name}/Codes)
  endif()
  set(stamp_source ${CMAKE_CURRENT_BINARY_DIR}/${name}.module.cpp)
  file(CONFIGURE OUTPUT ${stamp_source} CONTENT
       "// Written by vorn_add_hot_update_module: the module's name and ABI stamp.\n#include \"platform/rt/Module.h\"\n\nVORN_MODULE(\"VornGame.Hotfix\");\n")
  add_library(${name} SHARED ${arg_SOURCES} ${stamp_source})
  target_link_libraries(${name} PRIVATE VornGame.Loader)
  # The code runtime finds the module's descriptor through default visibility.
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET default)
  if(NOT VORN_SANITIZE AND NOT VORN_TSAN)
    # A symbol the framework does not export fails the link here, not the load on the device.
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  add_dependencies(${name} vorn_metadata_images)
  set(copy_metadata)
  if(NOT arg_CODES_DIR STREQUAL VORN_CONTENT_CODES_DIR)
    set(copy_metadata COMMAND ${CMAKE_COMMAND} -E copy_directory ${VORN_CONTENT_CODES_DIR}/Metadata
                              ${arg_CODES_DIR}/Metadata)
  endif()
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${arg_CODES_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${name}> ${arg_CODES_DIR}/VornGame.Hotfix.dll.bytes
    ${copy_metadata}
    COMMENT "Copying ${name} into ${arg_CODES_DIR} as VornGame.Hotfix.dll.bytes")
endfunction()
