# Google Benchmark cases for the stages of one page.
find_package(benchmark QUIET)
if(TARGET pagrin_image AND benchmark_FOUND)
  add_executable(bench_pages ${CMAKE_CURRENT_SOURCE_DIR}/bench_pages.cpp)
  target_link_libraries(bench_pages PRIVATE pagrin_image benchmark::benchmark)
  target_compile_definitions(bench_pages PRIVATE PAGRIN_MAKE_CORPUS="$<TARGET_FILE:pagrin-make-corpus>")
  add_dependencies(bench_pages pagrin-make-corpus)
endif()
