pelorian_add_test(tst_circularbuffer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_circularbuffer.cpp
  LIBS pelorian_probe TIMEOUT 60)
pelorian_add_test(tst_audiofile
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_audiofile.cpp
  LIBS pelorian_probe PkgConfig::SndFile TIMEOUT 60)
pelorian_add_test(tst_silentoutput
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_silentoutput.cpp
  LIBS pelorian_platform_audio TIMEOUT 60)
