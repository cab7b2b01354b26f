# tx_library(NAME [DEPS ...]) — a static library of every .cpp in the calling folder. DEPS are
# the libraries it uses, all of folders below its own in src/layers.txt: the configuration
# fails on a DEPS that names a library of its own folder or one above (tx_check_layers), and
# `link_order` (scripts/check-links) reads every library's symbols for a call up the order
# that no DEPS declares, which the program's link lets through.
set(TX_LAYERS_FILE ${CMAKE_CURRENT_LIST_DIR}/../src/layers.txt)
function(tx_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY TX_LAYERED_LIBS ${name})
  set_property(GLOBAL PROPERTY TX_LAYER_FOLDER_${name} "${folder}")
  set_property(GLOBAL PROPERTY TX_LAYER_DEPS_${name} "${A_DEPS}")
  set_property(GLOBAL PROPERTY TX_LAYER_FILE_${name} "${CMAKE_CURRENT_LIST_FILE}")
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
  set_target_properties(${name} PROPERTIES TX_FOLDER "${folder}" TX_DEPS "${A_DEPS}")
  set_property(GLOBAL APPEND PROPERTY TX_LIBS ${name})
endfunction()

# The folders of src/layers.txt, lowest first; "." is src/ itself.
function(tx_read_layers out_var)
  file(STRINGS ${TX_LAYERS_FILE} lines ENCODING UTF-8)
  set(layers)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL ".")
      list(APPEND layers "")
    elseif(NOT line STREQUAL "")
      list(APPEND layers "${line}")
    endif()
  endforeach()
  set(${out_var} "${layers}" PARENT_SCOPE)
endfunction()

# Refuses the configuration when a library of tx_library stands in a folder that
# src/layers.txt does not name, or declares among its DEPS a library of its own folder or
# of one above. Runs once every folder is read (deferred to the end of the top folder), as
# a library may name one that is added later.
function(tx_check_layers)
  tx_read_layers(layers)
  get_property(libs GLOBAL PROPERTY TX_LAYERED_LIBS)
  set(faults "")
  foreach(lib IN LISTS libs)
    get_property(folder GLOBAL PROPERTY TX_LAYER_FOLDER_${lib})
    get_property(file GLOBAL PROPERTY TX_LAYER_FILE_${lib})
    file(RELATIVE_PATH file ${PROJECT_SOURCE_DIR} ${file})
    list(FIND layers "${folder}" rank)
    if(rank EQUAL -1)
      string(APPEND faults "\n  ${file}: the folder of ${lib}, src/${folder}, has no place in src/layers.txt")
      continue()
    endif()
    get_property(deps GLOBAL PROPERTY TX_LAYER_DEPS_${lib})
    foreach(dep IN LISTS deps)
      get_property(dep_folder GLOBAL PROPERTY TX_LAYER_FOLDER_${dep})
      if(NOT dep IN_LIST libs)
        continue()  # not one of the folders' libraries (Qt, libxml2 ...)
      endif()
      list(FIND layers "${dep_folder}" dep_rank)
      if(dep_rank GREATER_EQUAL rank)
        string(APPEND faults "\n  ${file}: ${lib} declares ${dep} among its DEPS, but src/${dep_folder} "
                             "stands above src/${folder} in the order of the folders")
      endif()
    endforeach()
  endforeach()
  if(faults)
    message(FATAL_ERROR "The folders' libraries break the order of src/layers.txt "
                        "(docs/ARCHITECTURE.md):${faults}\n"
                        "A library uses only the libraries below it. What a lower folder needs from an "
                        "upper one moves down into the lower folder (or into core); the upper one is "
                        "never added to the lower one's DEPS.")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tx_check_layers)

# The libraries of the program that nothing else uses: the main window's and the Qt backends.
# Everything the program holds comes in through their dependencies.
function(tx_top_libraries out_var)
  set(top)
  foreach(lib app platform_report_qt platform_vcl_qt)
    if(TARGET ${lib})
      list(APPEND top ${lib})
    endif()
  endforeach()
  set(${out_var} ${top} PARENT_SCOPE)
endfunction()

# Writes FILE: per library of tx_library a line "name<TAB>folder<TAB>archive<TAB>deps",
# what scripts/check-links reads.
function(tx_write_link_order file)
  get_property(libs GLOBAL PROPERTY TX_LIBS)
  set(content "")
  foreach(lib ${libs})
    get_target_property(folder ${lib} TX_FOLDER)
    get_target_property(deps ${lib} TX_DEPS)
    if(NOT deps)
      set(deps "")
    endif()
    list(JOIN deps " " deps)
    string(APPEND content "${lib}\t${folder}\t$<TARGET_FILE:${lib}>\t${deps}\n")
  endforeach()
  file(GENERATE OUTPUT ${file} CONTENT "${content}")
endfunction()

# tx_test(NAME [LIBS ...]) — one GoogleTest program of every .cpp in the calling folder.
function(tx_test name)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  # LIBS ALL links every library of the program, through the ones on top.
  list(FIND A_LIBS ALL all_index)
  if(NOT all_index EQUAL -1)
    list(REMOVE_ITEM A_LIBS ALL)
    tx_top_libraries(top)
    set(A_LIBS ${A_LIBS} tx_appsupport ${top})
  endif()
  # Programs that drive the window layer hold every box they show to the Russian rule.
  if(TARGET tx_boxlanguage AND (NOT all_index EQUAL -1 OR "platform_vcl" IN_LIST A_LIBS))
    target_link_libraries(${name} PRIVATE tx_boxlanguage)
  endif()
  target_link_libraries(${name} PRIVATE ${A_LIBS} tx_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TX_BINARY_DIR="${PROJECT_BINARY_DIR}"
    TX_SCHEMA_DIR="${PROJECT_SOURCE_DIR}/install/schemas")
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
