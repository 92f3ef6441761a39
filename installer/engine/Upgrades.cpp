// Update offers: normalising, merging and archiving them.
#include "Upgrades.h"

#include <stdlib.h>
#include <strings.h>

#include <vector>

namespace {

// Adds the first `name` string of `from` to `to` unless `to` has it
// (compared ignoring case).
void addMissing(BMessage* to, const BMessage& from, const char* name) {
  // Considers only the first value of `from`, but compares it with each value `to` already has:
  // "EN" is not added beside "en".
  const char* value = nullptr;
  if (from.FindString(name, &value) != B_OK) return;
  const char* have = nullptr;
  for (int32 i = 0; to->FindString(name, i, &have) == B_OK; i++)
    if (strcasecmp(have, value) == 0) return;
  to->AddString(name, value);
}

}  // namespace

UpgradeItemList::UpgradeItemList(const BMessage* archive) { SetTo(archive); }

UpgradeItemList::~UpgradeItemList() { MakeEmpty(); }

// Old items are deleted even when the archive is null. Items are added as stored, without the
// merging that AddUpgrade does.
status_t UpgradeItemList::SetTo(const BMessage* archive) {
  MakeEmpty();
  if (archive == nullptr) return -1;
  BMessage offer;
  for (int32 i = 0; archive->FindMessage("upgradeitem", i, &offer) == B_OK; i++)
    AddItem(new UpgradeItem(&offer));
  return B_OK;
}

status_t UpgradeItemList::Archive(BMessage* into, bool /*deep*/) const {
  for (int32 i = 0; i < CountItems(); i++) {
    const status_t status = into->AddMessage("upgradeitem", ItemAt(i));
    // Items added before the failure stay in `into`.
    if (status != B_OK) return status;
  }
  return B_OK;
}

// Converts the text fields of an offer to typed ones, changing the caller's message in place, and
// then adds it as an item. An offer without a text "versionid" or "upgradeprice" is dropped with
// status 0, so success does not mean that the list grew.
status_t UpgradeItemList::AddUpgrade(BMessage* offer) {
  const char* text = nullptr;
  if (offer->FindString("versionid", &text) != B_OK) return 0;
  // Parsed before the field is removed, because `text` points into the message; the conversions
  // below keep the same order.
  const int64 version = strtoll(text, nullptr, 10);
  offer->RemoveName("versionid");
  offer->AddInt64("versionid", version);
  if (offer->FindString("newprice", &text) == B_OK) {
    const float price = strtof(text, nullptr);
    offer->RemoveName("newprice");
    offer->AddFloat("newprice", price);
  }
  if (offer->FindString("upgradeprice", &text) != B_OK) return 0;
  const float upgrade = strtof(text, nullptr);
  offer->RemoveName("upgradeprice");
  // Stored under a new name, "fprice", which the merge below compares.
  offer->AddFloat("fprice", upgrade);
  if (offer->FindString("mediatype", &text) == B_OK) {
    const int32 media = (int32)strtol(text, nullptr, 10);
    offer->RemoveName("mediatype");
    offer->AddInt32("mediatype", media);
  }
  if (offer->FindString("competitive", &text) == B_OK) {
    const bool competitive = strtol(text, nullptr, 10) != 0;
    offer->RemoveName("competitive");
    offer->AddBool("competitive", competitive);
  }
  for (const char* name : {"status", "message", "pid", "upservice"}) offer->RemoveName(name);
  return AddUpgrade(new UpgradeItem(offer), -1);
}

// Takes ownership of the offer: it is either inserted or, when an item has the same version,
// merged into that item and deleted. The caller must not use the pointer afterwards.
status_t UpgradeItemList::AddUpgrade(UpgradeItem* offer, int32 index) {
  int64 version = 0;
  offer->FindInt64("versionid", &version);
  for (int32 i = CountItems() - 1; i >= 0; i--) {
    UpgradeItem* existing = ItemAt(i);
    int64 theirs = 0;
    if (existing->FindInt64("versionid", &theirs) != B_OK || theirs != version) continue;
    addMissing(existing, *offer, "language");
    addMissing(existing, *offer, "platform");
    float newPrice = 0, oldPrice = 0;
    // The lower price wins: 15 replaces 20, while 25 leaves 20. An existing item without a price
    // takes the offer's.
    if (offer->FindFloat("fprice", &newPrice) == B_OK &&
        (existing->FindFloat("fprice", &oldPrice) != B_OK || newPrice < oldPrice)) {
      existing->RemoveName("fprice");
      existing->AddFloat("fprice", newPrice);
    }
    delete offer;
    return B_OK;
  }
  Insert(offer, index);
  return B_OK;
}

// RList can only append, so the list is rebuilt around the new item: X at index 1 of A, B gives A,
// X, B. An index outside the list, such as -1, appends.
void UpgradeItemList::Insert(UpgradeItem* offer, int32 index) {
  if (index < 0 || index >= CountItems()) {
    AddItem(offer);
    return;
  }
  std::vector<UpgradeItem*> items;
  for (int32 i = 0; i < CountItems(); i++) items.push_back(ItemAt(i));
  items.insert(items.begin() + index, offer);
  // The base version only clears the pointers; this class's own MakeEmpty would delete the items
  // about to be put back.
  RList<UpgradeItem*>::MakeEmpty();
  for (UpgradeItem* item : items) AddItem(item);
}

void UpgradeItemList::MakeEmpty() {
  for (int32 i = 0; i < CountItems(); i++) delete ItemAt(i);
  RList<UpgradeItem*>::MakeEmpty();
}
