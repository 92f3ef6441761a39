// Helpers of the difference-file format that patch items apply: stdio
// sizes, big-endian numbers and CRC-32 copies. ArchivePatchItem::ApplyPatch
// (in Patch.cpp) runs the commands.
#pragma once

#include <SupportDefs.h>

#include <stdio.h>

// The magic of a difference file, "Vqrz".
const uint32 kPatchMagic = 'Vqrz';
const size_t kPatchHeaderSize = 20;

// The file's size; its position is left unchanged (-1 on failure).
int64 FileSize(FILE* file);
// n (1 to 4) bytes as a big-endian number; stops early at the end of the
// file, *complete telling whether all n bytes were there.
uint32 ReadLongNBytes(FILE* file, int n, bool* complete = nullptr);
// Copies n bytes in blocks of at most 4096, updating the running CRC-32
// (zlib's) of the bytes copied; the bytes copied (less on a short read or
// write).
int64 CopyFileChars(int64 n, FILE* in, FILE* out, unsigned long* crc);
