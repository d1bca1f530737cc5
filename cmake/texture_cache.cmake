# Fills the Glide module's converted-texture cache of the sample data: the program is
# started once with gfx_glide, headless on the fixed frame clock, plays a moment of a
# game on each sample map (which selects every texture they show) and quits; what it
# converted into its (temporary) user folder goes to the program folder's
# Data/Graphics, where a first start finds it. What is missing there a player's program
# still converts into the user's own cache.
#   cmake -DGAME_DIR=<program folder> -DWORK=<temporary folder> -DSTAMP=<file> -P texture_cache.cmake
foreach(var GAME_DIR WORK STAMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "texture_cache.cmake needs -D${var}=...")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/registry.txt "[Software\\Quendral\\TarvexII\\1.0]\nGfxDLL=sz:gfx_glide\n")
file(WRITE ${WORK}/run.txt "t1500 con map Tiny\nt3000 con map Vast\nt4500 quit\n")
# The converted files of an earlier run are made again, from the pictures as they are now.
file(GLOB old ${GAME_DIR}/Data/Graphics/*.3dx)
if(old)
  file(REMOVE ${old})
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TARVEX_HOME=${WORK} TARVEX_FRAME_MS=40 TARVEX_RUN_SCRIPT=${WORK}/run.txt
          TARVEX_SEED=1 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0
          ./TarvexII +map Sun
  WORKING_DIRECTORY ${GAME_DIR}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out
  TIMEOUT 300)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "texture cache: the program ended with ${result}:\n${out}")
endif()
file(GLOB converted ${WORK}/Graphics/*.3dx)
if(NOT converted)
  message(FATAL_ERROR "texture cache: nothing was converted:\n${out}")
endif()
file(COPY ${converted} DESTINATION ${GAME_DIR}/Data/Graphics)
list(LENGTH converted count)
file(REMOVE_RECURSE ${WORK})
file(WRITE ${STAMP} "${count} textures\n")
