# tarvex_area(<target> <folder> [RECURSE] [DEPS <targets>...])
# One static library per code folder, built from every .cpp in it. A folder without
# sources yet becomes an interface library, so that others can already link it.
function(tarvex_area target folder)
  cmake_parse_arguments(ARG "RECURSE" "" "DEPS" ${ARGN})
  # With RECURSE the area keeps its code in subfolders too (game/world/objects, ...).
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  endif()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# Programs in the program folder find libtarvex_platform.so beside them.
function(tarvex_program target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${TARVEX_GAME_DIR}
    BUILD_RPATH "$ORIGIN"
    INSTALL_RPATH "$ORIGIN")
endfunction()

# Screen modules live in Data/DLL and find the platform library two folders up.
function(tarvex_screen_module target)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${TARVEX_DLL_DIR}
    BUILD_RPATH "$ORIGIN/../.."
    INSTALL_RPATH "$ORIGIN/../.."
    CXX_VISIBILITY_PRESET hidden)
endfunction()
