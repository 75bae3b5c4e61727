pelorian_add_benchmark(bench_register SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_register.cpp LIBS pelorian_records)
target_compile_definitions(bench_register PRIVATE PELORIAN_BENCH_SOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}")
