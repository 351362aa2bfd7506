# Engine media: particle-designer property lists and label text layout.
kiraru_fuzz(fuzz_particle_plist
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/media/fuzz_particle_plist.cpp
  DEPS stage_particles
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/seeds/fuzz_particle_plist)
kiraru_fuzz(fuzz_text_layout
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/media/fuzz_text_layout.cpp
  DEPS stage_text
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/seeds/fuzz_text_layout)
