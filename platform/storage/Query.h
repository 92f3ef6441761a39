// BQuery: a one-shot search of one volume by a predicate over an entry's
// name, size, modification time and attributes.
//
// A predicate is built by push calls in reverse-Polish order (PushAttr,
// PushString or a number, then PushOp; B_AND/B_OR join the two terms
// before them) or given as text to SetPredicate. Both give one rendering,
// e.g. ((name=="*a\*b*")&&(size<=10240)): every term and every join is
// parenthesised, strings are quoted with the wildcard characters * ? [ ]
// and the characters \ and " of the user's text escaped by a backslash,
// so that GetPredicate's text parses back to the same predicate. The
// parser also reads a single "=" for "==" and unquoted values
// (size = 1024, BEOS:APP_SIG = application/x-vnd.foo).
//
// "name" compares the leaf name, "size" the byte size and
// "last_modified" the modification time (seconds); any other name is an
// attribute (strings compare as text, integer types as numbers; an entry
// without it does not match). "==" and "!=" on strings match wildcard
// patterns; case-insensitive strings are rendered letter by letter as
// [aA].
//
// There is no index: Fetch walks the volume from its root folder, never
// following symbolic links and never crossing into another file system,
// however the tree changes during the walk (a folder replaced since it was
// met is passed over), at any depth, and keeps the entries that match.
// GetNextEntry hands them out in the order walked (B_OK for each, even one
// removed since or whose path is longer than PATH_MAX: its InitCheck
// tells); GetNextRef gives the same hits as refs made by the walk, which
// name an entry at any depth. Folders that cannot be read are passed over.
// Not thread-safe; distinct objects may run on distinct threads.
#pragma once

#include <EntryList.h>
#include <Volume.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

enum query_op {
  B_INVALID_OP = 0,
  B_EQ,
  B_GT,
  B_GE,
  B_LT,
  B_LE,
  B_NE,
  B_CONTAINS,
  B_BEGINS_WITH,
  B_ENDS_WITH,
  B_AND = 0x101,
  B_OR,
  B_NOT
};

namespace platform {
struct QueryNode;

// A folder the walk met that holds matched entries or a folder that does:
// the place of its parent (kNoPlace for the walk's root, whose name is its
// native path) and its name. A hit's path is made from its places when it
// is handed out (not cut, so possibly longer than PATH_MAX), so the walk
// keeps no path per folder or per hit.
constexpr size_t kNoPlace = (size_t)-1;
struct QueryPlace {
  size_t parent;
  std::string name;
};
// An entry the walk matched: its folder's place, its name, and its folder
// as the walk listed it.
struct QueryHit {
  size_t place;
  std::string name;
  int32 device;
  int64 folder;
};
}  // namespace platform

class BQuery : public BEntryList {
 public:
  BQuery();
  ~BQuery() override;
  BQuery(const BQuery&) = delete;
  BQuery& operator=(const BQuery&) = delete;

  // Push calls fail with B_NOT_ALLOWED after Fetch and B_BAD_VALUE for a
  // null text; a misplaced operator, or a join making the tree deeper
  // than 24 levels, makes the predicate invalid (GetPredicate and Fetch
  // then give B_BAD_VALUE) until Clear.
  status_t PushAttr(const char* name);
  status_t PushOp(query_op op);
  status_t PushInt32(int32 value);
  status_t PushInt64(int64 value);
  status_t PushString(const char* text, bool caseInsensitive = false);

  // B_BAD_VALUE for text that does not parse (nothing is kept then).
  status_t SetPredicate(const char* text);
  // The predicate text with its zero; B_NO_INIT without a predicate,
  // B_BAD_VALUE for an invalid one, B_NAME_TOO_LONG when it does not fit
  // `length` bytes (nothing written then: a cut predicate is never given).
  status_t GetPredicate(char* buffer, size_t length);
  status_t GetPredicate(std::string* text);
  size_t PredicateLength();

  status_t SetVolume(const BVolume* volume);
  // Walks the volume: B_NO_INIT without a predicate or volume, B_BAD_VALUE
  // for an invalid predicate, B_NOT_ALLOWED when already fetched.
  status_t Fetch();

  status_t GetNextEntry(BEntry* entry, bool traverse = false) override;
  status_t GetNextRef(entry_ref* ref) override;
  status_t Rewind() override;
  int32 CountEntries() override;

  // Forgets predicate, volume and results.
  status_t Clear();

 private:
  struct Item;
  status_t _Begin();
  status_t _Push(Item item);
  status_t _Settle();
  std::string _PlacePath(size_t place) const;
  std::string _HitPath(const platform::QueryHit& hit) const;

  std::vector<Item>* fStack;
  std::unique_ptr<platform::QueryNode> fTree;
  std::string fText;
  bool fBroken;
  int32 fDevice;
  bool fFetched;
  std::vector<platform::QueryPlace> fPlaces;
  std::vector<platform::QueryHit> fHits;
  size_t fNext;
};

namespace platform {

// The parsed predicate, shared by BQuery and the parser's fuzz target.
struct QueryNode {
  enum Kind { kCompare, kAnd, kOr, kNot } kind = kCompare;
  int depth = 1;                           // levels of this tree, at most 24
  std::unique_ptr<QueryNode> left, right;  // joins; kNot uses left
  std::string attribute;
  query_op op = B_EQ;      // B_EQ, B_NE, B_LT, B_LE, B_GT, B_GE
  std::string text;        // the value: a pattern with its escapes for strings
  bool isNumber = false;   // rendered as a number, not a quoted string
  bool hasNumber = false;  // the value reads as an integer (`number`)
  int64 number = 0;
};

// Parses predicate text; null for anything malformed, nested deeper than
// 64 parentheses or giving a tree of more than 24 levels. Never reads past `length`.
std::unique_ptr<QueryNode> parse_query_predicate(const char* text, size_t length);
// The canonical text of a parsed predicate.
std::string render_query_predicate(const QueryNode& node);

// For tests: called with each folder's path just before the walk opens it,
// so that a test can change the tree at that very point; an empty function
// removes it. Set it only while no walk runs.
void set_query_walk_hook(std::function<void(const std::string& folder)> hook);

}  // namespace platform
