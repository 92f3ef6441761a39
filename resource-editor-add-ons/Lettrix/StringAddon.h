// Lettrix: the resource-editor add-on for text resources ('CSTR', 'MIMS'
// and any item that looks like text): ratings, the two generators, and the
// mini and full string editors (StringEditors.h).
#pragma once

#include <ResourceAddon.h>

// The generators, in order.
struct StringGenerator {
  const char* name;
  type_code type;
};
extern const StringGenerator kStringGenerators[2];

class StringAddon : public BResourceAddon {
 public:
  explicit StringAddon(const BResourceAddonArgs& args);
  ~StringAddon() override;

  // n 0 or 1: the generator's name (B_GENERATE_NAME) and type
  // (B_GENERATE_TYPE) into info, 0; otherwise -1.
  status_t GetNthGenerateInfo(int32 n, BMessage* info) const override;
  // A new 'CSTR' (one NUL byte) or 'MIMS' ("application/octet-stream" and
  // its NUL) under a write lock without undo name: AddItem's status,
  // B_BAD_TYPE for other types, the lookup error for a request without a
  // type (then no lock is taken), -1 when the lock is refused.
  status_t GenerateResource(BResourceHandle* out, const BMessage* request, int32 id,
                            const char* name, bool makeSelected,
                            BResourceCollection::conflict_resolution resolution) override;
  // 'CSTR' 0.5, 'MIMS' 0.3, others -1.0.
  float QuickQuality(const BResourceItem* item) const override;
  // The quick rating when not negative; else 0.4 for data that looks like
  // a string, -1.0 otherwise.
  float PreciseQuality(const BResourceItem* item) const override;
  BMiniItemEditor* MakeMiniEditor(const BResourceAddonArgs& args, BResourceHandle item,
                                  const BMessage* configuration) override;
  BFullItemEditor* MakeFullEditor(const BResourceAddonArgs& args, BResourceHandle item,
                                  const BMessage* configuration) override;
  // The add-on's own drop hook beside the kit's const one: declines (-1).
  using BResourceAddon::HandleDrop;
  virtual status_t HandleDrop(BMessage* drop);
};
