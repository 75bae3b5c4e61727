pelorian_add_test(tst_managementrecommendation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_managementrecommendation.cpp
  LIBS pelorian_records)
pelorian_add_test(tst_outcomedialog
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_outcomedialog.cpp
  LIBS pelorian_records)
