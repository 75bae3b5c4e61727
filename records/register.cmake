# The examination report and the register workbook with its statistics.
target_sources(pelorian_records PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/recordingfilename.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texttable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/examreport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reportprinting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registercolumns.cpp
  ${CMAKE_CURRENT_LIST_DIR}/datahistorymodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/databaseexporter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registerworkbook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/internal/xlsxdocument.cpp
  ${CMAKE_CURRENT_LIST_DIR}/internal/registerstatistics.cpp
)
target_link_libraries(pelorian_records PUBLIC pelorian_signal PelorianDatabase pelorian_plots
  pelorian_platform_printers Qt5::Widgets Qt5::Sql Qt5::PrintSupport)
target_link_libraries(pelorian_records PRIVATE PkgConfig::XlsxWriter)
