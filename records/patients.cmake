# Patients, sessions, management advice and outcome, and the sibling product's history dialog.
target_sources(pelorian_records PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/outcome.cpp
  ${CMAKE_CURRENT_LIST_DIR}/managementrecommendation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/managementdialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/outcomedialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/patientlistmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/patientdialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editpatientdialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cvhdialog.cpp
)
target_link_libraries(pelorian_records PUBLIC pelorian_signal PelorianDatabase Qt5::Widgets Qt5::Sql)
