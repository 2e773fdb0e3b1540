# The manifest reader natively: its unit tests, the shared table of manifest
# cases through the reading the kit's judge prints, a fuzzer and a benchmark.

add_executable(manifest_tests
  MarkupTest.cpp
  ManifestTest.cpp
)
target_link_libraries(manifest_tests PRIVATE zelmo_update_rules GTest::gtest_main)
gtest_discover_tests(manifest_tests DISCOVERY_MODE PRE_TEST)

add_executable(manifest_reading manifest_reading.cpp ${CMAKE_SOURCE_DIR}/tools/ManifestReading.cpp)
set_target_properties(manifest_reading PROPERTIES OUTPUT_NAME manifest-reading)
target_link_libraries(manifest_reading PRIVATE zelmo_update_rules)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME manifest_cases
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tests/fixtures/manifest_cases.py $<TARGET_FILE:manifest_reading>)

if(ZELMO_FUZZ)
  # Coverage guidance in the reader and in the parser under it.
  target_compile_options(zelmo_update_rules PRIVATE -fsanitize=fuzzer-no-link)
  if(TARGET zelmo_pugixml)
    target_compile_options(zelmo_pugixml PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  # The signature check as a build with keys makes it, verified here by
  # Debian's OpenSSL where the program uses CNG, and the property both
  # fuzzers hold it to.
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  add_library(zelmo_signed_seeds STATIC SignedSeeds.cpp ${CMAKE_SOURCE_DIR}/update/ManifestTrust.cpp
    EcdsaVerifyOpenSsl.cpp)
  target_compile_options(zelmo_signed_seeds PRIVATE -fsanitize=fuzzer-no-link)
  target_link_libraries(zelmo_signed_seeds PUBLIC zelmo_update_rules OpenSSL::Crypto)
  target_compile_definitions(zelmo_signed_seeds PRIVATE ZELMO_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")

  add_executable(manifest_fuzz ManifestFuzz.cpp)
  target_compile_options(manifest_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(manifest_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_libraries(manifest_fuzz PRIVATE zelmo_update_rules zelmo_signed_seeds)
  # A bounded run for CI, from the merged corpus of earlier long runs; new
  # inputs go to the build tree, the committed ones stay read-only.
  set(ZELMO_FUZZ_SECONDS 60 CACHE STRING "How long ctest runs each fuzzer")
  add_test(NAME manifest_fuzz
    COMMAND sh -c "mkdir -p manifest-corpus && exec \"$0\" -max_total_time=${ZELMO_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048 -max_len=65536 -dict=\"$1\" manifest-corpus \"$2\" \"$3\""
            $<TARGET_FILE:manifest_fuzz> ${CMAKE_SOURCE_DIR}/tests/fixtures/manifest.dict ${CMAKE_SOURCE_DIR}/tests/fixtures/manifest-seeds
            ${CMAKE_SOURCE_DIR}/tests/fixtures/manifest-corpus
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(manifest_fuzz PROPERTIES TIMEOUT 240)

  add_executable(manifest_signature_fuzz ManifestSignatureFuzz.cpp)
  target_compile_options(manifest_signature_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(manifest_signature_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_libraries(manifest_signature_fuzz PRIVATE zelmo_signed_seeds)
  set(ZELMO_SIGNATURE_FUZZ_SECONDS 30 CACHE STRING "How long ctest runs the signature fuzzer")
  add_test(NAME manifest_signature_fuzz
    COMMAND sh -c "mkdir -p signature-corpus && exec \"$0\" -max_total_time=${ZELMO_SIGNATURE_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048 -max_len=4096 -dict=\"$1\" signature-corpus \"$2\""
            $<TARGET_FILE:manifest_signature_fuzz> ${CMAKE_SOURCE_DIR}/tests/fixtures/manifest.dict
            ${CMAKE_SOURCE_DIR}/tests/fixtures/signature-seeds
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(manifest_signature_fuzz PROPERTIES TIMEOUT 120)
endif()

if(ZELMO_BENCH)
  find_package(benchmark REQUIRED)
  add_executable(manifest_bench ManifestBench.cpp)
  target_link_libraries(manifest_bench PRIVATE zelmo_update_rules benchmark::benchmark)
endif()
