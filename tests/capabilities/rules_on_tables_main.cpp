// Matches the built-in rules against declare tables saved as TSV (a header
// line, then "function<TAB>library" a declare) and prints, as Markdown, the
// rules that fire on each table with the declares that made them fire: how a
// rule is judged against the tables of known benign programs.
//   brasq-rules-on-tables TABLE.tsv...
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "analysis/load_result.h"
#include "capabilities/matcher.h"
#include "capabilities/rule_set.h"

namespace {

struct Table {
  std::string name;
  std::vector<std::string> functions;
  std::vector<std::string> libraries;
};

bool ReadTable(const std::filesystem::path& path, Table& table) {
  std::ifstream in(path);
  if (!in) return false;
  table.name = path.stem().string();
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    table.functions.push_back(line.substr(0, tab));
    table.libraries.push_back(line.substr(tab + 1));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace brasq::capabilities;
  Matcher matcher(BuiltinRuleSet());
  std::cout << "| Table | Rule | Declares |\n|---|---|---|\n";
  int fired = 0;
  for (int i = 1; i < argc; ++i) {
    Table table;
    if (!ReadTable(argv[i], table)) {
      std::cerr << argv[i] << ": cannot be read\n";
      return 1;
    }
    std::vector<brasq::Declare> declares;
    for (std::size_t k = 0; k < table.functions.size(); ++k)
      declares.push_back({table.functions[k], table.libraries[k]});
    for (const Capability& capability : matcher.Match(declares)) {
      std::cout << "| " << table.name << " | " << capability.rule->name << " |";
      for (std::size_t k = 0; k < capability.rows.size(); ++k) {
        const brasq::Declare& declare = declares[capability.rows[k]];
        std::cout << (k == 0 ? " " : ", ") << declare.function << " (" << declare.library << ")";
      }
      std::cout << " |\n";
      ++fired;
    }
  }
  std::cerr << fired << " rule firings on " << argc - 1 << " tables\n";
  return 0;
}
