foreach(test managementrecommendation outcomedialog patientdialog editpatientdialog cvhdialog)
  pelorian_add_test(tst_${test}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_${test}.cpp
    LIBS pelorian_records
    TIMEOUT 60)
endforeach()
