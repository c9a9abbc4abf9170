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
