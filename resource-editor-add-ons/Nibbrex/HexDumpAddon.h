// Nibbrex: the resource-editor add-on that edits any item as a hex dump.
// HexDumpAddon rates every item 0.01 and makes the full editor
// (HexDumpFullEditor.h); it has no mini editor and no generators.
#pragma once

#include <ResourceAddon.h>

class HexDumpAddon : public BResourceAddon {
 public:
  explicit HexDumpAddon(const BResourceAddonArgs& args);
  ~HexDumpAddon() override;

  float QuickQuality(const BResourceItem* item) const override;
  float PreciseQuality(const BResourceItem* item) const override;
  BMiniItemEditor* MakeMiniEditor(const BResourceAddonArgs& args, BResourceHandle item,
                                  const BMessage* configuration) override;
  BFullItemEditor* MakeFullEditor(const BResourceAddonArgs& args, BResourceHandle item,
                                  const BMessage* configuration) override;
  // The add-on's own drop hook beside the kit's const one: declines (-1).
  using BResourceAddon::HandleDrop;
  virtual status_t HandleDrop(BMessage* drop);
};
