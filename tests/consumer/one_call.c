/* Compiles one call given as TULO_TEST_CALL; the tests that use it expect the
 * compiler to refuse calls with a wrong number of arguments. */
void one_call(void) {
    TULO_TEST_CALL;
}
