// StringAddon: ratings, generators and the entry point of Lettrix.
#include <StringAddon.h>

#include <StringEditors.h>

// Offers string resources to the resource editor: it names what can be created, creates it, rates
// how well an item suits this add-on and hands out the editors. Creation starts from the type that
// GetNthGenerateInfo put into the message, which GenerateResource reads back under the same field
// name. Rating goes from the cheap type test to a look at the data only when the type is not one
// of the two known ones.
const StringGenerator kStringGenerators[2] = {
    {"String", 'CSTR'},
    {"MIME String", 'MIMS'},
};

StringAddon::StringAddon(const BResourceAddonArgs& args) : BResourceAddon(args) {}

StringAddon::~StringAddon() = default;

status_t StringAddon::GetNthGenerateInfo(int32 n, BMessage* info) const {
  // The bound matches the table's two entries; a further generator needs a new bound here and a
  // branch in GenerateResource.
  if (n < 0 || n > 1 || info == nullptr) return -1;
  info->AddString(B_GENERATE_NAME, kStringGenerators[n].name);
  info->AddInt32(B_GENERATE_TYPE, (int32)kStringGenerators[n].type);
  return 0;
}

status_t StringAddon::GenerateResource(BResourceHandle* out, const BMessage* request, int32 id,
                                       const char* name, bool makeSelected,
                                       BResourceCollection::conflict_resolution resolution) {
  if (request == nullptr) return B_BAD_VALUE;
  int32 type = 0;
  const status_t found = request->FindInt32(B_GENERATE_TYPE, &type);
  if (found != B_OK) return found;
  BResourceCollection* collection = WriteLock(nullptr);
  if (collection == nullptr) return -1;
  // Stands when neither type matches, so that case still passes through the unlock below.
  status_t result = B_BAD_TYPE;
  if ((type_code)type == 'CSTR')
    result = collection->AddItem(out, 'CSTR', id, name, "", 1, makeSelected, resolution);
  else if ((type_code)type == 'MIMS')
    result = collection->AddItem(out, 'MIMS', id, name, "application/octet-stream", 25,
                                 makeSelected, resolution);
  WriteUnlock(collection);
  return result;
}

float StringAddon::QuickQuality(const BResourceItem* item) const {
  if (item == nullptr) return -1.0f;
  if (item->Type() == 'CSTR') return 0.5f;
  if (item->Type() == 'MIMS') return 0.3f;
  return -1.0f;
}

float StringAddon::PreciseQuality(const BResourceItem* item) const {
  const float quick = QuickQuality(item);
  // A null item rates -1 and must leave here, before its buffer is read.
  if (quick >= 0 || item == nullptr) return quick;
  return BResourceParser::LooksLikeString(item->Buffer(), item->BufferLength(), nullptr) ? 0.4f
                                                                                         : -1.0f;
}

BMiniItemEditor* StringAddon::MakeMiniEditor(const BResourceAddonArgs& args, BResourceHandle item,
                                             const BMessage*) {
  return new StringMiniEditor(args, item);
}

BFullItemEditor* StringAddon::MakeFullEditor(const BResourceAddonArgs& args, BResourceHandle item,
                                             const BMessage*) {
  return new StringFullEditor(args, item);
}

status_t StringAddon::HandleDrop(BMessage*) { return -1; }

BResourceAddon* make_nth_resourcer(int32 n, void*, const BResourceAddonArgs& args) {
  return n == 0 ? new StringAddon(args) : nullptr;
}
