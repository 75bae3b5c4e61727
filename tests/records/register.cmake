# The examination report and the register workbook.
pelorian_add_test(tst_registerstatistics
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_registerstatistics.cpp
  LIBS pelorian_records
  TIMEOUT 60)
pelorian_add_test(tst_databaseexporter
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_databaseexporter.cpp ${CMAKE_CURRENT_LIST_DIR}/registerworkbookreader.h
  LIBS pelorian_records
  TIMEOUT 120)
target_compile_definitions(tst_databaseexporter PRIVATE PELORIAN_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
pelorian_add_test(tst_examreport
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_examreport.cpp
  LIBS pelorian_records
  TIMEOUT 120)
