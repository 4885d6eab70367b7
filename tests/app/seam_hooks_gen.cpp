// Build-time step of the composition test: reads the seam headers and writes a C++
// table with one row per hook, so that a hook added to any table is checked against
// the composed game without anyone listing it.
//
// A hook is a public, non-static std::function member of a class, or a public virtual
// method that is not pure (its default body is what runs when nobody overrides it).
// Destructors are not hooks. A class with at least one hook is a table.
//
//   seam_hooks_gen <source dir> <output .cpp> <header relative to the source dir>...
//
// The reader is a small tokenizer, not a compiler: it knows namespaces, classes and
// structs, access labels, brace blocks and statements ending in ';'. That is all the
// seam headers use; a header it cannot follow fails the build with the reason.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Hook {
  std::string table;   // qualified class name, without a leading "::"
  std::string member;
  bool isVirtual = false;
  std::string header;
};

[[noreturn]] void Fail(const std::string& header, const std::string& why) {
  std::cerr << "seam_hooks_gen: " << header << ": " << why << "\n";
  std::exit(1);
}

// The text without comments, and with the insides of string and character literals
// blanked, so that no brace or semicolon in them is read as code.
std::string StripCommentsAndLiterals(const std::string& in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '/' && i + 1 < in.size() && in[i + 1] == '/') {
      while (i < in.size() && in[i] != '\n') ++i;
      out += '\n';
    } else if (c == '/' && i + 1 < in.size() && in[i + 1] == '*') {
      i += 2;
      while (i + 1 < in.size() && !(in[i] == '*' && in[i + 1] == '/')) ++i;
      ++i;
      out += ' ';
    } else if (c == '"' || c == '\'') {
      out += c;
      for (++i; i < in.size() && in[i] != c; ++i) {
        if (in[i] == '\\') ++i;
      }
      out += c;
    } else if (c == '#') {
      // Preprocessor lines carry no declarations the seams use.
      while (i < in.size() && in[i] != '\n') ++i;
      out += '\n';
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<std::string> Tokenize(const std::string& text) {
  std::vector<std::string> tokens;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (std::isalnum(c) || c == '_') {
      size_t j = i;
      while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) ++j;
      tokens.push_back(text.substr(i, j - i));
      i = j;
    } else if (c == ':' && i + 1 < text.size() && text[i + 1] == ':') {
      tokens.push_back("::");
      i += 2;
    } else if (c == '"' || c == '\'') {
      const size_t j = text.find(static_cast<char>(c), i + 1);
      tokens.push_back("literal");
      i = j == std::string::npos ? text.size() : j + 1;
    } else {
      tokens.push_back(std::string(1, static_cast<char>(c)));
      ++i;
    }
  }
  return tokens;
}

struct Scope {
  enum Kind { kNamespace, kClass, kBlock } kind;
  std::string name;  // namespaces and classes; empty for an anonymous namespace
  bool publicAccess = false;
};

bool Has(const std::vector<std::string>& s, const std::string& token) {
  for (const std::string& t : s)
    if (t == token) return true;
  return false;
}

// The member name of "std :: function < ... > name", or empty.
std::string FunctionMember(const std::vector<std::string>& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == "mutable" || s[i] == "inline")) ++i;
  if (i + 3 >= s.size() || s[i] != "std" || s[i + 1] != "::" || s[i + 2] != "function" || s[i + 3] != "<") return {};
  int depth = 0;
  for (size_t j = i + 3; j < s.size(); ++j) {
    if (s[j] == "<") ++depth;
    if (s[j] == ">") --depth;
    if (depth == 0) {
      if (j + 1 < s.size() && (std::isalpha(static_cast<unsigned char>(s[j + 1][0])) || s[j + 1][0] == '_'))
        return s[j + 1];
      return {};
    }
  }
  return {};
}

// The method name of a virtual declaration: the identifier before its first '('.
std::string VirtualName(const std::vector<std::string>& s) {
  for (size_t j = 1; j < s.size(); ++j) {
    if (s[j - 1] == "~") return {};  // a destructor
    if (s[j] == "(") return s[j - 1];
  }
  return {};
}

bool IsPure(const std::vector<std::string>& s) {
  return s.size() >= 2 && s[s.size() - 2] == "=" && s.back() == "0";
}

std::string Qualified(const std::vector<Scope>& scopes) {
  std::string name;
  for (const Scope& sc : scopes) {
    if (sc.kind == Scope::kBlock || sc.name.empty()) continue;
    if (!name.empty()) name += "::";
    name += sc.name;
  }
  return name;
}

void ReadHeader(const std::string& header, const std::string& text, std::vector<Hook>& hooks) {
  const std::vector<std::string> tokens = Tokenize(StripCommentsAndLiterals(text));
  std::vector<Scope> scopes;
  std::vector<std::string> stmt;
  auto inClass = [&] { return !scopes.empty() && scopes.back().kind == Scope::kClass; };
  auto add = [&](const std::string& member, bool isVirtual) {
    if (member.empty() || !scopes.back().publicAccess) return;
    if (Has(stmt, "static") || Has(stmt, "friend")) return;
    hooks.push_back({Qualified(scopes), member, isVirtual, header});
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (inClass() && (t == "public" || t == "private" || t == "protected") && i + 1 < tokens.size() &&
        tokens[i + 1] == ":" && stmt.empty()) {
      scopes.back().publicAccess = t == "public";
      ++i;
      continue;
    }
    if (t == ";") {
      if (inClass() && !stmt.empty()) {
        if (Has(stmt, "virtual")) {
          if (!IsPure(stmt)) add(VirtualName(stmt), true);
        } else {
          add(FunctionMember(stmt), false);
        }
      }
      stmt.clear();
    } else if (t == "{") {
      Scope next{Scope::kBlock, {}, false};
      const bool enumHead = Has(stmt, "enum");
      if (!stmt.empty() && stmt[0] == "namespace") {
        next.kind = Scope::kNamespace;
        for (size_t j = 1; j < stmt.size(); ++j) next.name += stmt[j];
      } else if (!enumHead && !stmt.empty() && (stmt[0] == "class" || stmt[0] == "struct") && stmt.size() >= 2) {
        next.kind = Scope::kClass;
        next.name = stmt[1];
        next.publicAccess = stmt[0] == "struct";
      } else if (!enumHead && !stmt.empty() && stmt[0] == "template" && (Has(stmt, "class") || Has(stmt, "struct")) &&
                 !Has(stmt, "(")) {
        Fail(header, "a class template cannot be a seam table");
      } else if (inClass() && !stmt.empty()) {
        // A method with its body here, or a member with a brace initializer.
        if (Has(stmt, "virtual")) {
          add(VirtualName(stmt), true);
        } else if (!Has(stmt, "(")) {
          add(FunctionMember(stmt), false);
        }
      }
      scopes.push_back(next);
      stmt.clear();
    } else if (t == "}") {
      if (scopes.empty()) Fail(header, "a '}' closes nothing");
      // After a brace initializer the declaration runs on to its ';'; what it declared
      // was read at its '{'.
      scopes.pop_back();
      stmt.clear();
    } else {
      stmt.push_back(t);
    }
  }
  if (!scopes.empty()) Fail(header, "a '{' is never closed");
}

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: seam_hooks_gen <source dir> <output .cpp> <header>...\n";
    return 2;
  }
  const std::string source = argv[1];
  const std::string output = argv[2];
  std::vector<Hook> hooks;
  std::vector<std::string> headers;
  for (int a = 3; a < argc; ++a) {
    const std::string header = argv[a];
    std::ifstream in(source + "/" + header, std::ios::binary);
    if (!in) Fail(header, "cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    const size_t before = hooks.size();
    ReadHeader(header, text.str(), hooks);
    // A header listed as a seam that no longer holds a table is a stale list.
    if (hooks.size() == before) Fail(header, "holds no hook: it is no seam header any more");
    headers.push_back(header);
  }

  std::ostringstream out;
  out << "// Written at build time by seam_hooks_gen from the seam headers.\n";
  out << "#include \"tests/app/seam_hooks.h\"\n\n";
  for (const std::string& h : headers) out << "#include \"" << h << "\"\n";
  out << "\nnamespace seamhooks {\n\nconst std::vector<Hook>& AllHooks() {\n  static const std::vector<Hook> hooks = {\n";
  for (const Hook& h : hooks) {
    const std::string type = "::" + h.table;
    out << "      {\"" << Escape(h.table) << "\", \"" << Escape(h.member) << "\", \"" << Escape(h.header) << "\", "
        << (h.isVirtual ? "true" : "false") << ",\n       [](const void* table) { ";
    if (h.isVirtual) {
      out << "return Overridden(*static_cast<const " << type << "*>(table), &" << type << "::" << h.member << ");";
    } else {
      out << "return static_cast<bool>(static_cast<const " << type << "*>(table)->" << h.member << ");";
    }
    out << " }},\n";
  }
  out << "  };\n  return hooks;\n}\n\n}  // namespace seamhooks\n";

  // Written only when it changed, so an unchanged table does not rebuild the test.
  const std::string text = out.str();
  {
    std::ifstream old(output, std::ios::binary);
    std::stringstream was;
    was << old.rdbuf();
    if (old && was.str() == text) return 0;
  }
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  file << text;
  if (!file) Fail(output, "cannot be written");
  return 0;
}
