// A compiled and linked GL program with its uniforms looked up by name. Sources are written in the
// common subset of GLSL ES 3.00 and GLSL 3.30; the header line is chosen for the context at hand.
// Owned by the renderer that made it; needs a current GL context for its whole life.
#pragma once

#include <stdexcept>
#include <string>
#include <unordered_map>

#include "platform/render/gl/gl.h"
#include "platform/scene/math.h"

namespace heist::gl {

// A shader that failed to compile or link: the message names the program and the stage, with the
// driver's log.
struct ShaderError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Whether the current context is OpenGL ES (then sources get "#version 300 es" and precisions).
bool contextIsES();

class Program {
 public:
  Program() = default;
  Program(std::string name, const std::string& vertexBody, const std::string& fragmentBody);
  ~Program();
  Program(Program&& other) noexcept;
  Program& operator=(Program&& other) noexcept;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  void use() const { glUseProgram(id_); }
  GLuint id() const { return id_; }
  GLint uniform(const char* name);
  void set(const char* name, float v) { glUniform1f(uniform(name), v); }
  void set(const char* name, int v) { glUniform1i(uniform(name), v); }
  void set(const char* name, const Vec2& v) { glUniform2f(uniform(name), v.x, v.y); }
  void set(const char* name, const Vec3& v) { glUniform3f(uniform(name), v.x, v.y, v.z); }
  void set(const char* name, const Vec4& v) { glUniform4f(uniform(name), v.x, v.y, v.z, v.w); }
  void set(const char* name, const Mat4& m) { glUniformMatrix4fv(uniform(name), 1, GL_FALSE, &m[0][0]); }

 private:
  std::string name_;
  GLuint id_ = 0;
  std::unordered_map<std::string, GLint> uniforms_;
};

// The header both stages get: version line, precision qualifiers on ES.
std::string shaderHeader(bool es);

}  // namespace heist::gl
