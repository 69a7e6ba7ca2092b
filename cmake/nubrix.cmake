# Helpers shared by the folders of the tree.

# Adds every immediate subfolder of DIR that has a CMakeLists.txt.
function(nx_add_subdirectories dir)
  file(GLOB children RELATIVE ${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${CMAKE_SOURCE_DIR}/${dir}/${child} ${CMAKE_BINARY_DIR}/${dir}/${child})
    endif()
  endforeach()
endfunction()

# nx_library(name [DEPS lib...]): static library nx<name> from the .cpp files of the current
# folder and its subfolders.
function(nx_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(nx${name} STATIC ${sources})
    target_link_libraries(nx${name} PUBLIC ${ARG_DEPS})
  else()
    # A folder whose code has not been written yet still names its dependencies.
    add_library(nx${name} INTERFACE)
    target_link_libraries(nx${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# nx_plugin(name [DEPS lib...]): shared plug-in library named NAME (for example
# "nxsoundnull") from the .cpp files of the current folder; no "lib" prefix, so the
# registry file can name it as built.
function(nx_plugin name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} MODULE ${sources})
  set_target_properties(${name} PROPERTIES PREFIX "")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY NX_PLUGINS ${name})
endfunction()

# nx_test(folder [DEPS lib...]): one GoogleTest program per tests/ folder, from its *_test.cpp.
function(nx_test folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*_helpers.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${folder} ${sources})
  target_link_libraries(test_${folder} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(test_${folder} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(test_${folder} PRIVATE
    NX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" NX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  gtest_discover_tests(test_${folder}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "NX_COM=${CMAKE_BINARY_DIR}/bin/nxCOM.cfg"
    DISCOVERY_TIMEOUT 60)
endfunction()
