# The picture decoders, one target per format over the decoder interface,
# and the whole page preparation of one picture. Both turn the PNG checksums
# off (setPngChecksumsChecked) when they start: checksums would stop nearly
# every mutated PNG at its first chunk.
foreach(entry jpeg:3 png:4 tiff:6 gif:2 bmp:1 tga:7 pcx:8 webp:9 avif:10 jxl:11 heif:12)
  string(REPLACE ":" ";" parts ${entry})
  list(GET parts 0 format)
  list(GET parts 1 code)
  pagrin_add_fuzzer(image_${format} ${CMAKE_CURRENT_LIST_DIR}/image_decoder.cpp pagrin_image)
  target_compile_definitions(fuzz_image_${format} PRIVATE PAGRIN_FUZZ_FORMAT=${code})
endforeach()
pagrin_add_fuzzer(image_prepare ${CMAKE_CURRENT_LIST_DIR}/image_prepare.cpp pagrin_image)
