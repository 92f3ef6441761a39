// Packing and restoring file-system nodes as records, with progress
// reports, and the attribute and resource streams.
#include "SPackData.h"

#include "Alerts.h"
#include "InstallMessages.h"

#include <Errors.h>
#include <File.h>
#include <Message.h>
#include <Node.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>

// Turns a node into nested tagged records and back, and presents attributes and resources as byte
// streams. AddNodeEntry writes one container for the node, holding a file's contents first and
// then a container per attribute; ExtractNode walks the same nesting and passes the attribute part
// down to two private helpers. The constructor sets up the codec and the callback data that both
// directions share. SAttrIO reads and writes the node directly, while SResIO works on a copy in
// memory that reaches the file only through Flush.
ProgressSink::~ProgressSink() = default;

SPackData::SPackData(ProgressSink* progress) : fProgress(progress) {
  fZlib.SetErrorHook(doError);
  SetCurrentCodec(&fZlib);
  // The static progress callbacks cast this pointer straight back to SPackData*, so it must stay
  // exactly that type.
  SetCallbackData(this);
}

// fZlib is destroyed before the PackData base, so the base must let go of its address first.
SPackData::~SPackData() { SetCurrentCodec(nullptr); }

int32 SPackData::UpdateProgress(uint32 bytes) {
  // Without a sink nothing can cancel, so the work runs to its end.
  if (fProgress == nullptr) return 0;
  BMessage progress(kInstallBytes);
  progress.AddInt32("bytes", (int32)bytes);
  return fProgress->Answer(&progress) ? (int32)B_CANCELED : 0;
}

// Packing counts the bytes consumed and restoring those produced, so both directions report the
// file's own bytes, not the encoded ones.
int32 SPackData::MainForkProgress(uint32 consumed, uint32, void* data) {
  return ((SPackData*)data)->UpdateProgress(consumed);
}

int32 SPackData::ExMainForkProgress(uint32, uint32 produced, void* data) {
  return ((SPackData*)data)->UpdateProgress(produced);
}

int32 SPackData::AddNodeEntry(PositionIO* out, BNode* node, node_flavor flavor) {
  int32 tag;
  switch (flavor) {
    case B_FILE_NODE:
      tag = 'FiDa';
      break;
    case B_SYMLINK_NODE:
      tag = 'LnDa';
      break;
    case B_DIRECTORY_NODE:
      tag = 'FoDa';
      break;
    default:
      return B_ERROR;
  }
  // An unsupported flavor has already returned, so it writes nothing. A failure from here on
  // leaves an unfinished record in `out`.
  if (WriteRecordHeader(out, tag, kContainerRecord, 0) < 0) return B_ERROR;
  if (flavor == B_FILE_NODE) {
    // Opening the path again gives a separate file position, so packing starts at byte 0 wherever
    // the caller's node stands.
    BFile file(node->_Path().c_str(), B_READ_ONLY);
    if (file.InitCheck() != B_OK) return file.InitCheck();
    FileIO in(&file);
    int64 outLimit = -1;
    int64 inLimit = -1;
    int32 flags = 0;
    int32 status = WriteBin(out, &in, &outLimit, &inLimit, &flags, MainForkProgress, 'FiMF');
    if (status < 0) return status;
  }
  if (WriteRecordHeader(out, 'FBeA', kContainerRecord, 0) < 0) return B_ERROR;
  char name[B_ATTR_NAME_LENGTH + 1];
  node->RewindAttrs();
  while (node->GetNextAttrName(name) == B_OK) {
    attr_info info;
    // An attribute whose info cannot be read is left out before its container is opened, so the
    // nesting stays balanced.
    if (node->GetAttrInfo(name, &info) != B_OK) continue;
    // Name and type must come before the data: _ExtractAttribute writes the value as soon as it
    // meets 'BeAD', with the name and type read so far.
    if (WriteRecordHeader(out, 'BeAI', kContainerRecord, 0) < 0 ||
        WriteString(out, name, 'BeAN') < 0 || WriteInt32(out, (int32)info.type, 'BeAT') < 0)
      return B_ERROR;
    SAttrIO in(node, name, &info);
    int64 outLimit = -1;
    int64 inLimit = info.size;
    int32 flags = 0;
    int32 status = WriteBin(out, &in, &outLimit, &inLimit, &flags, nullptr, 'BeAD');
    if (status < 0) return status;
    if (WriteEndHeader(out) < 0) return B_ERROR;
  }
  // The first end record closes 'FBeA', the second the node's own container.
  if (WriteEndHeader(out) < 0 || WriteEndHeader(out) < 0) return B_ERROR;
  return 0;
}

int32 SPackData::ExtractNode(PositionIO* in, BNode* node) {
  fAttributeFailure.clear();
  record_header header;
  if (ReadRecordHeader(in, &header) < 0 || header.type != kContainerRecord ||
      (header.tag != 'FiDa' && header.tag != 'FoDa' && header.tag != 'LnDa'))
    return B_ERROR;
  // Null when the node is not a BFile; a contents record is then skipped like an unknown one.
  BFile* file = dynamic_cast<BFile*>(node);
  for (;;) {
    if (ReadRecordHeader(in, &header) < 0) return B_ERROR;
    if (header.type == kEndRecord) return 0;
    int32 status;
    if (header.tag == 'FiMF' && header.type == kBinaryRecord && file != nullptr) {
      FileIO out(file);
      status = ReadBin(&out, in, 0, ExMainForkProgress);
      if (status == 0) {
        // Writing through FileIO moved the file's own position to the end of the new contents.
        // Cutting there drops the tail of a longer old file: 40 bytes restored from position 0
        // over 100 leave 40.
        off_t end = file->Position();
        status = end < 0 ? (int32)end : file->SetSize(end);
      }
    } else if (header.tag == 'FBeA' && header.type == kContainerRecord) {
      status = _ExtractAttributes(in, node);
    } else {
      status = SkipData(in, &header);
    }
    if (status < 0) return status;
  }
}

int32 SPackData::_ExtractAttributes(PositionIO* in, BNode* node) {
  record_header header;
  for (;;) {
    if (ReadRecordHeader(in, &header) < 0) return B_ERROR;
    if (header.type == kEndRecord) return 0;
    int32 status = header.tag == 'BeAI' && header.type == kContainerRecord
                       ? _ExtractAttribute(in, node)
                       : SkipData(in, &header);
    if (status < 0) return status;
  }
}

// Collects name and type from their records in whatever order they come, then writes the value at
// the data record. Data that arrives before a name is skipped, and a type not yet read counts as
// 0.
int32 SPackData::_ExtractAttribute(PositionIO* in, BNode* node) {
  char name[B_ATTR_NAME_LENGTH + 1] = "";
  type_code type = 0;
  record_header header;
  for (;;) {
    if (ReadRecordHeader(in, &header) < 0) return B_ERROR;
    if (header.type == kEndRecord) return 0;
    int32 status;
    if (header.tag == 'BeAN' && header.type == kStringRecord) {
      status = ReadString(in, name, sizeof(name));
    } else if (header.tag == 'BeAT' && header.type == kNumberRecord) {
      int64 value;
      status = ReadNumber(in, &header, &value);
      type = (type_code)value;
    } else if (header.tag == 'BeAD' && header.type == kBinaryRecord && name[0] != 0) {
      // Decoded whole first, so that a bad record leaves no half value.
      MMallocIO data;
      status = ReadBin(&data, in, 0, nullptr, kMaxAttributeData);
      if (status == 0) {
        ssize_t written = node->WriteAttr(name, type, 0, data.Buffer(), data.Size());
        if (written < 0) {
          status = (int32)written;
          // Set only when the node refuses the value, so a damaged record fails without a text
          // here.
          fAttributeFailure = std::string("\"") + name + "\" (" + status_text(status) + ")";
        }
      }
    } else {
      status = SkipData(in, &header);
    }
    if (status < 0) return status;
  }
}

// ---- SAttrIO ----------------------------------------------------------------

SAttrIO::SAttrIO(BNode* node, const char* name, type_code type)
    : fNode(node), fPosition(0), fSize(0), fName(strdup(name)), fType(type) {}

SAttrIO::SAttrIO(BNode* node, const char* name, const attr_info* info)
    : fNode(node), fPosition(0), fSize(info->size), fName(strdup(name)), fType(info->type) {}

SAttrIO::~SAttrIO() { free(fName); }

ssize_t SAttrIO::Read(void* buffer, size_t size) {
  // The end is judged by fSize, so a stream built from a type alone reads as empty until a write
  // or a Seek extends it.
  if (fPosition >= fSize) return 0;
  ssize_t n = ReadAt(fPosition, buffer, size);
  if (n > 0) fPosition += n;
  return n;
}

ssize_t SAttrIO::ReadAt(off_t position, void* buffer, size_t size) {
  // strdup in the constructor may have failed; the first use reports it.
  if (fName == nullptr) return B_NO_MEMORY;
  return fNode->ReadAttr(fName, fType, position, buffer, size);
}

ssize_t SAttrIO::Write(const void* buffer, size_t size) {
  ssize_t n = WriteAt(fPosition, buffer, size);
  if (n > 0) fPosition += n;
  return n;
}

ssize_t SAttrIO::WriteAt(off_t position, const void* buffer, size_t size) {
  if (fName == nullptr) return B_NO_MEMORY;
  ssize_t n = fNode->WriteAttr(fName, fType, position, buffer, size);
  // Writing 4 bytes at position 8 of a 10-byte attribute makes fSize 12; a write inside the old
  // size leaves it alone.
  if (n > 0 && position + n > fSize) fSize = position + n;
  return n;
}

// With size 10 and position 4, SEEK_CUR by -6 lands on 0 and SEEK_END by 5 gives position and size
// 15. Only fSize changes here; the attribute itself is not touched. An unknown mode or an
// overflowing sum leaves the position as it was.
off_t SAttrIO::Seek(off_t position, uint32 mode) {
  off_t target = position;
  bool overflow = false;
  if (mode == SEEK_CUR)
    overflow = __builtin_add_overflow(position, fPosition, &target);
  else if (mode == SEEK_END)
    overflow = __builtin_add_overflow(position, fSize, &target);
  else if (mode != SEEK_SET)
    return B_BAD_VALUE;
  if (overflow) return B_BAD_VALUE;
  if (target < 0) target = 0;
  if (target > fSize) fSize = target;
  fPosition = target;
  return fPosition;
}

SResIO::SResIO() : fPosition(0), fType(0), fId(0), fExisted(false), fDirty(false) {}

// The status is lost here, so a caller that must know whether the store worked calls Flush itself.
SResIO::~SResIO() { Flush(); }

status_t SResIO::SetTo(BFile* file, type_code type, int32 id) {
  // Pending bytes belong to the old type, id and file, so they are stored before those change.
  Flush();
  fType = type;
  fId = id;
  fDirty = false;
  fPosition = 0;
  fData.clear();
  const status_t status = fResources.SetTo(file);
  if (status != B_OK) return status;
  size_t size = 0;
  const uint8* bytes = static_cast<const uint8*>(fResources.LoadResource(type, id, &size));
  fExisted = bytes != nullptr;
  // Copied because the loaded bytes belong to fResources, while fData is changed by writes.
  if (bytes != nullptr) fData.assign(bytes, bytes + size);
  return B_OK;
}

ssize_t SResIO::ReadAt(off_t position, void* buffer, size_t size) {
  if (position < 0) return B_BAD_VALUE;
  if ((uint64)position >= fData.size()) return 0;
  // Clips at the end: 5 bytes asked for at position 8 of 10 give 2.
  const size_t count = std::min(size, fData.size() - (size_t)position);
  memcpy(buffer, fData.data() + position, count);
  return (ssize_t)count;
}

ssize_t SResIO::WriteAt(off_t position, const void* buffer, size_t size) {
  if (position < 0) return B_BAD_VALUE;
  // Subtracting from the limit, rather than adding position and size, keeps a huge size from
  // wrapping past the check.
  if ((uint64)position > kMaxResourceSection || size > kMaxResourceSection - (size_t)position)
    return B_NO_MEMORY;
  // A gap is filled with zeros: 2 bytes written at position 6 of a 4-byte resource make it 8 long,
  // with bytes 4 and 5 zero.
  if (fData.size() < (size_t)position + size) fData.resize((size_t)position + size);
  memcpy(fData.data() + position, buffer, size);
  if (size > 0) fDirty = true;
  return (ssize_t)size;
}

// Unlike SAttrIO, a target before the start is refused, and one past the end is kept without
// growing the data. With base 10, -10 gives 0 and -11 fails.
off_t SResIO::Seek(off_t position, uint32 mode) {
  const off_t base = mode == SEEK_CUR ? fPosition : mode == SEEK_END ? (off_t)fData.size() : 0;
  if (position < -base) return B_BAD_VALUE;
  return fPosition = base + position;
}

status_t SResIO::SetSize(off_t size) {
  if (size < 0 || (uint64)size > kMaxResourceSection) return B_BAD_VALUE;
  fData.resize((size_t)size);
  fDirty = true;
  return B_OK;
}

status_t SResIO::ReadMessage(BMessage* message) {
  if (!fExisted) return B_ENTRY_NOT_FOUND;
  return message->Unflatten(reinterpret_cast<const char*>(fData.data()), (ssize_t)fData.size());
}

status_t SResIO::WriteMessage(const BMessage& message) {
  // Flattened into a separate buffer, so a failure leaves the current bytes as they were.
  std::vector<char> flat((size_t)message.FlattenedSize());
  status_t status = message.Flatten(flat.data(), (ssize_t)flat.size());
  if (status != B_OK) return status;
  fData.assign(flat.begin(), flat.end());
  fPosition = 0;
  fDirty = true;
  return Flush();
}

status_t SResIO::Flush() {
  if (!fDirty) return B_OK;
  // Cleared before storing, so the destructor does not repeat a store that failed.
  fDirty = false;
  const status_t added = fResources.AddResource(fType, fId, fData.data(), fData.size());
  return added != B_OK ? added : fResources.Sync();
}

status_t SResIO::RemoveResource() {
  // Otherwise a later Flush, even the destructor's, would store the resource again.
  fDirty = false;
  fPosition = 0;
  fData.clear();
  const status_t removed = fResources.RemoveResource(fType, fId);
  return removed != B_OK ? removed : fResources.Sync();
}
