// Update offers for an installed package: UpgradeItem (one offer, a
// message) and UpgradeItemList (the owned offers, archived as one
// "upgradeitem" field per offer). Offers arriving with their numbers as
// texts are normalised; offers of one version merge their languages and
// platforms and keep the lower price. Not thread-safe.
#pragma once

#include "RList.h"

#include <Message.h>

class UpgradeItem : public BMessage {
 public:
  explicit UpgradeItem(const BMessage* message) : BMessage(*message) {}
};

class UpgradeItemList : public RList<UpgradeItem*> {
 public:
  UpgradeItemList() = default;
  explicit UpgradeItemList(const BMessage* archive);
  ~UpgradeItemList();
  UpgradeItemList(const UpgradeItemList&) = delete;
  UpgradeItemList& operator=(const UpgradeItemList&) = delete;

  // Empties the list and adds a copy of every "upgradeitem"; -1 for null.
  status_t SetTo(const BMessage* archive);
  status_t Archive(BMessage* into, bool deep = true) const;
  // A raw offer: "versionid" and "upgradeprice" are required texts (the
  // offer is dropped without them, result 0); the numbers become typed
  // fields and the server's bookkeeping fields go.
  status_t AddUpgrade(BMessage* offer);
  // A normalised offer, owned from here on: merged into an offer of the
  // same "versionid" (and deleted) or inserted at `index` (appended when
  // negative).
  status_t AddUpgrade(UpgradeItem* offer, int32 index);
  void MakeEmpty();

 private:
  void Insert(UpgradeItem* offer, int32 index);
};
