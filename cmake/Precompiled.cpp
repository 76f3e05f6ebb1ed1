// The target that precompiles the standard library's and Box2D's headers for the libraries
// (cmake/Quillow.cmake).
