// Packing and restoring one file-system node (file contents and typed
// attributes) as records: SPackData with its progress reports, the
// attribute stream SAttrIO, the resource stream SResIO and the progress
// seam ProgressSink.
//
// Restoring never trusts the package: an attribute's decoded data is
// capped at kMaxAttributeData, file contents never pass their declared
// length, and the first failure ends the restore with its status.
#pragma once

#include "PackData.h"

#include <Node.h>
#include <Resources.h>
#include <StorageDefs.h>

#include <string>
#include <vector>

class BMessage;

// Answers each synchronous progress message "Uprg" ("bytes", int32); the
// answer is the reply's bool "canceled".
class ProgressSink {
 public:
  virtual ~ProgressSink();
  virtual bool Answer(BMessage* progress) = 0;
};

// Attribute data restored from a package never exceed this.
const int64 kMaxAttributeData = 16 * 1024 * 1024;

class SPackData : public PackData {
 public:
  // The sink (not owned; may be null) receives the progress reports.
  explicit SPackData(ProgressSink* progress);
  ~SPackData() override;

  void SetProgressSink(ProgressSink* progress) { fProgress = progress; }
  // 0, or B_CANCELED when the sink answered "canceled".
  int32 UpdateProgress(uint32 bytes);

  static int32 MainForkProgress(uint32 consumed, uint32 produced, void* data);
  static int32 ExMainForkProgress(uint32 consumed, uint32 produced, void* data);

  // Packs the node: its contents (files) and its attributes. The flavor is
  // B_FILE_NODE, B_SYMLINK_NODE or B_DIRECTORY_NODE; others fail with -1.
  int32 AddNodeEntry(PositionIO* out, BNode* node, node_flavor flavor);
  // Restores a packed node into an existing node: file contents only into
  // a file (written from its position, then cut there), attributes into
  // any node. 0, B_CANCELED, or a negative status.
  int32 ExtractNode(PositionIO* in, BNode* node);
  // After an ExtractNode that failed because the file system would not
  // take an attribute (one too large for it, say): its name and why, as
  // "\"name\" (reason)"; otherwise empty.
  const std::string& AttributeFailure() const { return fAttributeFailure; }

 private:
  int32 _ExtractAttributes(PositionIO* in, BNode* node);
  int32 _ExtractAttribute(PositionIO* in, BNode* node);

  ZlCodec fZlib;
  ProgressSink* fProgress;
  std::string fAttributeFailure;
};

// A stream over one attribute of a node (not owned).
class SAttrIO : public PositionIO {
 public:
  SAttrIO(BNode* node, const char* name, type_code type);
  SAttrIO(BNode* node, const char* name, const attr_info* info);
  ~SAttrIO() override;
  SAttrIO(const SAttrIO&) = delete;
  SAttrIO& operator=(const SAttrIO&) = delete;

  ssize_t Read(void* buffer, size_t size) override;
  ssize_t Write(const void* buffer, size_t size) override;
  ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
  ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
  // From the start, the position or the size; a negative result becomes
  // 0, a position past the size extends the size. The new position.
  off_t Seek(off_t position, uint32 mode) override;
  off_t Position() const override { return fPosition; }

 private:
  BNode* fNode;
  off_t fPosition;
  off_t fSize;
  char* fName;
  type_code fType;
};

// A stream over one resource (type and id) of a resource file (not owned,
// open for reading and writing to store). The resource's bytes are read
// at SetTo; writes change them in memory and Flush (or the destructor)
// stores them, rewriting the file. A missing resource reads as empty; a
// resource never grows past kMaxResourceSection (B_NO_MEMORY).
class SResIO : public PositionIO {
 public:
  SResIO();
  ~SResIO() override;
  SResIO(const SResIO&) = delete;
  SResIO& operator=(const SResIO&) = delete;

  // B_OK, or the file's failure (B_BAD_VALUE: not a resource file).
  status_t SetTo(BFile* file, type_code type, int32 id);
  // Whether the file held the resource at SetTo.
  bool Exists() const { return fExisted; }
  ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
  ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
  off_t Seek(off_t position, uint32 mode) override;
  off_t Position() const override { return fPosition; }
  // Cuts or extends (with zeros) the resource's bytes.
  status_t SetSize(off_t size);
  // The whole resource as one flattened message: read (B_ENTRY_NOT_FOUND
  // when the file lacked it, B_BAD_VALUE when it is no message) or
  // replaced and stored.
  status_t ReadMessage(BMessage* message);
  status_t WriteMessage(const BMessage& message);
  // Stores the written bytes as the resource; 0 or a negative status.
  status_t Flush();
  status_t RemoveResource();

 private:
  BResources fResources;
  std::vector<uint8> fData;
  off_t fPosition;
  type_code fType;
  int32 fId;
  bool fExisted;
  bool fDirty;
};
