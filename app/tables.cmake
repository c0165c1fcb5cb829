# The built-in data tables and the screens' number and date formats: Qt-free, so the engine-side
# tests and the sanitizer build use them.
# Their data files under resources/ are compiled in, so the tables are complete at first read
# with no file to find at run time.

# kestrow_embed(<target> <function> <file>): compile <file> into <target>, readable through
# kestrow::embedded::<function>() (declared in app/tables/embedded_resources.h).
function(kestrow_embed target function file)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded/${function}.cpp)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${output} -DFUNCTION=${function}
                -P ${PROJECT_SOURCE_DIR}/cmake/embed_resource.cmake
        DEPENDS ${file} ${PROJECT_SOURCE_DIR}/cmake/embed_resource.cmake
        COMMENT "Embedding ${file}"
        VERBATIM)
    target_sources(${target} PRIVATE ${output})
endfunction()

add_library(kestrow_tables STATIC
    ${CMAKE_CURRENT_LIST_DIR}/tables/all_symbols.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tables/sample_categories.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tables/output.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tables/func_list.cpp
    ${CMAKE_CURRENT_LIST_DIR}/format/en_us_format.cpp)
target_include_directories(kestrow_tables PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kestrow_tables PUBLIC kestrow_engine)
set_target_properties(kestrow_tables PROPERTIES POSITION_INDEPENDENT_CODE ON)

kestrow_embed(kestrow_tables allSymbolsDocument ${PROJECT_SOURCE_DIR}/resources/all_symbols.json)
kestrow_embed(kestrow_tables miniChartDocument ${PROJECT_SOURCE_DIR}/resources/mini_chart.json)
