# Engine pictures: the JPEG decoder with its EXIF reading, under a small size limit.
kiraru_fuzz(fuzz_jpeg
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/image/fuzz_jpeg.cpp
  DEPS kiraru_engine_image
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/seeds/fuzz_jpeg)
