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

# nx_library(name [DEPS lib...] [PARTS folder...]): static library nx<name> from the .cpp files
# of the current folder and its subfolders. Each PARTS folder is a library of its own (its
# CMakeLists.txt calls nx_library): it is added here and its files are left out of nx<name>.
function(nx_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PARTS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(part ${ARG_PARTS})
    add_subdirectory(${part})
    set(prefix "${CMAKE_CURRENT_SOURCE_DIR}/${part}/")
    string(LENGTH "${prefix}" length)
    foreach(source ${sources})
      string(SUBSTRING "${source}" 0 ${length} head)
      if(head STREQUAL prefix)
        list(REMOVE_ITEM sources "${source}")
      endif()
    endforeach()
  endforeach()
  if(sources)
    add_library(nx${name} STATIC ${sources})
    target_link_libraries(nx${name} PUBLIC ${ARG_DEPS})
  else()
    # A folder whose code has not been written yet still names its dependencies.
    add_library(nx${name} INTERFACE)
    target_link_libraries(nx${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# nx_plugin(name [DEPS lib...] [HEADERS lib...] [CLASS class-name class-id description]...):
# shared plug-in library named NAME (for example "nxsoundnull") from the .cpp files of the current
# folder; no "lib" prefix. Only its entry points are exported (NX_PLUGIN_EXPORT,
# system/pluginkit/plugin.h). HEADERS names libraries of which it uses headers only (a layout it
# shares with the program, an inline vector): declared for the include check but not linked, so
# that the plug-in carries none of their code or state.
# Each CLASS names a class the library makes: its class name, its class id in text form
# ("0c3d74d2-dd8a-44b8-a5fd-0100bb779d1f") and a one-line description. nx_write_registry()
# turns them into the registry file bin/nxCOM.cfg, with the library's absolute path.
function(nx_plugin name)
  cmake_parse_arguments(ARG "" "" "DEPS;HEADERS;CLASS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} MODULE ${sources})
  set_target_properties(${name} PROPERTIES NX_HEADER_DEPS "${ARG_HEADERS}")
  set_target_properties(${name} PROPERTIES PREFIX ""
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
  set_property(GLOBAL APPEND PROPERTY NX_PLUGINS ${name})
  list(LENGTH ARG_CLASS count)
  math(EXPR rest "${count} % 3")
  if(NOT rest EQUAL 0)
    message(FATAL_ERROR "nx_plugin(${name}): CLASS takes a class name, a class id and a description")
  endif()
  while(ARG_CLASS)
    list(POP_FRONT ARG_CLASS class id description)
    string(TOLOWER "${id}" id)
    string(REPEAT "[0-9a-f]" 4 hex4)
    if(NOT id MATCHES "^${hex4}${hex4}-${hex4}-${hex4}-${hex4}-${hex4}${hex4}${hex4}$")
      message(FATAL_ERROR "nx_plugin(${name}): class id '${id}' of ${class} is not in text form")
    endif()
    # One registry key, as the registry itself writes a new one: its description as a comment.
    set_property(GLOBAL APPEND_STRING PROPERTY NX_REGISTRY_LINES
      "; ${description}\n${class} = $<TARGET_FILE:${name}>:${id}\n")
  endwhile()
endfunction()

# Writes bin/nxCOM.cfg, the registry file naming every class of every plug-in built; programs
# and tests find it through NX_COM or as nxCOM.cfg in their working directory. Called once,
# after every plug-in folder has been added.
function(nx_write_registry)
  get_property(lines GLOBAL PROPERTY NX_REGISTRY_LINES)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/bin/nxCOM.cfg CONTENT "[registry.os2]\n${lines}")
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
  target_link_libraries(test_${folder} PRIVATE ${ARG_DEPS} nxtestkit GTest::gtest GTest::gtest_main
                        Threads::Threads)
  target_include_directories(test_${folder} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(test_${folder} PRIVATE
    NX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" NX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  gtest_discover_tests(test_${folder}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "NX_COM=${CMAKE_BINARY_DIR}/bin/nxCOM.cfg"
    DISCOVERY_TIMEOUT 60)
endfunction()

# Writes layering/targets.txt in the build tree: for each library, plug-in and program under
# libs/, plugins/ and apps/, its folder, its .cpp files and the libraries it declares (what its
# target_link_libraries names, PUBLIC or PRIVATE, and a plug-in's HEADERS), and the folders that
# "lib/..." includes are looked up in. scripts/layering.py reads it to check every include against
# the declarations (CONTRIBUTING.md, "Layering"). Called once, after every folder has been added.
function(nx_write_layering)
  set(out "")
  set(roots "")
  set(pending ${CMAKE_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    file(RELATIVE_PATH reldir ${CMAKE_SOURCE_DIR} ${dir})
    if(NOT reldir MATCHES "^(libs|plugins|apps)/")
      continue()
    endif()
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(deps ${target} INTERFACE_LINK_LIBRARIES)
        set(sources "")
      else()
        get_target_property(deps ${target} LINK_LIBRARIES)
        get_target_property(sources ${target} SOURCES)
        get_target_property(headers ${target} NX_HEADER_DEPS)
        if(headers)
          list(APPEND deps ${headers})
        endif()
      endif()
      set(files "")
      foreach(source ${sources})
        if(NOT IS_ABSOLUTE ${source})
          set(source ${dir}/${source})
        endif()
        file(RELATIVE_PATH source ${CMAKE_SOURCE_DIR} ${source})
        list(APPEND files ${source})
      endforeach()
      set(declared "")
      foreach(dep ${deps})
        if(TARGET ${dep})
          list(APPEND declared ${dep})
        endif()
      endforeach()
      foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
        get_target_property(includes ${target} ${property})
        foreach(include ${includes})
          string(FIND "${include}/" "${CMAKE_SOURCE_DIR}/" at)
          if(at EQUAL 0)
            file(RELATIVE_PATH include ${CMAKE_SOURCE_DIR} ${include})
            if(include STREQUAL "")
              set(include ".")
            endif()
            list(APPEND roots ${include})
          endif()
        endforeach()
      endforeach()
      list(JOIN files " " files)
      list(JOIN declared " " declared)
      string(APPEND out "target ${target} ${type} ${reldir}\nsources ${files}\ndeps ${declared}\n")
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES roots)
  list(JOIN roots " " roots)
  file(WRITE ${CMAKE_BINARY_DIR}/layering/targets.txt
       "source ${CMAKE_SOURCE_DIR}\nroots ${roots}\n${out}")
endfunction()
