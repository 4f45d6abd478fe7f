include(GoogleTest)

# phonalyx_add_test(name SOURCES a.cpp b.cpp LIBS lib1 lib2 [GUI])
# One GoogleTest executable per tested unit. GUI tests run on Qt's offscreen
# platform so that they never need a display.
function(phonalyx_add_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE phonalyx_guitestmain)
  else()
    target_link_libraries(${name} PRIVATE phonalyx_testmain)
  endif()
  phonalyx_warnings(${name})
  set(env "QT_QPA_PLATFORM=offscreen"
          "PHONALYX_FIXTURES=${PROJECT_SOURCE_DIR}/../shared/fixtures/real"
          "PHONALYX_OOXML_CHECK=${PROJECT_SOURCE_DIR}/../shared/ooxml-check"
          ${PHONALYX_SANITIZER_ENV})
  # gtest_discover_tests splits a list given as the ENVIRONMENT property, so
  # only its first variable would arrive; `cmake -E env` sets them all, for
  # the discovery and for every test it adds.
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${env}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60)
endfunction()
