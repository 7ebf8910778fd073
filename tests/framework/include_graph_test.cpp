// The framework's files form layers: each family includes only itself and the
// families before it, and no two files include each other, directly or
// through others. A header and its source count as one file here, so a
// source that includes a header that includes the source's own header is a
// circle too. The linker checks calls between families; this checks the
// includes, which also carry inline code and types.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// In the order they stack; the platforms may use every family.
const std::vector<std::string> kFamilies = {"system",  "files",   "media",   "drawing",
                                            "windows", "dialogs", "printing"};
const std::set<std::string> kPlatforms = {"sdl", "headless"};

// file (path below framework/, without extension) -> files it includes.
using Graph = std::map<std::string, std::set<std::string>>;

std::string Module(const std::string& relative) {
  return relative.substr(0, relative.find_last_of('.'));
}

Graph ReadGraph(const fs::path& root) {
  Graph graph;
  const std::regex include(R"re(^\s*#\s*include\s*"framework/([^"]+)")re");
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    const std::string from = Module(fs::relative(entry.path(), root).generic_string());
    auto& edges = graph[from];
    std::ifstream in(entry.path());
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      if (!std::regex_search(line, m, include)) continue;
      const std::string to = Module(m[1].str());
      if (to != from) edges.insert(to);
    }
  }
  return graph;
}

std::string FamilyOf(const std::string& module) { return module.substr(0, module.find('/')); }

int Rank(const std::string& family) {
  auto it = std::find(kFamilies.begin(), kFamilies.end(), family);
  return it == kFamilies.end() ? -1 : static_cast<int>(it - kFamilies.begin());
}

// A circle through the graph as "a -> b -> a", or "" when there is none.
std::string FindCircle(const Graph& graph) {
  enum class Mark { None, Open, Done };
  std::map<std::string, Mark> mark;
  std::vector<std::string> path;
  std::string circle;
  std::function<bool(const std::string&)> visit = [&](const std::string& node) {
    mark[node] = Mark::Open;
    path.push_back(node);
    auto it = graph.find(node);
    if (it != graph.end()) {
      for (const std::string& next : it->second) {
        if (mark[next] == Mark::Open) {
          auto start = std::find(path.begin(), path.end(), next);
          for (auto p = start; p != path.end(); ++p) circle += *p + " -> ";
          circle += next;
          return true;
        }
        if (mark[next] == Mark::None && visit(next)) return true;
      }
    }
    path.pop_back();
    mark[node] = Mark::Done;
    return false;
  };
  for (const auto& [node, edges] : graph) {
    if (mark[node] == Mark::None && visit(node)) return circle;
  }
  return "";
}

TEST(IncludeGraph, FindsACircleWhereThereIsOne) {
  // The search itself, on a small graph: a -> b -> c -> a, d apart.
  const Graph graph = {{"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}, {"d", {"a"}}};
  EXPECT_EQ(FindCircle(graph), "a -> b -> c -> a");
  EXPECT_EQ(FindCircle({{"a", {"b"}}, {"b", {}}, {"c", {"a", "b"}}}), "");
}

TEST(IncludeGraph, FrameworkFilesIncludeNoCircle) {
  const Graph graph = ReadGraph(fs::path(PIPPALEE_SOURCE_DIR) / "framework");
  ASSERT_GT(graph.size(), 50u) << "the framework's files were not found";
  EXPECT_EQ(FindCircle(graph), "");
}

TEST(IncludeGraph, EachFamilyIncludesOnlyItselfAndEarlierFamilies) {
  const Graph graph = ReadGraph(fs::path(PIPPALEE_SOURCE_DIR) / "framework");
  std::set<std::string> seen;
  for (const auto& [from, edges] : graph) {
    const std::string family = FamilyOf(from);
    seen.insert(family);
    if (kPlatforms.count(family)) continue;
    ASSERT_GE(Rank(family), 0) << from << " is in no family";
    for (const std::string& to : edges) {
      const std::string target = FamilyOf(to);
      EXPECT_TRUE(Rank(target) >= 0 && Rank(target) <= Rank(family))
          << from << " (" << family << ") includes " << to << " (" << target << ")";
    }
  }
  for (const std::string& family : kFamilies) EXPECT_TRUE(seen.count(family)) << family;
}

}  // namespace
