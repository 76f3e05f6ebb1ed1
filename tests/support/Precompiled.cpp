// The target that precompiles GoogleTest's headers for every test program (tests/CMakeLists.txt).
