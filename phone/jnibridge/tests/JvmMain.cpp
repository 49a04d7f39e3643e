/*
 * Runs the tests in a JVM with the configured paths.
 */
#include "JvmHarness.h"

int main(int argc, char** argv) { return jvmtest::RunWithJvm(argc, argv, CIT_CLASSES, MERROW_DIR); }
