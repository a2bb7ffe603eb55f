// tessar-dump: analyses one log and writes the result as JSON text, the same text Python's
// json.dumps(result, ensure_ascii=False, separators=(",", ":")) gives for what the module returns.
// It needs no Python, so the core can be run and compared wherever it builds.
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "io/file.hpp"
#include "json/text.hpp"
#include "tessar.hpp"

namespace {

// The usage text is assembled at compile time: each entry of TESSAR_FLAGS adds " | --name" inside
// the bracket, so the listed options always match what read_command accepts.
constexpr const char* kUsage =
    "usage: tessar-dump [--ei] [--all"
#define TESSAR_USAGE_FLAG(name, native_doc, ei_doc) " | --" #name
    TESSAR_FLAGS(TESSAR_USAGE_FLAG)
#undef TESSAR_USAGE_FLAG
    "]... [-o OUT] LOG\n"
    "Writes the Report (or with --ei the EI document) of LOG as JSON text to OUT or standard output.\n"
    "--all sets every analysis flag. Exit status: 0 done, 1 the log or a file failed, 2 usage.\n";

// The write's result is discarded, so a failed diagnostic never changes the exit status.
void say(tessar::io::Stream stream, const std::string& text) {
  (void)tessar::io::write_stream(stream, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

int fail(const std::string& message) {
  say(tessar::io::Stream::Error, "tessar-dump: " + message + "\n");
  return 1;
}

// The problem is printed before the full usage text, and status 2 keeps usage mistakes apart from
// the log and file failures that fail() reports as 1.
int usage(const std::string& problem) {
  say(tessar::io::Stream::Error, "tessar-dump: " + problem + "\n" + kUsage);
  return 2;
}

struct Command {
  tessar::AnalysisOptions options;
  bool ei = false;
  std::string log;
  std::string out;  // empty: standard output
};

// Reads the arguments into `command`; returns the problem with them, or "" when there is none.
std::string read_command(const std::vector<std::string>& args, Command& command) {
  // Index 0 is the program name and is skipped.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool known = true;
    if (a == "--ei") {
      command.ei = true;
    } else if (a == "--all") {
#define TESSAR_SET_FLAG(name, native_doc, ei_doc) command.options.name = true;
      TESSAR_FLAGS(TESSAR_SET_FLAG)
#undef TESSAR_SET_FLAG
    } else if (a == "-o") {
      // The next argument is taken as the file name even if it begins with "-", so "-o --ei"
      // writes to a file named "--ei".
      if (++i == args.size()) return "-o needs a file name";
      command.out = args[i];
    } else if (a.size() > 2 && a.starts_with("--")) {
      known = false;
// The chained assignment sets `known` to true only when a flag name matches; a bare "--" has size
// 2, skips this branch and is taken as the log name.
#define TESSAR_MATCH_FLAG(name, native_doc, ei_doc) \
  if (a == "--" #name) known = command.options.name = true;
      TESSAR_FLAGS(TESSAR_MATCH_FLAG)
#undef TESSAR_MATCH_FLAG
    } else if (command.log.empty()) {
      command.log = a;
    } else {
      return "more than one log given";
    }
    if (!known) return "unknown option " + a;
  }
  return command.log.empty() ? "no log given" : "";
}

std::string describe(const tessar::CallError& e) {
  if (e.kind == tessar::CallError::Kind::Os) return e.path + ": " + tessar::io::error_text(tessar::io::OsError{e.os_code});
  return e.message;
}

int run(const std::vector<std::string>& args) {
  // Help is recognised only as the sole argument; anywhere else, "--help" is read like any other
  // option.
  if (args.size() == 2 && (args[1] == "-h" || args[1] == "--help")) {
    say(tessar::io::Stream::Output, kUsage);
    return 0;
  }
  Command command;
  // Argument problems end the run with status 2 before any file is opened.
  if (const std::string problem = read_command(args, command); !problem.empty()) return usage(problem);

  auto tree = command.ei ? tessar::parse_file_ei_report(command.log, command.options)
                         : tessar::parse_file_report(command.log, command.options);
  if (!tree) return fail(describe(tree.error()));
  std::string text;
  tessar::json::append_json_text(tree.value(), text);
  // A single trailing newline follows the JSON text.
  text += '\n';
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  if (command.out.empty()) {
    if (auto written = tessar::io::write_stream(tessar::io::Stream::Output, bytes); !written)
      return fail("standard output: " + tessar::io::error_text(written.error()));
  } else if (auto written = tessar::io::write_file_replacing(command.out, bytes); !written) {
    return fail(command.out + ": " + tessar::io::error_text(written.error()));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(tessar::io::program_arguments(argc, argv));
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  } catch (const std::exception& e) {
    say(tessar::io::Stream::Error, std::string("tessar-dump: internal fault: ") + e.what() + "\n");
    return 3;
  }
}
