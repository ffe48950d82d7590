# lumora_library(NAME SOURCES ... [LIBS ...])
# One static library per subsystem folder; its headers are included as "folder/Header.h".
function(lumora_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# lumora_test(NAME SOURCES ... [LIBS ...] [ENV ...] [TIMEOUT s])
# A Qt Test executable registered with ctest. Widgets run on the offscreen platform and
# HOME points into the build tree, so no test touches the real desktop or home folder.
function(lumora_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-home)
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${CMAKE_BINARY_DIR}/test-home;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/.config;${ARG_ENV}")
endfunction()

# lumora_fuzz(NAME SOURCES ... LIBS ... CORPUS dir)
# A libFuzzer target of a clang build with -DLUMORA_FUZZ=ON, under build/tests, and a ctest run of
# it: 100,000 inputs from a fixed seed, starting from the corpus in the source tree; the inputs it
# finds go to a folder of the same name in the build tree. The libraries it tests must be
# instrumented with -fsanitize=fuzzer-no-link,address,undefined.
function(lumora_fuzz name)
    cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    get_filename_component(corpus ${ARG_CORPUS} NAME)
    file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${corpus})
    add_test(NAME ${name}
        COMMAND ${name} -runs=100000 -max_len=4096 -timeout=20 -seed=1
            ${CMAKE_CURRENT_BINARY_DIR}/${corpus} ${ARG_CORPUS})
    set_tests_properties(${name} PROPERTIES TIMEOUT 1800)
endfunction()
