# The template loader over arbitrary bytes.
pagrin_add_fuzzer(template_loader ${CMAKE_CURRENT_LIST_DIR}/templates_loader.cpp pagrin_templates)
