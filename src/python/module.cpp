// The `tessar` extension module: four functions, their argument rules, the conversion of value
// trees to Python objects, and the mapping of call errors to Python exceptions.
//
// Built against the stable ABI of 3.9, so only limited-API calls appear here. The interpreter
// lock is held for the whole of every call; nothing survives a call except the returned objects.
#define Py_LIMITED_API 0x03090000
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "tessar.hpp"

namespace {

// ---------------------------------------------------------------------------------------------
// Owned references

// One owned reference, released on every exit path, including a C++ exception unwinding through.
class Ref {
 public:
  Ref() = default;
  explicit Ref(PyObject* o) : o_(o) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { Py_XDECREF(o_); }

  PyObject* get() const { return o_; }
  PyObject* release() { return std::exchange(o_, nullptr); }
  explicit operator bool() const { return o_ != nullptr; }

 private:
  PyObject* o_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Module state

// The internal-fault type lives in the module state rather than as an attribute: the module
// object holds nothing but its four functions.
struct ModuleState {
  PyObject* internal_error;
};

ModuleState* state_of(PyObject* module) { return static_cast<ModuleState*>(PyModule_GetState(module)); }

int module_traverse(PyObject* module, visitproc visit, void* arg) {
  ModuleState* st = state_of(module);
  if (st) Py_VISIT(st->internal_error);
  return 0;
}

int module_clear(PyObject* module) {
  ModuleState* st = state_of(module);
  if (st) Py_CLEAR(st->internal_error);
  return 0;
}

void module_free(void* module) { module_clear(static_cast<PyObject*>(module)); }

// ---------------------------------------------------------------------------------------------
// Raising

PyObject* set_error_text(PyObject* type, std::string_view text) {
  // "replace" so that a message is raised even if some byte of it is not UTF-8.
  Ref message(PyUnicode_DecodeUTF8(text.data(), Py_ssize_t(text.size()), "replace"));
  if (message) PyErr_SetObject(type, message.get());
  return nullptr;
}

// A broken invariant must not look like a bad log to callers that catch Exception, so its type
// derives from BaseException. It is created on first use: a healthy process never needs it.
PyObject* raise_internal_fault(PyObject* module, const char* what) {
  ModuleState* st = state_of(module);
  if (!st) return set_error_text(PyExc_SystemError, what);
  if (!st->internal_error) {
    st->internal_error = PyErr_NewExceptionWithDoc(
        "tessar.InternalError", "An unexpected internal fault of tessar (a bug, not a bad log).",
        PyExc_BaseException, nullptr);
    if (!st->internal_error) return nullptr;
  }
  return set_error_text(st->internal_error, what);
}

PyObject* raise_call_error(const tessar::CallError& e) {
  switch (e.kind) {
    case tessar::CallError::Kind::Os: {
      Ref filename(PyUnicode_DecodeFSDefaultAndSize(e.path.data(), Py_ssize_t(e.path.size())));
      if (!filename) return nullptr;
      // Builds OSError(errno, strerror, filename), picking the matching subclass
      // (FileNotFoundError, IsADirectoryError, PermissionError, ...).
#if defined(_WIN32)
      return PyErr_SetExcFromWindowsErrWithFilenameObject(PyExc_OSError, e.os_code, filename.get());
#else
      errno = e.os_code;
      return PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, filename.get());
#endif
    }
    case tessar::CallError::Kind::Value:
      return set_error_text(PyExc_ValueError, e.message);
    case tessar::CallError::Kind::Memory:
      return set_error_text(PyExc_MemoryError, e.message);
  }
  return set_error_text(PyExc_SystemError, "unknown call error kind");
}

// Runs one call's work. Our core reports failures as values; what still arrives as a C++
// exception is either memory exhaustion or a fault in our own code.
template <class F>
PyObject* guarded(PyObject* module, F&& work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
  } catch (const std::exception& e) {
    return raise_internal_fault(module, e.what());
  } catch (...) {
    return raise_internal_fault(module, "unknown internal fault");
  }
}

// ---------------------------------------------------------------------------------------------
// Arguments

PyObject* raise_wrong_type(const char* function, const char* argument, const char* expected, PyObject* got) {
  Ref type_name(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(got)), "__name__"));
  if (!type_name) return nullptr;
  return PyErr_Format(PyExc_TypeError, "%s() argument '%s' must be %s, not %S", function, argument, expected,
                      type_name.get());
}

bool check_str(PyObject* obj, const char* function, const char* argument) {
  if (PyUnicode_Check(obj)) return true;
  raise_wrong_type(function, argument, "str", obj);
  return false;
}

bool attr_equals(PyObject* obj, const char* attr, const char* text) {
  Ref value(PyObject_GetAttrString(obj, attr));
  if (!value) {
    PyErr_Clear();
    return false;
  }
  return PyUnicode_Check(value.get()) && PyUnicode_CompareWithASCIIString(value.get(), text) == 0;
}

// NumPy's boolean scalar ("bool_" before NumPy 2, "bool" since), recognised by its type's
// names so that NumPy never has to be imported.
bool is_numpy_bool(PyObject* obj) {
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(obj));
  return attr_equals(type, "__module__", "numpy") &&
         (attr_equals(type, "__name__", "bool_") || attr_equals(type, "__name__", "bool"));
}

// An omitted flag (null) is false. Integers are refused: a stray 0/1 usually means a positional
// argument landed in the wrong place.
bool read_flag(PyObject* obj, const char* function, const char* argument, bool* out) {
  if (!obj) {
    *out = false;
    return true;
  }
  if (PyBool_Check(obj)) {
    *out = obj == Py_True;
    return true;
  }
  if (is_numpy_bool(obj)) {
    int truth = PyObject_IsTrue(obj);
    if (truth < 0) return false;
    *out = truth != 0;
    return true;
  }
  raise_wrong_type(function, argument, "bool", obj);
  return false;
}

// The flag arguments as parsed, one member per flag (null when omitted).
struct FlagObjects {
#define TESSAR_FLAG_OBJECT(name, native_doc, ei_doc) PyObject* name = nullptr;
  TESSAR_FLAGS(TESSAR_FLAG_OBJECT)
#undef TESSAR_FLAG_OBJECT
};

bool read_flags(const FlagObjects& objs, const char* function, tessar::AnalysisOptions* options) {
#define TESSAR_READ_FLAG(name, native_doc, ei_doc) \
  if (!read_flag(objs.name, function, #name, &options->name)) return false;
  TESSAR_FLAGS(TESSAR_READ_FLAG)
#undef TESSAR_READ_FLAG
  return true;
}

// The file-system form of a path argument, encoded the way os.fsencode does, so that a name
// obtained from os.fsdecode (undecodable bytes as surrogates) opens exactly that file.
bool fs_path(PyObject* str, std::string* out) {
  Ref encoded(PyUnicode_EncodeFSDefault(str));
  if (!encoded) return false;
  char* data = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(encoded.get(), &data, &size) < 0) return false;
  // The C file API would stop at the NUL and silently open a different file.
  if (std::memchr(data, '\0', std::size_t(size)) != nullptr) {
    PyErr_SetString(PyExc_ValueError, "embedded null character in path");
    return false;
  }
  out->assign(data, std::size_t(size));
  return true;
}

// ---------------------------------------------------------------------------------------------
// Value tree to Python objects

// The trees we build are a handful of levels deep; the guard keeps a faulty one from exhausting
// the C stack.
constexpr int kMaxDepth = 256;

class Converter {
 public:
  Converter() = default;
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  ~Converter() {
    for (auto& [text, key] : keys_) Py_DECREF(key);
  }

  // Consumes the tree as it goes: every array's elements are released once converted, so the
  // C++ and the Python form of a large result are not both held in full.
  PyObject* convert(tessar::json::Value& value, int depth = 0) {
    using namespace tessar::json;
    if (depth > kMaxDepth) {
      PyErr_SetString(PyExc_ValueError, "result nested too deeply to convert");
      return nullptr;
    }
    return std::visit(
        [&](auto& v) -> PyObject* {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, Null>) {
            Py_INCREF(Py_None);
            return Py_None;
          } else if constexpr (std::is_same_v<T, bool>) {
            return PyBool_FromLong(v);
          } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t> ||
                               std::is_same_v<T, double>) {
            return number(Number(v));
          } else if constexpr (std::is_same_v<T, std::string>) {
            return text(v);
          } else if constexpr (std::is_same_v<T, Array>) {
            return array(v, depth);
          } else if constexpr (std::is_same_v<T, UIntArray>) {
            return uint_array(v);
          } else if constexpr (std::is_same_v<T, UIntRuns>) {
            return uint_runs(v);
          } else if constexpr (std::is_same_v<T, NumberRows>) {
            return number_rows(v);
          } else if constexpr (std::is_same_v<T, NumberArray>) {
            return number_array(v);
          } else if constexpr (std::is_same_v<T, Generated>) {
            return generated(v, depth);
          } else {
            return object(v, depth);
          }
        },
        value.v);
  }

 private:
  static PyObject* text(std::string_view s) {
    PyObject* str = PyUnicode_DecodeUTF8(s.data(), Py_ssize_t(s.size()), nullptr);
    if (!str && PyErr_ExceptionMatches(PyExc_UnicodeDecodeError)) {
      PyErr_Clear();
      PyErr_SetString(PyExc_ValueError, "result text is not valid UTF-8");
    }
    return str;
  }

  PyObject* array(tessar::json::Array& a, int depth) {
    Ref list(PyList_New(Py_ssize_t(a.size())));
    if (!list) return nullptr;
    for (std::size_t i = 0; i < a.size(); ++i) {
      PyObject* item = convert(a[i], depth + 1);
      a[i] = tessar::json::Value();
      if (!item) return nullptr;
      PyList_SetItem(list.get(), Py_ssize_t(i), item);  // steals item
    }
    return list.release();
  }

  // A packed list whose neighbours often repeat (cumulative series that stay flat, an actor facing
  // one way): a run of equal values shares one object (numbers are immutable). `make(i)` gives a
  // new reference to the object of item i.
  template <class Items, class Make>
  static PyObject* sharing_repeats(Items& items, Make&& make) {
    Ref list(PyList_New(Py_ssize_t(items.size())));
    if (!list) return nullptr;
    PyObject* previous = nullptr;  // borrowed: the list holds it
    for (std::size_t i = 0; i < items.size(); ++i) {
      PyObject* item;
      if (previous && same(items[i], items[i - 1])) {
        item = previous;
        Py_INCREF(item);
      } else {
        item = make(i);
        if (!item) return nullptr;
      }
      PyList_SetItem(list.get(), Py_ssize_t(i), item);  // steals item
      previous = item;
    }
    Items().swap(items);
    return list.release();
  }
  static bool same(std::uint64_t a, std::uint64_t b) { return a == b; }
  static bool same(const tessar::json::Number& a, const tessar::json::Number& b) { return a.same_as(b); }

  static PyObject* uint_array(tessar::json::UIntArray& a) {
    return sharing_repeats(a.items, [&](std::size_t i) { return PyLong_FromUnsignedLongLong(a.items[i]); });
  }

  // Every element of a run is the same int object.
  static PyObject* uint_runs(tessar::json::UIntRuns& r) {
    std::uint64_t total = 0;
    for (const auto& [value, count] : r.runs) {
      if (count > std::uint64_t(PY_SSIZE_T_MAX) - total) {
        PyErr_SetString(PyExc_ValueError, "result series too long to convert");
        return nullptr;
      }
      total += count;
    }
    // One run (a player who never hit a target) is the list [value] repeated, which Python fills
    // in one tight loop instead of a call per slot.
    if (r.runs.size() == 1 && total > 1) {
      Ref one(PyList_New(1));
      if (!one) return nullptr;
      PyObject* item = PyLong_FromUnsignedLongLong(r.runs.front().first);
      if (!item) return nullptr;
      PyList_SetItem(one.get(), 0, item);  // steals item
      decltype(r.runs)().swap(r.runs);
      return PySequence_Repeat(one.get(), Py_ssize_t(total));
    }
    Ref list(PyList_New(Py_ssize_t(total)));
    if (!list) return nullptr;
    Py_ssize_t at = 0;
    for (const auto& [value, count] : r.runs) {
      PyObject* item = PyLong_FromUnsignedLongLong(value);
      if (!item) return nullptr;
      for (std::uint64_t k = 0; k < count; ++k) {
        Py_INCREF(item);
        PyList_SetItem(list.get(), at++, item);  // steals one reference
      }
      Py_DECREF(item);
    }
    decltype(r.runs)().swap(r.runs);
    return list.release();
  }

  // Results repeat numbers (times, counts, coordinates) far apart in the tree; ints and floats are
  // immutable, so a recently made object of the same value is handed out again. A small
  // direct-mapped table keeps the recent ones, which is where most repeats are. The table only
  // borrows them: every object handed out is held by the result being built until the conversion
  // ends (a failed one ends at once, making nothing more), and taking a reference of its own would
  // cost, on every replacement, a trip to the replaced object, long out of the cache.
  PyObject* number(const tessar::json::Number& n) {
    using Kind = tessar::json::Number::Kind;
    // JSON has no NaN or infinity; callers get None, as they would from a JSON reader.
    if (n.kind == Kind::null || (n.kind == Kind::real && !std::isfinite(n.d))) {
      Py_INCREF(Py_None);
      return Py_None;
    }
    std::uint64_t h = n.u * 0x9E3779B97F4A7C15ULL + std::uint64_t(n.kind);
    CachedNumber& slot = numbers_[(h ^ (h >> 29)) & (kCachedNumbers - 1)];
    if (slot.object && slot.number.same_as(n)) {
      Py_INCREF(slot.object);
      return slot.object;
    }
    PyObject* made = n.kind == Kind::integer    ? PyLong_FromLongLong(n.i)
                     : n.kind == Kind::uinteger ? PyLong_FromUnsignedLongLong(n.u)
                                                : PyFloat_FromDouble(n.d);
    if (!made) return nullptr;
    slot = {n, made};
    return made;
  }

  // Each row is a new list; a number equal to the one above it in the previous row is the same
  // (immutable) object, as an actor standing still repeats its coordinates tick after tick.
  PyObject* number_rows(tessar::json::NumberRows& r) {
    const std::size_t width = r.width;
    const std::size_t rows = width == 0 ? 0 : r.items.size() / width;
    Ref list(PyList_New(Py_ssize_t(rows)));
    if (!list) return nullptr;
    std::vector<PyObject*> above(width, nullptr);  // borrowed from the previous row
    for (std::size_t row = 0; row < rows; ++row) {
      PyObject* items = PyList_New(Py_ssize_t(width));
      if (!items) return nullptr;
      PyList_SetItem(list.get(), Py_ssize_t(row), items);  // steals items; the list keeps it alive
      for (std::size_t col = 0; col < width; ++col) {
        const std::size_t at = row * width + col;
        PyObject* item;
        if (row > 0 && r.items[at].same_as(r.items[at - width])) {
          item = above[col];
          Py_INCREF(item);
        } else {
          item = number(r.items[at]);
          if (!item) return nullptr;
        }
        PyList_SetItem(items, Py_ssize_t(col), item);  // steals item
        above[col] = item;
      }
    }
    std::vector<tessar::json::Number>().swap(r.items);
    return list.release();
  }

  PyObject* number_array(tessar::json::NumberArray& a) {
    return sharing_repeats(a.items, [&](std::size_t i) { return number(a.items[i]); });
  }

  // Each element is made, converted and dropped before the next is made.
  PyObject* generated(tessar::json::Generated& g, int depth) {
    Ref list(PyList_New(Py_ssize_t(g.size)));
    if (!list) return nullptr;
    for (std::size_t i = 0; i < g.size; ++i) {
      tessar::json::Value element = g.element(i);
      PyObject* item = convert(element, depth + 1);
      if (!item) return nullptr;
      PyList_SetItem(list.get(), Py_ssize_t(i), item);  // steals item
    }
    g.element = nullptr;  // releases what the elements were made from
    return list.release();
  }

  PyObject* object(tessar::json::Object& o, int depth) {
    Ref dict(PyDict_New());
    if (!dict) return nullptr;
    // The tree keeps its entries sorted, so inserting in order gives dicts with sorted keys.
    for (auto& [name, value] : o.entries()) {
      PyObject* k = key(name);
      if (!k) return nullptr;
      Ref item(convert(value, depth + 1));
      if (!item || PyDict_SetItem(dict.get(), k, item.get()) < 0) return nullptr;
    }
    return dict.release();
  }

  // Lists of records repeat the same few keys thousands of times; one str object per key text
  // saves the allocations and lets every dict reuse its cached hash. Literal keys are first looked
  // up by address, which spares hashing their text. Returns a borrowed reference.
  PyObject* key(const tessar::json::Key& name) {
    const char* literal = name.literal();
    LiteralKey* slot = nullptr;
    if (literal) {
      slot = &literal_keys_[(std::uintptr_t(literal) >> 3) & (kLiteralKeys - 1)];
      if (slot->literal == literal) return slot->object;
    }
    PyObject* k = key_text(name.view());
    if (k && slot) *slot = {literal, k};
    return k;
  }

  PyObject* key_text(std::string_view name) {
    auto it = keys_.find(name);
    if (it != keys_.end()) return it->second;
    PyObject* k = text(name);
    if (!k) return nullptr;
    try {
      keys_.emplace(std::string(name), k);
    } catch (...) {
      Py_DECREF(k);
      throw;
    }
    return k;
  }

  struct CachedNumber {
    tessar::json::Number number;
    PyObject* object = nullptr;  // borrowed from the result being built
  };
  // Small enough to stay in the cache: a table of 64K kept a few more objects but every miss in it
  // cost a trip to memory.
  static constexpr std::size_t kCachedNumbers = std::size_t(1) << 12;

  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, PyObject*, TextHash, std::equal_to<>> keys_;  // owned references
  struct LiteralKey {
    const char* literal = nullptr;
    PyObject* object = nullptr;  // borrowed from keys_
  };
  static constexpr std::size_t kLiteralKeys = std::size_t(1) << 10;
  std::vector<LiteralKey> literal_keys_ = std::vector<LiteralKey>(kLiteralKeys);
  std::vector<CachedNumber> numbers_ = std::vector<CachedNumber>(kCachedNumbers);
};

// Conversion creates millions of lists and dicts, none of them part of a cycle; left running,
// the cyclic collector would repeatedly walk the growing result. It is paused for the conversion
// and restored to its previous state afterwards (it is only ever switched back on if it was on).
class CollectorPause {
 public:
  CollectorPause() : gc_(PyImport_ImportModule("gc")) {
    if (!gc_) {
      PyErr_Clear();  // without the gc module there is nothing to pause
      return;
    }
    Ref enabled(PyObject_CallMethod(gc_.get(), "isenabled", nullptr));
    paused_ = enabled && PyObject_IsTrue(enabled.get()) == 1;
    if (paused_) {
      Ref r(PyObject_CallMethod(gc_.get(), "disable", nullptr));
      paused_ = bool(r);
    }
    PyErr_Clear();
  }
  CollectorPause(const CollectorPause&) = delete;
  CollectorPause& operator=(const CollectorPause&) = delete;
  ~CollectorPause() {
    if (!paused_) return;
    // Keep an exception that the conversion raised across the call that re-enables collection.
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    Ref r(PyObject_CallMethod(gc_.get(), "enable", nullptr));
    PyErr_Clear();
    PyErr_Restore(type, value, traceback);
  }

 private:
  Ref gc_;
  bool paused_ = false;
};

PyObject* to_python(tessar::json::Value& tree) {
  CollectorPause pause;
  // The tree is dropped as it is converted while the generated parts of it are being made.
  tessar::json::BlockReuse reuse;
  Converter converter;
  return converter.convert(tree);
}

// ---------------------------------------------------------------------------------------------
// The four functions

// Pieces of the signatures, doc strings, keyword lists and format strings, one per flag.
#define TESSAR_FLAG_PARAMETER(name, native_doc, ei_doc) ", " #name "=False"
#define TESSAR_FLAG_PARAMETERS TESSAR_FLAGS(TESSAR_FLAG_PARAMETER)
#define TESSAR_FLAG_LINE(name, native_doc, ei_doc) "\n" #name ": " native_doc
#define TESSAR_FLAG_EI_LINE(name, native_doc, ei_doc) "\n" #name ": " ei_doc
#define TESSAR_FLAG_KEYWORD(name, native_doc, ei_doc) #name,
#define TESSAR_FLAG_FORMAT(name, native_doc, ei_doc) "O"
#define TESSAR_FLAG_ADDRESS(name, native_doc, ei_doc) , &flags.name

PyDoc_STRVAR(parse_file_doc,
             "parse_file(path" TESSAR_FLAG_PARAMETERS ")\n"
             "--\n"
             "\n"
             "Parse the combat log at `path` (.evtc, .zevtc or a raw deflate stream) and return the\n"
             "fight analysis as a dict with sorted keys.\n"
             "\n"
             "All flags default to False and switch on the heavier optional blocks:" TESSAR_FLAGS(TESSAR_FLAG_LINE)
             "\n"
             "\n"
             "Raises OSError if the file cannot be read, ValueError if it is not a valid log.");

PyDoc_STRVAR(parse_bytes_doc,
             "parse_bytes(data" TESSAR_FLAG_PARAMETERS ")\n"
             "--\n"
             "\n"
             "Parse a combat log held in the bytes object `data` (the contents of an .evtc or .zevtc\n"
             "file, or a raw deflate stream) and return the fight analysis as a dict with sorted keys.\n"
             "The buffer is read in place.\n"
             "\n"
             "All flags default to False and switch on the heavier optional blocks:" TESSAR_FLAGS(TESSAR_FLAG_LINE)
             "\n"
             "\n"
             "Raises ValueError if `data` is not a valid log.");

PyDoc_STRVAR(parse_file_ei_doc,
             "parse_file_ei(path, *" TESSAR_FLAG_PARAMETERS ")\n"
             "--\n"
             "\n"
             "Parse the combat log at `path` (.evtc, .zevtc or a raw deflate stream) and return the\n"
             "analysis in the JSON layout of the Elite Insights parser, as a dict with sorted keys, so\n"
             "that tools written for that layout can read the fight.\n"
             "\n"
             "All flags default to False and are keyword-only:" TESSAR_FLAGS(TESSAR_FLAG_EI_LINE)
             "\n"
             "\n"
             "Raises OSError if the file cannot be read, ValueError if it is not a valid log.");

PyDoc_STRVAR(anonymize_file_doc,
             "anonymize_file(in_path, out_path)\n"
             "--\n"
             "\n"
             "Rewrite every player's character and account name in the log at `in_path` to a\n"
             "deterministic Anon<N> placeholder, wipe guild identifiers, and write the result to\n"
             "`out_path` as a .zevtc archive whose single entry is named after out_path's stem.\n"
             "An existing file at `out_path` is replaced; nothing is written if any step fails.\n"
             "\n"
             "Returns the number of players whose names were rewritten.");

#define TESSAR_FLAG_KEYWORDS TESSAR_FLAGS(TESSAR_FLAG_KEYWORD) nullptr
#define TESSAR_FLAG_FORMATS TESSAR_FLAGS(TESSAR_FLAG_FORMAT)

PyObject* parse_file(PyObject* module, PyObject* args, PyObject* kwargs) {
  static const char* keywords[] = {"path", TESSAR_FLAG_KEYWORDS};
  PyObject* path = nullptr;
  FlagObjects flags;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|" TESSAR_FLAG_FORMATS ":parse_file", const_cast<char**>(keywords),
                                   &path TESSAR_FLAGS(TESSAR_FLAG_ADDRESS)))
    return nullptr;
  tessar::AnalysisOptions options;
  if (!check_str(path, "parse_file", "path") || !read_flags(flags, "parse_file", &options)) return nullptr;

  return guarded(module, [&]() -> PyObject* {
    std::string fs;
    if (!fs_path(path, &fs)) return nullptr;
    auto tree = tessar::parse_file_report(fs, options);
    if (!tree) return raise_call_error(tree.error());
    return to_python(tree.value());
  });
}

PyObject* parse_bytes(PyObject* module, PyObject* args, PyObject* kwargs) {
  static const char* keywords[] = {"data", TESSAR_FLAG_KEYWORDS};
  PyObject* data = nullptr;
  FlagObjects flags;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|" TESSAR_FLAG_FORMATS ":parse_bytes", const_cast<char**>(keywords),
                                   &data TESSAR_FLAGS(TESSAR_FLAG_ADDRESS)))
    return nullptr;
  // Only immutable bytes: a bytearray could change size under us, and the buffer is read in place.
  if (!PyBytes_Check(data)) return raise_wrong_type("parse_bytes", "data", "bytes", data);
  tessar::AnalysisOptions options;
  if (!read_flags(flags, "parse_bytes", &options)) return nullptr;

  char* buffer = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(data, &buffer, &size) < 0) return nullptr;
  return guarded(module, [&]() -> PyObject* {
    std::span<const std::uint8_t> input(reinterpret_cast<const std::uint8_t*>(buffer), std::size_t(size));
    auto tree = tessar::parse_report(input, options);
    if (!tree) return raise_call_error(tree.error());
    return to_python(tree.value());
  });
}

PyObject* parse_file_ei(PyObject* module, PyObject* args, PyObject* kwargs) {
  static const char* keywords[] = {"path", TESSAR_FLAG_KEYWORDS};
  PyObject* path = nullptr;
  FlagObjects flags;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|$" TESSAR_FLAG_FORMATS ":parse_file_ei", const_cast<char**>(keywords),
                                   &path TESSAR_FLAGS(TESSAR_FLAG_ADDRESS)))
    return nullptr;
  tessar::AnalysisOptions options;
  if (!check_str(path, "parse_file_ei", "path") || !read_flags(flags, "parse_file_ei", &options)) return nullptr;

  return guarded(module, [&]() -> PyObject* {
    std::string fs;
    if (!fs_path(path, &fs)) return nullptr;
    auto tree = tessar::parse_file_ei_report(fs, options);
    if (!tree) return raise_call_error(tree.error());
    return to_python(tree.value());
  });
}

PyObject* anonymize_file(PyObject* module, PyObject* args, PyObject* kwargs) {
  static const char* keywords[] = {"in_path", "out_path", nullptr};
  PyObject* in_path = nullptr;
  PyObject* out_path = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OO:anonymize_file", const_cast<char**>(keywords), &in_path,
                                   &out_path))
    return nullptr;
  if (!check_str(in_path, "anonymize_file", "in_path") || !check_str(out_path, "anonymize_file", "out_path"))
    return nullptr;

  return guarded(module, [&]() -> PyObject* {
    // Both paths are checked before the input is read, so a bad out_path touches no file.
    std::string in_fs, out_fs;
    if (!fs_path(in_path, &in_fs) || !fs_path(out_path, &out_fs)) return nullptr;
    auto count = tessar::anonymize_file(in_fs, out_fs);
    if (!count) return raise_call_error(count.error());
    return PyLong_FromUnsignedLong(count.value());
  });
}

// Function pointers of the three-argument form, as METH_KEYWORDS expects behind PyCFunction.
PyCFunction as_cfunction(PyObject* (*f)(PyObject*, PyObject*, PyObject*)) {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

PyMethodDef tessar_methods[] = {
    {"parse_file", as_cfunction(parse_file), METH_VARARGS | METH_KEYWORDS, parse_file_doc},
    {"parse_bytes", as_cfunction(parse_bytes), METH_VARARGS | METH_KEYWORDS, parse_bytes_doc},
    {"parse_file_ei", as_cfunction(parse_file_ei), METH_VARARGS | METH_KEYWORDS, parse_file_ei_doc},
    {"anonymize_file", as_cfunction(anonymize_file), METH_VARARGS | METH_KEYWORDS, anonymize_file_doc},
    {nullptr, nullptr, 0, nullptr},
};

// Multi-phase initialisation with no exec step: the definition alone gives the functions and
// the doc string, and nothing else is added to the module object.
PyModuleDef_Slot tessar_slots[] = {{0, nullptr}};

PyModuleDef tessar_module = {
    PyModuleDef_HEAD_INIT,
    "tessar",
    "The `tessar` Python extension module.",
    sizeof(ModuleState),
    tessar_methods,
    tessar_slots,
    module_traverse,
    module_clear,
    module_free,
};

}  // namespace

PyMODINIT_FUNC PyInit_tessar(void) { return PyModuleDef_Init(&tessar_module); }
