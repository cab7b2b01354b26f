# tx_library(NAME [DEPS ...]) — a static library of every .cpp in the calling folder.
function(tx_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    # A folder without sources yet: headers only.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    if(A_DEPS)
      target_link_libraries(${name} INTERFACE ${A_DEPS})
    endif()
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY TX_LIBS ${name})
endfunction()

# tx_test(NAME [LIBS ...]) — one GoogleTest program of every .cpp in the calling folder.
function(tx_test name)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  # LIBS ALL links every library of the program (the subsystems call one another).
  list(FIND A_LIBS ALL all_index)
  if(NOT all_index EQUAL -1)
    list(REMOVE_ITEM A_LIBS ALL)
    get_property(all_libs GLOBAL PROPERTY TX_LIBS)
    set(A_LIBS ${A_LIBS} tx_appsupport -Wl,--start-group ${all_libs} -Wl,--end-group)
  endif()
  # Programs that drive the window layer hold every box they show to the Russian rule.
  if(TARGET tx_boxlanguage AND (NOT all_index EQUAL -1 OR "platform_vcl" IN_LIST A_LIBS))
    target_link_libraries(${name} PRIVATE tx_boxlanguage)
  endif()
  target_link_libraries(${name} PRIVATE ${A_LIBS} tx_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TX_BINARY_DIR="${PROJECT_BINARY_DIR}"
    TX_SCHEMA_DIR="${PROJECT_SOURCE_DIR}/tests/data/schemas")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# Adds every listed sub-folder that has a CMakeLists.txt of its own.
function(tx_add_subdirs)
  foreach(d ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/CMakeLists.txt)
      add_subdirectory(${d})
    endif()
  endforeach()
endfunction()
