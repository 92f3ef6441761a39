// HexDumpAddon and the entry point of Nibbrex.
#include <HexDumpAddon.h>

#include <HexDumpFullEditor.h>

// Rates items with one low constant and offers only a full editor, with no mini editor and no
// drops; make_nth_resourcer creates the add-on for index 0 alone.
HexDumpAddon::HexDumpAddon(const BResourceAddonArgs& args) : BResourceAddon(args) {}

HexDumpAddon::~HexDumpAddon() = default;

// The item is never read, so null gets 0.01 too; that ranks above a declining -1 but below
// StringAddon's 0.3 to 0.5.
float HexDumpAddon::QuickQuality(const BResourceItem*) const { return 0.01f; }

float HexDumpAddon::PreciseQuality(const BResourceItem* item) const { return QuickQuality(item); }

BMiniItemEditor* HexDumpAddon::MakeMiniEditor(const BResourceAddonArgs&, BResourceHandle,
                                              const BMessage*) {
  return nullptr;
}

BFullItemEditor* HexDumpAddon::MakeFullEditor(const BResourceAddonArgs& args, BResourceHandle item,
                                              const BMessage*) {
  return new HexDumpFullEditor(args, item);
}

status_t HexDumpAddon::HandleDrop(BMessage*) { return -1; }

BResourceAddon* make_nth_resourcer(int32 n, void*, const BResourceAddonArgs& args) {
  return n == 0 ? new HexDumpAddon(args) : nullptr;
}
