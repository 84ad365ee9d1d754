# Helpers that keep the per-folder build files short.
#
# kiv_rescan_for_moc(TARGET source ...): the moc step looks at the sources again when one is
# added, removed or changed. By itself it reruns only when a file it already generated code for
# changes (its other inputs are order-only), so a new unit with Q_OBJECT, or one that gains it,
# would not compile until a clean build. A changed list of sources (seen when the folder glob
# reconfigures) drops its timestamp; a changed source is a real input of it.
function(kiv_rescan_for_moc target)
  set_property(TARGET ${target} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS ${ARGN})
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  string(JOIN "\n" sources ${ARGN})
  set(old "")
  if(EXISTS ${list_file})
    file(READ ${list_file} old)
  endif()
  if(NOT old STREQUAL sources)
    file(WRITE ${list_file} "${sources}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# kiv_precompile(TARGET [header ...]): the Qt and standard headers nearly every unit includes,
# plus the given ones, parsed once per target instead of once per unit; a fresh build spends
# most of its time in them. KIV_PCH=OFF builds without, which also shows a unit that forgot
# one of its own includes.
function(kiv_precompile target)
  if(KIV_PCH)
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/CommonHeaders.h ${ARGN})
  endif()
endfunction()

# kiv_add_layer(NAME DEPS ... [EXCLUDE unit ...]): one static library per source folder, built
# from every .cpp/.h in that folder (new units need no edit here) except the EXCLUDEd units.
function(kiv_add_layer name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(unit IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${unit}.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${unit}.h)
  endforeach()
  if(NOT sources)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/empty.cpp "")
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/empty.cpp)
  endif()
  add_library(kiv_${name} STATIC ${sources})
  kiv_precompile(kiv_${name})
  kiv_rescan_for_moc(kiv_${name} ${sources})
  # Each layer sees its own folder and, through its DEPS, those of the layers below it, by
  # way of a folder holding one link per layer: an include of a higher layer is not found.
  set(view ${PROJECT_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${view})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${view}/${name} SYMBOLIC)
  target_include_directories(kiv_${name} PUBLIC ${view})
  target_link_libraries(kiv_${name} PUBLIC ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY KIV_LAYERS kiv_${name})
endfunction()

# kiv_link_all_layers(TARGET): links every layer library whole, so that each unit's class
# registration (KIV_REGISTER_CLASSES) runs at start even when nothing calls into that unit;
# the stream reader creates classes by name only.
function(kiv_link_all_layers target)
  get_property(layers GLOBAL PROPERTY KIV_LAYERS)
  target_link_libraries(${target} PRIVATE ${layers})
  # The object files themselves come first, so the archives add nothing twice.
  foreach(layer ${layers})
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${layer}>)
  endforeach()
endfunction()

# kiv_add_tests(LAYER DEPS ...): one GoogleTest executable per tests/ folder.
function(kiv_add_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  kiv_precompile(test_${name} <gtest/gtest.h>)
  kiv_rescan_for_moc(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE kiv_testsupport ${ARG_DEPS})
  target_compile_definitions(test_${name} PRIVATE
    KIV_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    KIV_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(test_${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_MEDIA_BACKEND=gstreamer")
endfunction()
