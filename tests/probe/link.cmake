# Tests of the probe link.
pelorian_add_test(tst_probelinkend2end SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_probelinkend2end.cpp
  LIBS pelorian_probe pelorian_probesim TIMEOUT 120)
