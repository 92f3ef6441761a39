// Predicate text of any shape parses without reading past its bytes, and
// whatever parses renders to a text that parses back to the same text.
#include <Query.h>

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<platform::QueryNode> tree =
      platform::parse_query_predicate((const char*)data, size);
  if (tree == nullptr) return 0;
  std::string text = platform::render_query_predicate(*tree);
  std::unique_ptr<platform::QueryNode> again =
      platform::parse_query_predicate(text.data(), text.size());
  if (again == nullptr || platform::render_query_predicate(*again) != text) abort();
  return 0;
}
