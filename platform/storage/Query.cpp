// BQuery: predicate building, rendering and parsing, and the volume walk.
#include <Directory.h>
#include <FolderWalk.h>
#include <Query.h>
#include <StoragePrivate.h>

#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <TypeConstants.h>

#include <algorithm>
#include <functional>
#include <memory>

struct BQuery::Item {
  enum Kind { kAttr, kString, kNumber, kNode } kind;
  std::string text;
  bool caseInsensitive = false;
  int64 number = 0;
  std::unique_ptr<platform::QueryNode> node;
};

namespace platform {

namespace {

// Nesting limits: the text's parentheses and "!" (kMaxDepth) and the
// tree's levels (kMaxTreeDepth, checked at every join, so no deep tree is
// ever built), so that a rendered tree, which parenthesises every join,
// always parses back.
const int kMaxDepth = 64;
const int kMaxTreeDepth = 24;

// A join of one or two trees; null when it would be too deep.
std::unique_ptr<QueryNode> join(QueryNode::Kind kind, std::unique_ptr<QueryNode> left,
                                std::unique_ptr<QueryNode> right) {
  int depth = 1 + left->depth;
  if (right != nullptr && right->depth >= left->depth) depth = 1 + right->depth;
  if (depth > kMaxTreeDepth) return nullptr;
  std::unique_ptr<QueryNode> node(new QueryNode);
  node->kind = kind;
  node->depth = depth;
  node->left = std::move(left);
  node->right = std::move(right);
  return node;
}

bool is_attr_char(char c) { return c != '\0' && strchr(" \t\r\n()=!<>&|\"", c) == nullptr; }

bool parse_integer(const std::string& text, int64* value) {
  if (text.empty()) return false;
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  long long parsed = strtoll(start, &end, 10);
  if (errno != 0 || end == start || *end != '\0' || isspace((unsigned char)*start)) return false;
  *value = parsed;
  return true;
}

// The pattern's text without its escapes (for ordering comparisons).
std::string unescape(const std::string& pattern) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); i++) {
    if (pattern[i] == '\\' && i + 1 < pattern.size()) i++;
    out += pattern[i];
  }
  return out;
}

const char* op_text(query_op op) {
  switch (op) {
    case B_NE:
      return "!=";
    case B_LT:
      return "<";
    case B_LE:
      return "<=";
    case B_GT:
      return ">";
    case B_GE:
      return ">=";
    default:
      return "==";
  }
}

class Parser {
 public:
  Parser(const char* text, size_t length) : fText(text), fLength(length), fAt(0) {}

  std::unique_ptr<QueryNode> Parse() {
    std::unique_ptr<QueryNode> node = _Or(0);
    _Blanks();
    if (node == nullptr || fAt != fLength) return nullptr;
    return node;
  }

 private:
  char _Peek(size_t ahead = 0) const { return fAt + ahead < fLength ? fText[fAt + ahead] : '\0'; }
  void _Blanks() {
    while (fAt < fLength && isspace((unsigned char)fText[fAt])) fAt++;
  }
  bool _Take(const char* word) {
    _Blanks();
    size_t n = strlen(word);
    if (fAt + n > fLength || memcmp(fText + fAt, word, n) != 0) return false;
    fAt += n;
    return true;
  }

  std::unique_ptr<QueryNode> _Or(int depth) {
    std::unique_ptr<QueryNode> left = _And(depth);
    while (left != nullptr && _Take("||")) {
      std::unique_ptr<QueryNode> right = _And(depth);
      if (right == nullptr) return nullptr;
      left = join(QueryNode::kOr, std::move(left), std::move(right));
    }
    return left;
  }

  std::unique_ptr<QueryNode> _And(int depth) {
    std::unique_ptr<QueryNode> left = _Unary(depth);
    while (left != nullptr && _Take("&&")) {
      std::unique_ptr<QueryNode> right = _Unary(depth);
      if (right == nullptr) return nullptr;
      left = join(QueryNode::kAnd, std::move(left), std::move(right));
    }
    return left;
  }

  std::unique_ptr<QueryNode> _Unary(int depth) {
    if (depth >= kMaxDepth) return nullptr;
    _Blanks();
    if (_Peek() == '!' && _Peek(1) != '=') {
      fAt++;
      std::unique_ptr<QueryNode> inner = _Unary(depth + 1);
      if (inner == nullptr) return nullptr;
      return join(QueryNode::kNot, std::move(inner), nullptr);
    }
    if (_Peek() == '(') {
      fAt++;
      std::unique_ptr<QueryNode> inner = _Or(depth + 1);
      if (inner == nullptr || !_Take(")")) return nullptr;
      return inner;
    }
    return _Term();
  }

  std::unique_ptr<QueryNode> _Term() {
    std::unique_ptr<QueryNode> node(new QueryNode);
    while (fAt < fLength && is_attr_char(fText[fAt])) node->attribute += fText[fAt++];
    if (node->attribute.empty()) return nullptr;
    _Blanks();
    static const struct {
      const char* text;
      query_op op;
    } kOps[] = {{"==", B_EQ}, {"!=", B_NE}, {"<=", B_LE}, {">=", B_GE},
                {"<", B_LT},  {">", B_GT},  {"=", B_EQ}};
    bool found = false;
    for (const auto& candidate : kOps)
      if (_Take(candidate.text)) {
        node->op = candidate.op;
        found = true;
        break;
      }
    if (!found) return nullptr;
    _Blanks();
    if (_Peek() == '"') {
      fAt++;
      bool closed = false;
      while (fAt < fLength) {
        char c = fText[fAt++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\') {
          if (fAt >= fLength) return nullptr;
          node->text += c;
          c = fText[fAt++];
        }
        node->text += c;
      }
      if (!closed) return nullptr;
      node->hasNumber = parse_integer(node->text, &node->number);
      return node;
    }
    while (fAt < fLength && !isspace((unsigned char)fText[fAt]) &&
           strchr("()&|\"<>=", fText[fAt]) == nullptr)
      node->text += fText[fAt++];
    if (node->text.empty()) return nullptr;
    node->hasNumber = node->isNumber = parse_integer(node->text, &node->number);
    if (!node->isNumber) {
      // A bare word is a literal: escape what a pattern would read.
      std::string literal;
      for (char c : node->text) {
        if (strchr("*?[]\\", c) != nullptr) literal += '\\';
        literal += c;
      }
      node->text = literal;
    }
    return node;
  }

  const char* fText;
  size_t fLength;
  size_t fAt;
};

// One entry met by the walk; its stat is read only when a term needs it.
struct Facts {
  Facts(const char* name, int folderFd) : name(name), folderFd(folderFd) {}

  const char* name;
  int folderFd;
  bool statRead = false;
  bool statGood = false;
  struct stat st = {};

  const struct stat* Stat() {
    if (!statRead) {
      statRead = true;
      statGood = fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
    }
    return statGood ? &st : nullptr;
  }
};

// Integer attribute types and their stored sizes.
const struct {
  type_code type;
  size_t size;
  bool isSigned;
} kIntegerTypes[] = {
    {B_INT8_TYPE, 1, true},    {B_UINT8_TYPE, 1, false},  {B_INT16_TYPE, 2, true},
    {B_UINT16_TYPE, 2, false}, {B_INT32_TYPE, 4, true},   {B_UINT32_TYPE, 4, false},
    {B_INT64_TYPE, 8, true},   {B_UINT64_TYPE, 8, false}, {B_OFF_T_TYPE, 8, true},
    {B_TIME_TYPE, 8, true},    {B_SIZE_T_TYPE, 8, false}, {B_SSIZE_T_TYPE, 8, true},
};

// An attribute's value as text or number; false when the entry lacks it
// or it is of another type.
bool read_attribute(const Facts& facts, const std::string& name, bool* isNumber, int64* number,
                    std::string* text) {
  // Named through the open folder, so that an entry however deep is read,
  // and the folder is the one listed whatever happened to its path since.
  const std::string path =
      "/proc/self/fd/" + std::to_string(facts.folderFd) + "/" + std::string(facts.name);
  const std::string key = "user." + name;
  std::vector<char> value(4096);
  ssize_t size;
  // Read at its real size: a value may be longer than a first guess, and
  // may grow between asking its size and reading it.
  while ((size = lgetxattr(path.c_str(), key.c_str(), value.data(), value.size())) < 0) {
    if (errno != ERANGE) return false;
    const ssize_t needed = lgetxattr(path.c_str(), key.c_str(), nullptr, 0);
    if (needed < 0) return false;
    value.resize(std::max((size_t)needed, value.size() * 2));
  }
  type_code type;
  size_t at;
  platform::decode_attr_value((const uint8*)value.data(), (size_t)size, &type, &at);
  const char* data = value.data() + at;
  size_t dataSize = (size_t)size - at;
  // Texts, MIME texts (signatures, types) and other programs' raw values
  // compare as text.
  if (type == B_STRING_TYPE || type == B_MIME_STRING_TYPE || type == B_RAW_TYPE) {
    text->assign(data, strnlen(data, dataSize));
    *isNumber = false;
    return true;
  }
  for (const auto& integer : kIntegerTypes) {
    if (integer.type != type) continue;
    if (dataSize != integer.size) return false;
    uint64 raw = 0;
    memcpy(&raw, data, integer.size);  // stored in host order by the kit's writers
    if (integer.isSigned && integer.size < 8) {
      uint64 sign = (uint64)1 << (integer.size * 8 - 1);
      if (raw & sign) raw |= ~((sign << 1) - 1);
    }
    *number = (int64)raw;
    *isNumber = true;
    return true;
  }
  return false;
}

template <typename T>
bool compare_ordered(query_op op, const T& a, const T& b) {
  switch (op) {
    case B_EQ:
      return a == b;
    case B_NE:
      return !(a == b);
    case B_LT:
      return a < b;
    case B_LE:
      return !(b < a);
    case B_GT:
      return b < a;
    case B_GE:
      return !(a < b);
    default:
      return false;
  }
}

bool compare_text(const QueryNode& node, const char* value) {
  if (node.op == B_EQ || node.op == B_NE) {
    bool match = fnmatch(node.text.c_str(), value, 0) == 0;
    return node.op == B_EQ ? match : !match;
  }
  return compare_ordered(node.op, std::string(value), unescape(node.text));
}

bool compare_number(const QueryNode& node, int64 value) {
  return node.hasNumber && compare_ordered(node.op, value, node.number);
}

bool evaluate(const QueryNode& node, Facts& facts) {
  switch (node.kind) {
    case QueryNode::kAnd:
      return evaluate(*node.left, facts) && evaluate(*node.right, facts);
    case QueryNode::kOr:
      return evaluate(*node.left, facts) || evaluate(*node.right, facts);
    case QueryNode::kNot:
      return !evaluate(*node.left, facts);
    case QueryNode::kCompare:
      break;
  }
  if (node.attribute == "name") return compare_text(node, facts.name);
  if (node.attribute == "size" || node.attribute == "last_modified") {
    const struct stat* st = facts.Stat();
    if (st == nullptr) return false;
    return compare_number(node,
                          node.attribute == "size" ? (int64)st->st_size : (int64)st->st_mtime);
  }
  bool isNumber = false;
  int64 number = 0;
  std::string text;
  if (!read_attribute(facts, node.attribute, &isNumber, &number, &text)) return false;
  return isNumber ? compare_number(node, number) : compare_text(node, text.c_str());
}

std::function<void(const std::string&)>& walk_hook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

// Walks the tree below `root` on its own file system, adding the matching
// entries (the root itself is not one of them). Every folder is opened from
// its parent's descriptor, never by its path, and only when it is still the
// folder that was met: a folder renamed and replaced meanwhile (by a link,
// another folder or a mount) is passed over, so the walk never leaves the
// tree it started in, and depth is no limit (paths longer than PATH_MAX are
// walked as any other). It keeps no path per folder: a hit names its
// folder's place, made for the folders that hold hits and those above them.
void walk(const std::string& root, const QueryNode& predicate, std::vector<QueryPlace>* places,
          std::vector<QueryHit>* hits) {
  const int rootFd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (rootFd < 0) return;
  struct stat rootStat;
  if (fstat(rootFd, &rootStat) != 0) {
    close(rootFd);
    return;
  }
  const int32 device = kit_device(rootStat.st_dev);
  // The folders the walk is in, from the root: name, node and place.
  struct Level {
    std::string name;
    int64 node;
    size_t place;
  };
  std::vector<Level> levels{Level{root, (int64)rootStat.st_ino, kNoPlace}};
  auto placeOfLevel = [&](size_t at) {
    size_t first = at;  // the highest level still without a place
    while (first > 0 && levels[first - 1].place == kNoPlace) first--;
    for (size_t i = first; i <= at && levels[i].place == kNoPlace; i++) {
      places->push_back(QueryPlace{i == 0 ? kNoPlace : levels[i - 1].place, levels[i].name});
      levels[i].place = places->size() - 1;
    }
    return levels[at].place;
  };
  FolderWalk walk(rootFd);
  while (walk.Next()) {
    if (walk.Leaving()) {
      levels.pop_back();
      continue;
    }
    const std::string& name = walk.Item().name;
    Facts facts(name.c_str(), walk.Folder());
    if (evaluate(predicate, facts))
      hits->push_back(QueryHit{placeOfLevel(levels.size() - 1), name, device, levels.back().node});
    // Only folders are stat'ed for the walk (a file system without
    // d_type says DT_UNKNOWN): links are never followed, other file
    // systems never entered.
    if (walk.Item().type != DT_DIR && walk.Item().type != DT_UNKNOWN) continue;
    const struct stat* st = facts.Stat();
    if (st == nullptr || !S_ISDIR(st->st_mode) || st->st_dev != rootStat.st_dev) continue;
    if (walk_hook()) {
      std::string path;
      for (const Level& level : levels) {
        if (!path.empty() && path.back() != '/') path += '/';
        path += level.name;
      }
      walk_hook()(join_path(path, name));
    }
    Level inner{name, (int64)st->st_ino, kNoPlace};
    if (walk.Enter(*st)) levels.push_back(std::move(inner));
  }
  close(rootFd);
}

}  // namespace

void set_query_walk_hook(std::function<void(const std::string& folder)> hook) {
  walk_hook() = std::move(hook);
}

std::unique_ptr<QueryNode> parse_query_predicate(const char* text, size_t length) {
  if (text == nullptr) return nullptr;
  return Parser(text, length).Parse();
}

std::string render_query_predicate(const QueryNode& node) {
  switch (node.kind) {
    case QueryNode::kAnd:
      return "(" + render_query_predicate(*node.left) + "&&" + render_query_predicate(*node.right) +
             ")";
    case QueryNode::kOr:
      return "(" + render_query_predicate(*node.left) + "||" + render_query_predicate(*node.right) +
             ")";
    case QueryNode::kNot:
      return "(!" + render_query_predicate(*node.left) + ")";
    case QueryNode::kCompare:
      break;
  }
  std::string value =
      node.isNumber ? std::to_string((long long)node.number) : "\"" + node.text + "\"";
  return "(" + node.attribute + op_text(node.op) + value + ")";
}

}  // namespace platform

BQuery::BQuery()
    : fStack(new std::vector<Item>), fBroken(false), fDevice(-1), fFetched(false), fNext(0) {}

BQuery::~BQuery() { delete fStack; }

status_t BQuery::_Begin() {
  if (fFetched) return B_NOT_ALLOWED;
  if (fTree != nullptr) {
    // Terms pushed after SetPredicate join the predicate already set.
    Item tree{Item::kNode, std::string(), false, 0, std::move(fTree)};
    fStack->push_back(std::move(tree));
  }
  fText.clear();
  return B_OK;
}

status_t BQuery::_Push(Item item) {
  status_t status = _Begin();
  if (status == B_OK) fStack->push_back(std::move(item));
  return status;
}

status_t BQuery::PushAttr(const char* name) {
  if (name == nullptr || *name == '\0') return B_BAD_VALUE;
  for (const char* c = name; *c != '\0'; c++)
    if (!platform::is_attr_char(*c)) return B_BAD_VALUE;
  return _Push(Item{Item::kAttr, name, false, 0, nullptr});
}

status_t BQuery::PushString(const char* text, bool caseInsensitive) {
  if (text == nullptr) return B_BAD_VALUE;
  return _Push(Item{Item::kString, text, caseInsensitive, 0, nullptr});
}

status_t BQuery::PushInt32(int32 value) { return PushInt64(value); }
status_t BQuery::PushInt64(int64 value) {
  return _Push(Item{Item::kNumber, std::string(), false, value, nullptr});
}

status_t BQuery::PushOp(query_op op) {
  status_t status = _Begin();
  if (status != B_OK) return status;
  std::vector<Item>& stack = *fStack;
  std::unique_ptr<platform::QueryNode> node(new platform::QueryNode);
  size_t n = stack.size();
  if (op == B_AND || op == B_OR) {
    if (n < 2 || stack[n - 1].kind != Item::kNode || stack[n - 2].kind != Item::kNode) {
      fBroken = true;
      return B_BAD_VALUE;
    }
    node = platform::join(op == B_AND ? platform::QueryNode::kAnd : platform::QueryNode::kOr,
                          std::move(stack[n - 2].node), std::move(stack[n - 1].node));
    stack.resize(n - 2);
    if (node == nullptr) {
      fBroken = true;
      return B_BAD_VALUE;
    }
  } else if (op == B_NOT) {
    if (n < 1 || stack[n - 1].kind != Item::kNode) {
      fBroken = true;
      return B_BAD_VALUE;
    }
    node = platform::join(platform::QueryNode::kNot, std::move(stack[n - 1].node), nullptr);
    stack.resize(n - 1);
    if (node == nullptr) {
      fBroken = true;
      return B_BAD_VALUE;
    }
  } else {
    bool wildcard = op == B_CONTAINS || op == B_BEGINS_WITH || op == B_ENDS_WITH;
    if (n < 2 || stack[n - 2].kind != Item::kAttr ||
        (stack[n - 1].kind != Item::kString && stack[n - 1].kind != Item::kNumber) ||
        op == B_INVALID_OP || op > B_ENDS_WITH ||
        (wildcard && stack[n - 1].kind != Item::kString)) {
      fBroken = true;
      return B_BAD_VALUE;
    }
    const Item& value = stack[n - 1];
    node->attribute = stack[n - 2].text;
    node->op = wildcard ? B_EQ : op;
    if (value.kind == Item::kNumber) {
      node->isNumber = node->hasNumber = true;
      node->number = value.number;
      node->text = std::to_string((long long)value.number);
    } else {
      std::string pattern;
      for (char c : value.text) {
        if (value.caseInsensitive && isalpha((unsigned char)c)) {
          pattern += '[';
          pattern += (char)tolower((unsigned char)c);
          pattern += (char)toupper((unsigned char)c);
          pattern += ']';
          continue;
        }
        if (strchr("*?[]\\\"", c) != nullptr) pattern += '\\';
        pattern += c;
      }
      if (op == B_CONTAINS || op == B_ENDS_WITH) pattern.insert(0, "*");
      if (op == B_CONTAINS || op == B_BEGINS_WITH) pattern += '*';
      node->text = pattern;
      node->hasNumber = platform::parse_integer(value.text, &node->number);
    }
    stack.resize(n - 2);
  }
  stack.push_back(Item{Item::kNode, std::string(), false, 0, std::move(node)});
  return B_OK;
}

status_t BQuery::_Settle() {
  if (fTree != nullptr) return B_OK;
  if (fStack->empty()) return B_NO_INIT;
  if (fBroken || fStack->size() != 1 || fStack->back().kind != Item::kNode) return B_BAD_VALUE;
  fTree = std::move(fStack->back().node);
  fStack->clear();
  return B_OK;
}

status_t BQuery::SetPredicate(const char* text) {
  if (fFetched) return B_NOT_ALLOWED;
  if (text == nullptr) return B_BAD_VALUE;
  std::unique_ptr<platform::QueryNode> tree = platform::parse_query_predicate(text, strlen(text));
  if (tree == nullptr) return B_BAD_VALUE;
  fStack->clear();
  fBroken = false;
  fTree = std::move(tree);
  fText.clear();
  return B_OK;
}

status_t BQuery::GetPredicate(std::string* text) {
  if (text == nullptr) return B_BAD_VALUE;
  status_t status = _Settle();
  if (status != B_OK) return status;
  if (fText.empty()) fText = platform::render_query_predicate(*fTree);
  *text = fText;
  return B_OK;
}

status_t BQuery::GetPredicate(char* buffer, size_t length) {
  if (buffer == nullptr) return B_BAD_VALUE;
  std::string text;
  status_t status = GetPredicate(&text);
  if (status != B_OK) return status;
  if (text.size() + 1 > length) return B_NAME_TOO_LONG;
  memcpy(buffer, text.c_str(), text.size() + 1);
  return B_OK;
}

size_t BQuery::PredicateLength() {
  std::string text;
  return GetPredicate(&text) == B_OK ? text.size() + 1 : 0;
}

status_t BQuery::SetVolume(const BVolume* volume) {
  if (fFetched) return B_NOT_ALLOWED;
  if (volume == nullptr || volume->InitCheck() != B_OK) return B_BAD_VALUE;
  fDevice = volume->Device();
  return B_OK;
}

status_t BQuery::Fetch() {
  if (fFetched) return B_NOT_ALLOWED;
  status_t status = _Settle();
  if (status != B_OK) return status;
  BVolume volume(fDevice);
  if (fDevice < 0 || volume.InitCheck() != B_OK) return B_NO_INIT;
  BDirectory root;
  status = volume.GetRootDirectory(&root);
  if (status != B_OK) return status;
  BEntry rootEntry;
  status = root.GetEntry(&rootEntry);
  if (status != B_OK) return status;
  fPlaces.clear();
  fHits.clear();
  platform::walk(rootEntry._Path(), *fTree, &fPlaces, &fHits);
  fFetched = true;
  fNext = 0;
  return B_OK;
}

status_t BQuery::GetNextEntry(BEntry* entry, bool traverse) {
  if (entry == nullptr) return B_BAD_VALUE;
  if (!fFetched) return B_NO_INIT;
  if (fNext >= fHits.size()) return B_ENTRY_NOT_FOUND;
  // A hit gone since the walk still counts: the entry's InitCheck tells
  // (as it does for one whose path is too long to be used).
  entry->SetTo(_HitPath(fHits[fNext++]).c_str(), traverse);
  return B_OK;
}

status_t BQuery::GetNextRef(entry_ref* ref) {
  if (ref == nullptr) return B_BAD_VALUE;
  if (!fFetched) return B_NO_INIT;
  if (fNext >= fHits.size()) return B_ENTRY_NOT_FOUND;
  // The ref the walk met, however deep: its folder as it was listed.
  const platform::QueryHit& hit = fHits[fNext++];
  platform::register_folder(hit.device, hit.folder, _PlacePath(hit.place));
  ref->device = hit.device;
  ref->directory = hit.folder;
  return ref->set_name(hit.name.c_str());
}

std::string BQuery::_PlacePath(size_t place) const {
  std::vector<const std::string*> names;
  for (size_t at = place; at != platform::kNoPlace; at = fPlaces[at].parent)
    names.push_back(&fPlaces[at].name);
  // The root's name is its path; each name below it is added in place.
  std::string path;
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    if (!path.empty() && path.back() != '/') path += '/';
    path += **name;
  }
  return path;
}

std::string BQuery::_HitPath(const platform::QueryHit& hit) const {
  return platform::join_path(_PlacePath(hit.place), hit.name);
}

status_t BQuery::Rewind() {
  fNext = 0;
  return fFetched ? B_OK : B_NO_INIT;
}

int32 BQuery::CountEntries() { return fFetched ? (int32)fHits.size() : B_NO_INIT; }

status_t BQuery::Clear() {
  fStack->clear();
  fTree.reset();
  fText.clear();
  fBroken = false;
  fDevice = -1;
  fFetched = false;
  fPlaces.clear();
  fHits.clear();
  fNext = 0;
  return B_OK;
}
