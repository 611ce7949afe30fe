# The template loader over arbitrary bytes. Its source is compiled in
# directly so that the target does not depend on the rest of the export code.
pagrin_add_fuzzer(template_loader ${CMAKE_CURRENT_LIST_DIR}/templates_loader.cpp
  pagrin_templates pagrin_swf)
target_sources(fuzz_template_loader PRIVATE ${PROJECT_SOURCE_DIR}/export/TemplateLoader.cpp)
