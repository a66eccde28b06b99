# A test build trusts a minisign key pair of its own instead of the release key: it is
# made once in the build folder (no password), so tests can sign bundles the test
# program accepts, and no secret key ever sits in the repository.
set(ORVIK_UPDATE_TEST_KEY_DIR ${CMAKE_BINARY_DIR}/update-test-key)
set(ORVIK_UPDATE_TEST_SECRET_KEY ${ORVIK_UPDATE_TEST_KEY_DIR}/orvik-test.key)
set(ORVIK_UPDATE_TEST_PUBLIC_KEY ${ORVIK_UPDATE_TEST_KEY_DIR}/orvik-test.pub)
if(NOT EXISTS ${ORVIK_UPDATE_TEST_SECRET_KEY} OR NOT EXISTS ${ORVIK_UPDATE_TEST_PUBLIC_KEY})
  find_program(MINISIGN minisign REQUIRED)
  file(REMOVE ${ORVIK_UPDATE_TEST_SECRET_KEY} ${ORVIK_UPDATE_TEST_PUBLIC_KEY})
  file(MAKE_DIRECTORY ${ORVIK_UPDATE_TEST_KEY_DIR})
  execute_process(
    COMMAND ${MINISIGN} -G -W -p ${ORVIK_UPDATE_TEST_PUBLIC_KEY} -s ${ORVIK_UPDATE_TEST_SECRET_KEY}
    RESULT_VARIABLE made OUTPUT_QUIET)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "cannot make the update test key pair with minisign")
  endif()
endif()
# The setting holds the base64 of the whole public-key file.
execute_process(COMMAND base64 -w0 ${ORVIK_UPDATE_TEST_PUBLIC_KEY}
  OUTPUT_VARIABLE ORVIK_UPDATE_PUBKEY RESULT_VARIABLE encoded)
if(NOT encoded EQUAL 0)
  message(FATAL_ERROR "cannot read ${ORVIK_UPDATE_TEST_PUBLIC_KEY}")
endif()
