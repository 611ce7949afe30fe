# The SWF library's readers over arbitrary bytes.
pagrin_add_fuzzer(action_reader ${CMAKE_CURRENT_LIST_DIR}/swf_action_reader.cpp pagrin_swf)
pagrin_add_fuzzer(tag_stream ${CMAKE_CURRENT_LIST_DIR}/swf_tag_stream.cpp pagrin_swf)
