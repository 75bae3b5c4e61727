pelorian_add_benchmark(bench_pelorianmanager
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_pelorianmanager.cpp
  LIBS pelorian_manager_testsupport)
