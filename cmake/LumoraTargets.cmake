# lumora_library(NAME SOURCES ... [LIBS ...])
# One static library per subsystem folder; its headers are included as "folder/Header.h".
function(lumora_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    # A fuzzing build instruments every library, so that the fuzzers see into all of them; any
    # program linking one (the build's own generators too) takes the sanitizers' run time.
    if(LUMORA_FUZZ)
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
        target_link_options(${name} INTERFACE -fsanitize=address,undefined)
    endif()
endfunction()

# lumora_test(NAME SOURCES ... [LIBS ...] [ENV ...] [TIMEOUT s])
# A Qt Test executable registered with ctest. Widgets run on the offscreen platform and
# HOME points into the build tree, so no test touches the real desktop or home folder; the
# session bus address leads nowhere, so no test program joins the user's session bus (tests of the
# bus start a private one).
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
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${CMAKE_BINARY_DIR}/test-home;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/.config;DBUS_SESSION_BUS_ADDRESS=unix:path=${CMAKE_BINARY_DIR}/test-home/no-session-bus;${ARG_ENV}")
endfunction()

# lumora_fuzz(NAME SOURCES ... LIBS ... [DICT file] [RUNS n] [CORPUS dir])
# A libFuzzer target under build/tests, built only with -DLUMORA_FUZZ=ON (clang; lumora_library
# then instruments every library). ctest runs it for RUNS executions (100,000 unless told) from a
# fixed seed, starting from CORPUS when one is given; the inputs it finds go to a folder of the
# same name in the build tree. A longer run that keeps what it finds:
#   build-fuzz/tests/NAME -max_total_time=180 NEW_DIR tests/<subsystem>/<corpus>
function(lumora_fuzz name)
    if(NOT LUMORA_FUZZ)
        return()
    endif()
    cmake_parse_arguments(ARG "" "DICT;RUNS;CORPUS" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if(NOT ARG_RUNS)
        set(ARG_RUNS 100000)
    endif()
    set(options -runs=${ARG_RUNS} -max_len=65536 -rss_limit_mb=2048 -timeout=20 -seed=1)
    if(ARG_DICT)
        list(APPEND options -dict=${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DICT})
    endif()
    if(ARG_CORPUS)
        get_filename_component(corpus ${ARG_CORPUS} NAME)
        file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${corpus})
        list(APPEND options ${CMAKE_CURRENT_BINARY_DIR}/${corpus} ${ARG_CORPUS})
    endif()
    add_test(NAME ${name} COMMAND ${name} ${options})
    set_tests_properties(${name} PROPERTIES TIMEOUT 1800)
endfunction()
