# The audio manager: per-batch processing, rings, measurements and recordings.
target_sources(pelorian_probe PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/audiofile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audiofile.h
  ${CMAKE_CURRENT_LIST_DIR}/circularbuffer.h
  ${CMAKE_CURRENT_LIST_DIR}/measurementresult.h
  ${CMAKE_CURRENT_LIST_DIR}/pelorianmanager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pelorianmanager.h
  ${CMAKE_CURRENT_LIST_DIR}/resultmarker.h)
target_link_libraries(pelorian_probe PUBLIC Qt5::Core pelorian_signal PRIVATE PkgConfig::SndFile)
