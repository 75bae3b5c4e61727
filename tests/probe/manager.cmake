pelorian_add_test(tst_circularbuffer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_circularbuffer.cpp
  LIBS pelorian_probe TIMEOUT 60)
pelorian_add_test(tst_audiofile
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_audiofile.cpp
  LIBS pelorian_probe PkgConfig::SndFile TIMEOUT 60)
pelorian_add_test(tst_silentoutput
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_silentoutput.cpp
  LIBS pelorian_platform_audio TIMEOUT 60)

# Fixtures shared by the manager's tests and its benchmark.
add_library(pelorian_manager_testsupport STATIC
  ${CMAKE_CURRENT_LIST_DIR}/managertestsupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/managertestsupport.h)
target_include_directories(pelorian_manager_testsupport PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(pelorian_manager_testsupport PUBLIC pelorian_probe)

pelorian_add_test(tst_pelorianmanager
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pelorianmanager.cpp
  LIBS pelorian_manager_testsupport pelorian_allocation_counter TIMEOUT 120)
pelorian_add_test(tst_managerpipeline
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_managerpipeline.cpp
  LIBS pelorian_manager_testsupport pelorian_probesim PkgConfig::SndFile TIMEOUT 180)
