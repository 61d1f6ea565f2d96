/*
 * Turns scene JSON into a live Scene, reading files within size and nesting limits and reporting
 * faults with their place. A file passes through readRegularFile and parseJsonText, and for scenes
 * and prefabs also through a process-wide store of earlier parses. A Loader then walks the
 * document: prefab table, system settings, objects, templates, and last the deferred references
 * and value checks, which need the objects to exist. Nested prefabs recurse through the same
 * Loader, each with its own message context and id scope. The scene comes back still in its
 * loading state, so the caller must call start() before behaviours run.
 */
#include "platform/scene/scene_file.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/scene/fields.h"

namespace heist {

namespace fs = std::filesystem;

// Opens first and checks afterwards on the open descriptor, so the file whose type and size were
// checked is the one read, even if the path is replaced meanwhile. Throws JsonFileError without a
// line number, which callers take to mean that the fault concerns the file as a whole and not a
// place in its text.
std::string readRegularFile(const fs::path& file, uintmax_t maxBytes) {
  // O_NONBLOCK: opening a pipe must not wait for a writer; it is refused below like any other non-file.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  // ENOTDIR means a part of the path that should be a folder is not one; to the reader of the
  // message that is the same as a missing file.
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) throw JsonFileError("no such file");
    throw JsonFileError(std::string("cannot open the file (") + std::strerror(errno) + ")");
  }
  // Closes the descriptor on each way out, the throws below included.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw JsonFileError(std::string("cannot read the file (") + std::strerror(errno) + ")");
  if (!S_ISREG(st.st_mode)) throw JsonFileError("not a regular file (folders, devices and pipes are never read)");
  const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes, the most one file may hold";
  // Refused before the buffer is sized, so an oversized file costs no allocation.
  if (static_cast<uintmax_t>(st.st_size) > maxBytes) throw JsonFileError(tooLarge);
  std::string text;
  text.resize(static_cast<size_t>(st.st_size));
  size_t have = 0;
  // The size from fstat is a first guess, and the loop ends when read returns 0. With a 10-byte
  // file and a limit of 100, the buffer fills at 10, grows to min(101, max(20, 4096)) = 101, and
  // the next read finds the end. A file reported as 0 bytes starts with a buffer of up to 4096.
  while (true) {
    // One byte past the limit tells a file that grew while being read.
    if (have == text.size()) {
      if (text.size() > maxBytes) throw JsonFileError(tooLarge);
      text.resize(std::min<uintmax_t>(maxBytes + 1, std::max<size_t>(text.size() * 2, 4096)));
    }
    const ssize_t n = ::read(fd, text.data() + have, text.size() - have);
    if (n < 0) {
      // A signal interrupted the read before it brought anything; `have` is unchanged, so the same
      // read is simply tried again.
      if (errno == EINTR) continue;
      throw JsonFileError(std::string("cannot read the file (") + std::strerror(errno) + ")");
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  if (have > maxBytes) throw JsonFileError(tooLarge);
  // Cuts off the unused tail of the buffer, whose zero bytes would otherwise reach the parser as
  // text.
  text.resize(have);
  return text;
}

namespace {

// Finds where lists and objects first nest deeper than `maxDepth` (the parser itself goes any depth, but
// copying, writing and destroying a document recurse). Strings and comments are skipped as the parser
// skips them; a text with a syntax error is left for the parser to report.
std::optional<size_t> tooDeepAt(std::string_view text, size_t maxDepth, bool comments) {
  // Counts the brackets open at this point. With maxDepth 2 the text "[[[" gives index 2, the
  // third bracket, while "[[],[]]" passes because each closing bracket takes one level off.
  size_t depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
    } else if (comments && c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (comments && c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      size_t end = text.find("*/", i + 2);
      // Stops on the closing slash, which the loop's own increment then steps over. A comment that
      // never ends consumes the rest of the text.
      i = end == std::string_view::npos ? text.size() : end + 1;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // A closing bracket with nothing open is ignored here, since the unsigned depth would wrap
      // around below 0.
      --depth;
    }
  }
  return std::nullopt;
}

// The parser's own document builder, which also keeps where an error happened: a number too large for it
// (1e400) is reported as an error without a place otherwise.
class PlacedDomParser : public nlohmann::detail::json_sax_dom_parser<Json> {
 public:
  // The false turns off the base builder's exceptions: an error arrives as a false result plus the
  // fields below, not as a throw.
  explicit PlacedDomParser(Json& root) : json_sax_dom_parser(root, false) {}
  // Hides the base class's handler of the same name. The parser is a template over the handler's
  // type, so it calls this one although nothing here is virtual. Returning false stops the parse
  // at the first error.
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& ex) {
    failed = true;
    at = position;
    std::string what = ex.what();
    if (ex.id == 406) {
      // "number overflow parsing '1e400'": say it in the game's words, with no more of the token than helps.
      std::string shown = token.size() > 40 ? token.substr(0, 40) + "..." : token;
      reason = "the number " + shown + " is too large";
      // The position counts the characters read up to the end of the number. In "[1e400]" it is 6
      // and the token has 5 characters, so 6 - 5 + 1 = 2, the number's first character counted
      // from 1. The comparison guards the unsigned subtraction.
      at = position >= token.size() ? position - token.size() + 1 : position;  // where the number begins
    } else {
      // The library's text opens with its own error code and often a position. Cutting at "syntax
      // error", or else after the bracketed code, leaves the reason alone, as the position is
      // added by parseJsonText's caller.
      if (auto p = what.find("syntax error"); p != std::string::npos)
        what = what.substr(p);
      else if (auto q = what.find("] "); q != std::string::npos)
        what = what.substr(q + 2);
      reason = what;
    }
    return false;
  }
  bool failed = false;
  size_t at = 0;
  std::string reason;
};

}  // namespace

// Checks the nesting before building anything, so a document that is too deep never exists and
// never has to be destroyed recursively. With `comments` true, both the depth scan and the parser
// skip comments; the two must agree, or a bracket inside a comment would be counted.
Json parseJsonText(std::string_view text, size_t maxDepth, bool comments) {
  if (std::optional<size_t> at = tooDeepAt(text, maxDepth, comments)) {
    // tooDeepAt gives an index from 0, while the parser's positions used below count characters
    // from 1, hence the + 1.
    TextPosition pos = positionInText(text, *at + 1);
    throw JsonFileError("lists and objects nest more than " + std::to_string(maxDepth) + " deep", pos.line, pos.column);
  }
  Json doc;
  PlacedDomParser sax(doc);
  const bool ok = Json::sax_parse(text.begin(), text.end(), &sax, nlohmann::json::input_format_t::json, true, comments);
  if (!ok || sax.failed) {
    TextPosition pos = positionInText(text, sax.at);
    std::string reason = sax.failed ? sax.reason : std::string("syntax error");
    // The parser echoes the text it last read; a long string or number would fill the terminal.
    if (reason.size() > 300) reason = reason.substr(0, 300) + "...";
    throw JsonFileError(reason, pos.line, pos.column);
  }
  return doc;
}

// Parses afresh on each call and does not touch the store of kept parses. The file's path goes in
// front of the message, followed by line and column when the error has a place.
Json readJsonFile(const fs::path& file, const LoadLimits& limits) {
  try {
    return parseJsonText(readRegularFile(file, limits.maxFileBytes), limits.maxJsonDepth);
  } catch (const JsonFileError& e) {
    if (e.line == 0) throw LoadError(file.string() + ": " + e.what());
    throw LoadError(file.string() + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) + ": " + e.what());
  }
}

namespace {

// The scene files and prefabs parsed so far, each with the very text it was parsed from: a scene loads again
// after every lost round, and parsing its files is most of a load's work and of its heap allocations. The
// file is read every time (so a missing, swapped or oversized file fails as ever), and its parse is reused only
// when the text is byte for byte the one parsed: a file edited on disk is parsed again, whatever its times say.
// A file that does not parse is never kept, so it gives its message at every load.
class ParsedFiles {
 public:
  // One store for the whole process, created at first use. Loads on different threads may share
  // it, which is why kept_ is touched under the mutex.
  static ParsedFiles& all() {
    static ParsedFiles files;
    return files;
  }

  // `file`'s document within the limits; `read(bytes)` is told the file's size once it is read, before it is
  // parsed (a load counts what its files bring). Throws JsonFileError.
  template <class Read>
  std::shared_ptr<const Json> get(const fs::path& file, uintmax_t maxBytes, size_t maxDepth, Read&& read) {
    std::string text = readRegularFile(file, maxBytes);
    // Called before the look-up, so a file whose parse is reused counts towards a load's byte
    // total just like one parsed anew.
    read(static_cast<uintmax_t>(text.size()));
    std::error_code ec;
    fs::path absolute = fs::absolute(file, ec);
    std::string key = (ec ? file : absolute.lexically_normal()).string();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The depth limit is compared too: a text accepted under a limit of 100 must not be handed
      // to a load that allows 10.
      if (auto it = kept_.find(key); it != kept_.end() && it->second.maxDepth == maxDepth && it->second.text == text)
        return it->second.doc;
    }
    // Parsed without holding the lock, so a long parse does not hold up other files. Two threads
    // may then parse the same text; the later one replaces the entry, and the earlier document
    // lives on through its caller's shared pointer.
    auto doc = std::make_shared<const Json>(parseJsonText(text, maxDepth));
    std::lock_guard<std::mutex> lock(mutex_);
    kept_[key] = Kept{std::move(text), maxDepth, doc};
    return doc;
  }

 private:
  struct Kept {
    std::string text;
    size_t maxDepth = 0;
    std::shared_ptr<const Json> doc;
  };
  std::mutex mutex_;
  // Keyed by absolute, normalised path, with one entry per path. An entry stays until that path is
  // parsed again with another text or depth limit.
  std::map<std::string, Kept> kept_;
};

}  // namespace

// Compares whole path parts after following links, so "/game/content2" is not inside
// "/game/content", though the text begins alike. A folder counts as inside itself. A path that
// cannot be resolved counts as outside.
bool isInsideFolder(const fs::path& path, const fs::path& folder) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(path), ec);
  if (ec) return false;
  fs::path f = fs::weakly_canonical(fs::absolute(folder), ec);
  if (ec) return false;
  // A folder written with a trailing slash ends in an empty part, which would match nothing in the
  // other path.
  auto trimmed = [](const fs::path& x) {
    std::vector<fs::path> parts;
    for (const fs::path& part : x)
      if (!part.empty()) parts.push_back(part);
    return parts;
  };
  std::vector<fs::path> pp = trimmed(p), fp = trimmed(f);
  if (fp.size() > pp.size()) return false;
  return std::equal(fp.begin(), fp.end(), pp.begin());
}

// Climbs from the file's own folder and returns the nearest one holding a scenes.json. If there is
// none up to the root, the file's own folder is the content folder, and prefabs must then lie in
// or below it.
fs::path contentFolderOf(const fs::path& file) {
  std::error_code ec;
  fs::path dir = fs::weakly_canonical(fs::absolute(file), ec).parent_path();
  if (ec) dir = fs::absolute(file).parent_path();
  for (fs::path d = dir; !d.empty(); d = d.parent_path()) {
    if (fs::is_regular_file(d / "scenes.json", ec)) return d;
    // The root's parent is the root itself, so without this stop the climb would never end.
    if (d == d.root_path()) break;
  }
  return dir;
}

namespace {

const char* kObjectKeys[] = {"id",       "name",  "tag",        "layer",    "active", "position",
                             "rotation", "scale", "components", "children", "prefab", "overrides"};

// Builds one document into one scene and is used for a single load: its counters, scopes and
// prefab cache all belong to that load. A failure leaves by exception from any depth, with the
// scene half built, so the caller must discard the scene.
class Loader {
 public:
  Loader(Scene& scene, const fs::path& file, fs::path contentFolder, const LoadLimits& limits)
      : scene_(scene), contentFolder_(std::move(contentFolder)), limits_(limits) {
    files_.push_back(file);
  }

  // The order matters. Prefab names must be known before an object uses one, and references are
  // resolved when both objects and templates exist, since these share one id scope and an id may
  // therefore not appear in both lists.
  void load(const Json& doc) {
    LoadContext& ctx = context();
    if (!doc.is_object()) ctx.fail("a scene file holds one JSON object with \"objects\"");
    for (auto& [key, value] : doc.items()) {
      if (key == "name" || key == "objects" || key == "templates" || key == "prefabs" || key == "comment") continue;
      if (!isSystemSection(key)) {
        auto g = ctx.enter(key);
        ctx.fail("unknown section \"" + key + "\" (expected name, prefabs, objects, templates or a system's settings)");
      }
    }
    if (doc.contains("prefabs")) readPrefabTable(doc["prefabs"], ctx);
    configureSystems(doc, ctx);
    if (!doc.contains("objects")) ctx.fail("missing \"objects\": the list of the scene's objects");
    rootScope_ = std::make_shared<IdScope>();
    ctx.setScope(rootScope_.get());
    {
      auto g = ctx.enter("objects");
      readObjectList(doc["objects"], nullptr, *rootScope_, ctx);
    }
    if (doc.contains("templates")) {
      // Templates live under one inactive holder: present for copying, never in play.
      GameObject& holder = createObject("Templates", nullptr, ctx);
      holder.setActive(false);
      auto g = ctx.enter("templates");
      readObjectList(doc["templates"], &holder, *rootScope_, ctx);
      scene_.markTemplate(holder);
    }
    // Every object exists now: references can be resolved.
    for (auto& c : contexts_) c->resolveDeferred();
  }

 private:
  // The context of the scene file itself, made on first use. Prefab contexts are appended behind
  // it, so the front stays the scene file's.
  LoadContext& context() {
    if (contexts_.empty()) {
      contexts_.push_back(std::make_unique<LoadContext>(files_.front().string()));
      contexts_.front()->setScene(&scene_);
    }
    return *contexts_.front();
  }

  bool isSystemSection(const std::string& key) const {
    for (auto& f : sceneSystemFactories())
      if (!f.section.empty() && f.section == key) return true;
    return false;
  }

  void configureSystems(const Json& doc, LoadContext& ctx) {
    // The scene made its systems in this order; hand each its section.
    const std::vector<const SceneSystemFactory*> sorted = sceneSystemFactoriesInOrder();
    // Factories and systems are paired by index alone, which holds because the scene makes its
    // systems in the order of sceneSystemFactoriesInOrder(). A change to either order would hand a
    // section to the wrong system.
    for (size_t i = 0; i < sorted.size() && i < scene_.systems().size(); ++i) {
      const std::string& section = sorted[i]->section;
      if (section.empty() || !doc.contains(section)) continue;
      auto g = ctx.enter(section);
      scene_.systems()[i]->configure(doc[section], ctx);
    }
  }

  void readPrefabTable(const Json& table, LoadContext& ctx) {
    auto g = ctx.enter("prefabs");
    if (!table.is_object()) ctx.fail("expected an object of prefab names and file paths");
    for (auto& [name, path] : table.items()) {
      auto g2 = ctx.enter(name);
      if (!path.is_string()) ctx.fail("expected the prefab's file path, relative to this file");
      // Paths are taken relative to files_.back(), the file now being read. readInstance must
      // therefore push the prefab's path before it calls this for the prefab's own table.
      prefabPaths_[name] = insideContent(files_.back(), path.get<std::string>(), ctx);
    }
  }

  // A prefab path written in `file`, resolved (links followed) and kept inside the content folder: scene files
  // are shared, and a shared file must not reach the rest of the disk.
  fs::path insideContent(const fs::path& file, const std::string& written, LoadContext& ctx) {
    fs::path p(written);
    if (written.empty()) ctx.fail("expected the prefab's file path, relative to this file");
    if (p.is_absolute())
      ctx.fail("the prefab path \"" + written +
               "\" is absolute: name a prefab by its path from this file, inside "
               "the content folder " +
               contentFolder_.string());
    fs::path joined = file.parent_path() / p;
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(joined), ec);
    if (ec) ctx.fail("the prefab path \"" + written + "\" cannot be followed (" + ec.message() + ")");
    // The check looks at the resolved path, so neither ".." parts nor a link inside the content
    // folder can lead out of it unnoticed.
    if (!isInsideFolder(resolved, contentFolder_))
      ctx.fail("the prefab path \"" + written + "\" leads outside the content folder " + contentFolder_.string());
    return joined;  // messages name the file as it was written
  }

  // Reads one file of this load: a regular file within the size limits, JSON within the nesting limit.
  std::shared_ptr<const Json> readFile(const fs::path& path, LoadContext& ctx) {
    try {
      return ParsedFiles::all().get(path, limits_.maxFileBytes, limits_.maxJsonDepth, [&](uintmax_t bytes) {
        totalBytes_ += bytes;
        // This total grows once per distinct prefab file in a load, because prefab() keeps each
        // document and asks here for a file it has not met yet.
        if (totalBytes_ > limits_.maxTotalBytes)
          ctx.fail("the prefab file " + path.string() + " brings the files of this load past " +
                   std::to_string(limits_.maxTotalBytes) + " bytes, the most one load reads");
      });
    } catch (const JsonFileError& e) {
      // Without a line the fault is reported at the place in the scene that asked for the prefab;
      // with one it is reported at its place in the prefab file.
      if (e.line == 0) ctx.fail("the prefab file " + path.string() + ": " + e.what());
      throw LoadError(path.string() + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) + ": " + e.what());
    }
  }

  GameObject& createObject(std::string name, GameObject* parent, LoadContext& ctx) {
    // Counts every object of the load, those made by repeated instances of one cached prefab
    // included. Small files can multiply: ten instances of a prefab that holds ten instances of
    // another already make over a hundred objects.
    if (++objects_ > limits_.maxObjects)
      ctx.fail("this load builds more than " + std::to_string(limits_.maxObjects) +
               " objects (prefabs holding many instances of each other?)");
    return scene_.create(std::move(name), parent);
  }

  // A name from the prefab table wins over reading the name as a path. The returned reference
  // points into a document held by prefabCache_, so it stays valid for the Loader's life, also
  // while nested prefabs add further entries.
  const Json& prefab(const std::string& name, const fs::path& relativeTo, LoadContext& ctx) {
    fs::path path;
    if (auto it = prefabPaths_.find(name); it != prefabPaths_.end()) {
      path = it->second;
    } else if (name.ends_with(".json")) {
      path = insideContent(relativeTo, name, ctx);
    } else {
      ctx.fail("no prefab named \"" + name + "\" (list it under \"prefabs\", or give a path ending in .json)");
    }
    std::error_code ec;
    // Keyed by the resolved path, so two spellings of one file, or a link to it, share a document
    // and are counted once.
    auto key = fs::weakly_canonical(fs::absolute(path), ec).string();
    if (ec) ctx.fail("the prefab file " + path.string() + " cannot be followed (" + ec.message() + ")");
    auto it = prefabCache_.find(key);
    if (it == prefabCache_.end()) {
      if (!fs::exists(path, ec)) ctx.fail("prefab file " + path.string() + " does not exist");
      it = prefabCache_.emplace(key, std::make_pair(path, readFile(path, ctx))).first;
    }
    return *it->second.second;
  }

  void readObjectList(const Json& list, GameObject* parent, IdScope& scope, LoadContext& ctx) {
    if (!list.is_array()) ctx.fail("expected a list of objects");
    for (size_t i = 0; i < list.size(); ++i) {
      auto g = ctx.enter(i);
      readObject(list[i], parent, scope, ctx);
    }
  }

  // Ids are unique within a scope, not within the scene: each prefab instance has its own, so two
  // instances of a prefab with an object "door" do not clash.
  void addId(const Json& v, GameObject& o, IdScope& scope, LoadContext& ctx) {
    auto g = ctx.enter("id");
    if (!v.is_string() || v.get<std::string>().empty()) ctx.fail("expected a non-empty text id");
    std::string id = v.get<std::string>();
    if (id.find('/') != std::string::npos) ctx.fail("an id may not contain \"/\"");
    if (!scope.ids.emplace(id, &o).second) ctx.fail("the id \"" + id + "\" is used twice");
  }

  // Applies just the keys that are present, so it serves new objects, prefab instances and
  // overrides alike: what is not written keeps its value. Other keys are passed over, as
  // readObject and readOverrides have already checked them.
  void readObjectProperties(const Json& v, GameObject& o, LoadContext& ctx) {
    for (auto& [key, value] : v.items()) {
      auto g = ctx.enter(key);
      if (key == "name") {
        std::string s;
        FieldCodec<std::string>::read(s, value, ctx);
        o.setName(s);
      } else if (key == "tag") {
        std::string s;
        FieldCodec<std::string>::read(s, value, ctx);
        o.setTag(s);
      } else if (key == "layer") {
        int32_t layer;
        FieldCodec<int32_t>::read(layer, value, ctx);
        if (layer < 0 || layer > 31) ctx.fail("a layer is a number from 0 to 31");
        o.setLayer(layer);
      } else if (key == "active") {
        bool a;
        FieldCodec<bool>::read(a, value, ctx);
        o.setActive(a);
      } else if (key == "position") {
        Vec3 p;
        FieldCodec<Vec3>::read(p, value, ctx);
        o.setLocalPosition(p);
      } else if (key == "rotation") {
        Quat q;
        FieldCodec<Quat>::read(q, value, ctx);
        // Made unit length in double: four large floats would overflow a float's sum of squares.
        const double len = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
        // Written as a negated comparison so that a length that is not a number is refused as well
        // as one near 0.
        if (!(len > 1e-12))
          ctx.fail(
              "a rotation [x, y, z, w] needs a length above 0 (it is made unit length); [0, 0, 0, 1] turns nothing");
        // The file gives x, y, z, w but Quat's constructor takes w first. [0, 0, 0, 2] has length
        // 2 and becomes w = 1 with the rest 0.
        o.setLocalRotation(Quat(static_cast<float>(q.w / len), static_cast<float>(q.x / len),
                                static_cast<float>(q.y / len), static_cast<float>(q.z / len)));
      } else if (key == "scale") {
        Vec3 s;
        FieldCodec<Vec3>::read(s, value, ctx);
        o.setLocalScale(s);
      }
    }
  }

  // Rejects a field the type lacks, so a misspelt name is an error and not silently ignored.
  // `checkRequired` is false for overrides, which list just the changes to a component whose
  // required fields were checked when it was first read.
  void readComponentFields(const Json& v, Component& c, LoadContext& ctx, bool checkRequired) {
    const TypeInfo& type = c.typeInfo();
    for (auto& [key, value] : v.items()) {
      if (key == "type" || key == "comment") continue;
      auto g = ctx.enter(key);
      const FieldInfo* f = type.findField(key);
      if (f == nullptr) ctx.fail(type.name + " has no field \"" + key + "\"");
      f->read(c, value, ctx);
    }
    if (checkRequired)
      for (const FieldInfo* f : type.allFields())
        if (f->required && !v.contains(f->name))
          ctx.fail(type.name + " needs the field \"" + f->name + "\" (" + f->typeName() + ")");
  }

  // The component's own check of its values runs once references are resolved (deferred after them).
  static void deferCheck(Component& c, LoadContext& ctx) {
    struct Problems final : FieldProblems {
      const LoadContext* ctx;
      std::string where;
      [[noreturn]] void fail(const std::string& field, const std::string& reason) const override {
        ctx->failAt(where + "/" + field, reason);
      }
    };
    // The path is copied now, because by the time this runs the context has left the component.
    // The component and context are held by reference: the scene owns the one and contexts_ the
    // other, and load() runs the deferred work while both exist.
    ctx.defer([&c, &ctx, where = ctx.path()] {
      Problems p;
      p.ctx = &ctx;
      p.where = where;
      if (HintProblem h = checkHints(c); h.field) p.fail(h.field->name, h.reason);
      c.checkFields(p);
    });
  }

  void readComponents(const Json& list, GameObject& o, LoadContext& ctx) {
    auto g = ctx.enter("components");
    if (!list.is_array()) ctx.fail("expected a list of components");
    for (size_t i = 0; i < list.size(); ++i) {
      auto g2 = ctx.enter(i);
      const Json& v = list[i];
      if (!v.is_object()) ctx.fail("expected a component: an object with \"type\" and its fields");
      if (!v.contains("type") || !v["type"].is_string()) ctx.fail("a component needs \"type\": the kind's name");
      std::string typeName = v["type"].get<std::string>();
      const TypeInfo* type = TypeRegistry::instance().find(typeName);
      // A registered type without a create function cannot be made from a file and is reported
      // like an unknown one.
      if (type == nullptr || !type->create) {
        auto g3 = ctx.enter("type");
        ctx.fail("unknown kind of component \"" + typeName + "\"");
      }
      if (++components_ > limits_.maxComponents)
        ctx.fail("this load builds more than " + std::to_string(limits_.maxComponents) + " components");
      Component& c = o.add(*type);
      readComponentFields(v, c, ctx, true);
      deferCheck(c, ctx);
    }
  }

  GameObject& readObject(const Json& v, GameObject* parent, IdScope& scope, LoadContext& ctx) {
    if (!v.is_object()) ctx.fail("expected an object");
    // Each object read here is a level of the reader's own recursion: a bound keeps the stack safe.
    struct Level {
      size_t& depth;
      explicit Level(size_t& d) : depth(d) { ++depth; }
      ~Level() { --depth; }
    } level(objectDepth_);
    if (objectDepth_ > limits_.maxObjectDepth)
      ctx.fail("objects nest more than " + std::to_string(limits_.maxObjectDepth) +
               " deep (through \"children\" and prefabs)");
    for (auto& [key, value] : v.items()) {
      bool known = key == "comment";
      for (const char* k : kObjectKeys) known = known || key == k;
      if (!known) {
        auto g = ctx.enter(key);
        ctx.fail("unknown key \"" + key + "\" on an object");
      }
    }
    // An instance creates no object of its own here: the prefab's root becomes the object, and the
    // remaining keys are applied to it.
    if (v.contains("prefab")) return readInstance(v, parent, scope, ctx);
    if (v.contains("overrides")) {
      auto g = ctx.enter("overrides");
      ctx.fail("\"overrides\" belong to prefab instances (objects with \"prefab\")");
    }
    GameObject& o = createObject("Object", parent, ctx);
    if (v.contains("id")) addId(v["id"], o, scope, ctx);
    readObjectProperties(v, o, ctx);
    if (v.contains("components")) readComponents(v["components"], o, ctx);
    if (v.contains("children")) {
      auto g = ctx.enter("children");
      readObjectList(v["children"], &o, scope, ctx);
    }
    return o;
  }

  // Builds the prefab's root under `parent` with the prefab file's context, then applies the
  // instance's keys with the context of the file that wrote them. Later values win: the prefab's
  // own, then the instance's properties, then the overrides. "components" here adds to the root's
  // components, while changing an existing one is done through "overrides".
  GameObject& readInstance(const Json& v, GameObject* parent, IdScope& scope, LoadContext& ctx) {
    std::string name;
    {
      auto g = ctx.enter("prefab");
      if (!v["prefab"].is_string()) ctx.fail("expected the prefab's name");
      name = v["prefab"].get<std::string>();
    }
    fs::path here = files_.back();
    const Json* doc;
    {
      auto g = ctx.enter("prefab");
      doc = &prefab(name, here, ctx);
    }
    fs::path prefabFile;
    // prefab() returns just the document, so its path is found again by the document's address.
    for (auto& [key, entry] : prefabCache_)
      if (entry.second.get() == doc) prefabFile = entry.first;
    // Stops a prefab that contains itself: the 17th nested level fails. The count is lowered at
    // the end of this function and not on failure, where the whole load ends anyway.
    if (++depth_ > 16) ctx.fail("prefabs nest more than 16 deep (a prefab that contains itself?)");

    // The prefab's own objects are read with the prefab file's name and paths in messages.
    auto inner = std::make_shared<IdScope>();
    inner->parent = &scope;
    contexts_.push_back(std::make_unique<LoadContext>(prefabFile.string()));
    LoadContext& pctx = *contexts_.back();
    pctx.setScope(inner.get());
    pctx.setScene(&scene_);
    files_.push_back(prefabFile);
    // The prefab's table is laid over the current one, so inside it a name means the prefab's own
    // entry if it has one, and else the outer file's. Putting the copy back keeps the prefab's
    // names from leaking to the objects that follow.
    auto savedPrefabs = prefabPaths_;
    if (doc->contains("prefabs")) readPrefabTable((*doc)["prefabs"], pctx);
    if (!doc->is_object() || !doc->contains("root")) pctx.fail("a prefab file holds {\"root\": {the object}}");
    GameObject* rootPtr;
    {
      auto g = pctx.enter("root");
      rootPtr = &readObject((*doc)["root"], parent, *inner, pctx);
    }
    prefabPaths_ = savedPrefabs;
    files_.pop_back();
    GameObject& root = *rootPtr;

    // The instance's own keys, then its overrides, read at their place in this file.
    if (v.contains("id")) {
      addId(v["id"], root, scope, ctx);
      // Recorded under the instance's id in the outer scope, which also keeps the inner scope
      // alive. An instance without an id goes to anonymous_ for that second reason, since contexts
      // hold plain pointers to scopes.
      scope.instances[v["id"].get<std::string>()] = inner;
    } else {
      anonymous_.push_back(inner);
    }
    readObjectProperties(v, root, ctx);
    const IdScope* outer = ctx.scope();
    // What the instance adds is read in the prefab's scope, so its references and new ids sit
    // beside the prefab's own; errors still point into the instance's file.
    ctx.setScope(inner.get());
    if (v.contains("components")) readComponents(v["components"], root, ctx);
    if (v.contains("overrides")) readOverrides(v["overrides"], root, ctx);
    if (v.contains("children")) {
      auto g = ctx.enter("children");
      readObjectList(v["children"], &root, *inner, ctx);
    }
    ctx.setScope(outer);
    --depth_;
    return root;
  }

  // "overrides": {"": {"HousePrefab": {"houseid": 3}}, "types/Gold": {"active": false, "tag": "Object1"}}
  void readOverrides(const Json& overrides, GameObject& root, LoadContext& ctx) {
    auto g = ctx.enter("overrides");
    if (!overrides.is_object()) ctx.fail("expected an object of child paths and their changes");
    for (auto& [path, changes] : overrides.items()) {
      auto g2 = ctx.enter(path.empty() ? std::string("(root)") : path);
      GameObject* target = path.empty() ? &root : root.findPath(path);
      if (target == nullptr) ctx.fail("the prefab has no child at \"" + path + "\"");
      if (!changes.is_object()) ctx.fail("expected an object of properties and components");
      // Properties are set aside and applied in one go after the loop, so a component's changes
      // are read before the object's name or activity changes.
      Json properties = Json::object();
      for (auto& [key, value] : changes.items()) {
        bool property = false;
        for (const char* k : {"name", "tag", "layer", "active", "position", "rotation", "scale"})
          property = property || key == k;
        if (property) {
          properties[key] = value;
          continue;
        }
        auto g3 = ctx.enter(key);
        const TypeInfo* type = TypeRegistry::instance().find(key);
        if (type == nullptr) ctx.fail("\"" + key + "\" is neither an object property nor a kind of component");
        Component* c = nullptr;
        // Matches the exact type. The loop runs to the end, so with two components of one kind the
        // later one takes the changes.
        for (auto& comp : target->components())
          if (&comp->typeInfo() == type) c = comp.get();
        if (c == nullptr) ctx.fail("the object \"" + target->name() + "\" has no " + key);
        if (!value.is_object()) ctx.fail("expected an object of field values");
        readComponentFields(value, *c, ctx, false);
        deferCheck(*c, ctx);
      }
      readObjectProperties(properties, *target, ctx);
    }
  }

  Scene& scene_;
  // The files being read, outermost first. The back is the one that relative prefab paths start
  // from.
  std::vector<fs::path> files_;
  // Held by pointer because callers keep LoadContext references while nested instances make this
  // list grow. Contexts stay until the end, as their deferred work runs last.
  std::vector<std::unique_ptr<LoadContext>> contexts_;
  std::map<std::string, fs::path> prefabPaths_;
  std::map<std::string, std::pair<fs::path, std::shared_ptr<const Json>>> prefabCache_;
  std::shared_ptr<IdScope> rootScope_;
  // Scopes of instances without an id, kept alive until references are resolved.
  std::vector<std::shared_ptr<IdScope>> anonymous_;
  // Prefab levels now open; objectDepth_ counts object levels, prefabs' and children's together.
  int depth_ = 0;
  fs::path contentFolder_;
  LoadLimits limits_;
  uintmax_t totalBytes_ = 0;
  size_t objectDepth_ = 0;
  size_t objects_ = 0;
  size_t components_ = 0;
};

}  // namespace

// The scene enters its loading state before the first object is made, so no behaviour hook runs on
// a half-read scene. If the load throws, the unique pointer frees what was built so far. A JSON
// library error that no check foresaw is turned into a LoadError naming the file.
std::unique_ptr<Scene> loadScene(const Json& doc, const fs::path& file, Services& services,
                                 const std::optional<fs::path>& contentFolder, const LoadLimits& limits) {
  std::string name = file.stem().string();
  // A document that is not an object is let through here with the file's stem as name;
  // Loader::load then refuses it with a proper message.
  if (doc.is_object() && doc.contains("name") && doc["name"].is_string()) name = doc["name"].get<std::string>();
  auto scene = std::make_unique<Scene>(services, name);
  scene->beginLoading();
  fs::path folder = contentFolder ? *contentFolder : contentFolderOf(file);
  std::error_code ec;
  if (fs::path resolved = fs::weakly_canonical(fs::absolute(folder), ec); !ec) folder = resolved;
  Loader loader(*scene, file, folder, limits);
  try {
    loader.load(doc);
  } catch (const Json::exception& e) {
    throw LoadError(file.string() + ": " + e.what());
  }
  return scene;
}

// Holding the shared pointer keeps the parsed document alive through the load, even if another
// thread replaces its entry in the store. The document is read as const, so one parse can serve
// many loads.
std::unique_ptr<Scene> loadSceneFile(const fs::path& file, Services& services,
                                     const std::optional<fs::path>& contentFolder, const LoadLimits& limits) {
  std::shared_ptr<const Json> doc;
  try {
    doc = ParsedFiles::all().get(file, limits.maxFileBytes, limits.maxJsonDepth, [](uintmax_t) {});
  } catch (const JsonFileError& e) {
    if (e.line == 0) throw LoadError(file.string() + ": " + e.what());
    throw LoadError(file.string() + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) + ": " + e.what());
  }
  return loadScene(*doc, file, services, contentFolder, limits);
}

}  // namespace heist
