#pragma once

#include "engine/core/gl/GL.h"

#include <string>
#include <string_view>
#include <vector>

// While it exists, the state-changing, program-making, uploading and drawing entries of engine::gl
// are wrapped so that every call is written to `calls` as "name(arg,arg,...)" (integers only; data
// pointers are left out) before it goes on to the table it wrapped (the driver's, or the no-op table
// without a context). One at a time.
class GlCallLog {
public:
    GlCallLog();
    ~GlCallLog();
    GlCallLog(const GlCallLog&) = delete;
    GlCallLog& operator=(const GlCallLog&) = delete;

    // Calls of the function called name.
    int count(std::string_view name) const;
    void clear() { calls.clear(); }

    std::vector<std::string> calls;

private:
    engine::GLFunctions m_saved;
};
