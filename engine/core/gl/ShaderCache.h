#pragma once

#include "engine/core/base/Object.h"

#include <set>
#include <string>

namespace engine {

class Dictionary;
class GLProgram;

// Names of the built-in programs.
inline constexpr const char* ShaderPositionTextureColor = "ShaderPositionTextureColor";
inline constexpr const char* ShaderPositionTextureColorAlphaTest = "ShaderPositionTextureColorAlphaTest";
inline constexpr const char* ShaderPositionColor = "ShaderPositionColor";
inline constexpr const char* ShaderPositionTexture = "ShaderPositionTexture";
inline constexpr const char* ShaderPositionTextureUColor = "ShaderPositionTexture_uColor";
inline constexpr const char* ShaderPositionTextureA8Color = "ShaderPositionTextureA8Color";
inline constexpr const char* ShaderPositionUColor = "ShaderPosition_uColor";
inline constexpr const char* ShaderPositionLengthTextureColor = "ShaderPositionLengthTextureColor";
inline constexpr const char* ShaderControlSwitch = "Shader_ControlSwitch";

// The shader programs by name: the nine built-in ones, each built at its first use (so that a start
// compiles only what its first frames draw with), and the game's own.
class ShaderCache : public Object {
public:
    ~ShaderCache() override;

    // Created on first use; the built-in programs follow as they are asked for.
    static ShaderCache* instance();
    static void purge();

    // Builds the built-in programs not built yet, in order, and stores them. Stops at the first
    // program that fails to build (already reported, see GLProgram) and returns false; the rest are
    // then missing.
    bool loadDefaultShaders();
    // The program stored under the name; a built-in one not built yet is built now (null when that
    // fails, then and at every later call, with the failure reported once).
    GLProgram* findProgram(const std::string& name) const;
    // Retains the program, releasing one stored under the same name.
    void addProgram(GLProgram* program, const std::string& name);

    struct BuiltinProgram;

private:
    ShaderCache();
    bool buildBuiltin(const BuiltinProgram& builtin) const;

    Dictionary* m_programs;
    mutable std::set<std::string> m_failedBuiltins;
};

} // namespace engine
