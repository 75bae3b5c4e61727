# Tests of the probe link.
pelorian_add_test(tst_probelinkend2end SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_probelinkend2end.cpp
  LIBS pelorian_probe pelorian_probesim TIMEOUT 120)
pelorian_add_test(tst_replyparser SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_replyparser.cpp
  LIBS pelorian_probe TIMEOUT 60)
pelorian_add_test(tst_bluetoothframer SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_bluetoothframer.cpp
  LIBS pelorian_probe TIMEOUT 60)
pelorian_add_test(tst_probecomms SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_probecomms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pseudoterminal.h LIBS pelorian_probe pelorian_platform_registry TIMEOUT 120)
pelorian_add_test(tst_probe SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_probe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scripteddevice.h LIBS pelorian_probe pelorian_platform_registry TIMEOUT 120)
pelorian_add_test(tst_probesupervision SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_probesupervision.cpp
  ${CMAKE_CURRENT_LIST_DIR}/messageboxcloser.h LIBS pelorian_probe pelorian_platform_registry TIMEOUT 120)
pelorian_add_test(tst_probelinkdialogs SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_probelinkdialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/messageboxcloser.h LIBS pelorian_probe pelorian_platform_registry TIMEOUT 120)
pelorian_add_test(tst_simulatedmeasurement SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_simulatedmeasurement.cpp LIBS pelorian_probe pelorian_probesim TIMEOUT 60)
