// The target that precompiles GoogleTest's headers (with the standard library's and Box2D's) for every test
// program (tests/CMakeLists.txt).
