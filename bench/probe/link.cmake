pelorian_add_benchmark(bench_bluetoothread SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_bluetoothread.cpp
  LIBS pelorian_probe)
