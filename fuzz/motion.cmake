# Model runtime: the motion file reader and its playback.
kiraru_fuzz(fuzz_motion
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/motion/fuzz_motion.cpp
  DEPS puppet_core
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/seeds/fuzz_motion)
