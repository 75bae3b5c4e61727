# The audio back end: PortAudio, the stand-in with virtual devices, and the owner that counts
# initialisations (probe and audio manager share it).
target_sources(pelorian_platform_audio PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/audiobackend.h
  ${CMAKE_CURRENT_LIST_DIR}/virtualaudiodevice.h
  ${CMAKE_CURRENT_LIST_DIR}/audiosystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/internal/portaudiobackend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/internal/standinaudiobackend.cpp)
if(UNIX)
  # The simulated probe's codec reads the simulator's local socket.
  target_sources(pelorian_platform_audio PRIVATE ${CMAKE_CURRENT_LIST_DIR}/internal/simulatedprobeinput.cpp)
endif()
target_link_libraries(pelorian_platform_audio PUBLIC Qt5::Core Threads::Threads
  PRIVATE PkgConfig::PortAudio pelorian_platform_registry)
