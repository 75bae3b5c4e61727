# The silent output device: a speaker stand-in for machines without sound hardware.
target_sources(pelorian_platform_audio PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/silentoutput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/silentoutput.h)
target_link_libraries(pelorian_platform_audio PUBLIC Qt5::Core Threads::Threads)
