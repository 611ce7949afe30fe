# The book readers: archives through libarchive, PDFs through poppler.
pagrin_add_fuzzer(container_archive ${CMAKE_CURRENT_LIST_DIR}/container_archive.cpp pagrin_container)
pagrin_add_fuzzer(container_pdf ${CMAKE_CURRENT_LIST_DIR}/container_pdf.cpp pagrin_container)
