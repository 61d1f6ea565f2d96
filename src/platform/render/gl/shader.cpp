/*
 * Builds a linked GL program from two GLSL bodies and hands out its uniform locations. The
 * constructor compiles each stage behind the header for the current context, links them, and
 * throws ShaderError with the driver's log when a step fails. A Program is then the sole owner of
 * its GL id, where 0 means it owns none.
 */
#include "platform/render/gl/shader.h"

#include <cstring>
#include <vector>

namespace heist::gl {

bool contextIsES() {
  const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return v != nullptr && std::strstr(v, "OpenGL ES") != nullptr;
}

std::string shaderHeader(bool es) {
  if (es) return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";
  return "#version 330 core\n";
}

namespace {

GLuint compile(const std::string& program, GLenum stage, const std::string& body) {
  std::string source = shaderHeader(contextIsES()) + "#line 1\n" + body;
  GLuint s = glCreateShader(stage);
  const char* src = source.c_str();
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> log(static_cast<size_t>(len) + 1, '\0');
    glGetShaderInfoLog(s, len, nullptr, log.data());
    glDeleteShader(s);
    throw ShaderError("shader program \"" + program + "\": the " + (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                      " stage does not compile: " + log.data());
  }
  return s;
}

}  // namespace

Program::Program(std::string name, const std::string& vertexBody, const std::string& fragmentBody)
    : name_(std::move(name)) {
  GLuint vs = compile(name_, GL_VERTEX_SHADER, vertexBody);
  GLuint fs = compile(name_, GL_FRAGMENT_SHADER, fragmentBody);
  id_ = glCreateProgram();
  glAttachShader(id_, vs);
  glAttachShader(id_, fs);
  glLinkProgram(id_);
  // Deleting an attached shader only flags it: GL frees it once the program itself is deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(id_, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(id_, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> log(static_cast<size_t>(len) + 1, '\0');
    glGetProgramInfoLog(id_, len, nullptr, log.data());
    glDeleteProgram(id_);
    id_ = 0;
    throw ShaderError("shader program \"" + name_ + "\" does not link: " + log.data());
  }
}

Program::~Program() {
  if (id_) glDeleteProgram(id_);
}

Program::Program(Program&& o) noexcept : name_(std::move(o.name_)), id_(o.id_), uniforms_(std::move(o.uniforms_)) {
  // Without the zero, both objects would delete the same program.
  o.id_ = 0;
}

Program& Program::operator=(Program&& o) noexcept {
  if (this != &o) {
    if (id_) glDeleteProgram(id_);
    name_ = std::move(o.name_);
    id_ = o.id_;
    uniforms_ = std::move(o.uniforms_);
    o.id_ = 0;
  }
  return *this;
}

GLint Program::uniform(const char* name) {
  auto it = uniforms_.find(name);
  if (it != uniforms_.end()) return it->second;
  // The result is -1 for a name the linked program does not use. That is cached too, and glUniform
  // ignores it silently, so variants lacking a uniform can be set like the others.
  GLint loc = glGetUniformLocation(id_, name);
  uniforms_.emplace(name, loc);
  return loc;
}

}  // namespace heist::gl
