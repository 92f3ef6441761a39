// The frame-buffer pool module "generic/genpool/v1": carves blocks out of
// one memory range per pool. A simple first-fit allocator here.
//
// Ownership: a pool-info record comes from alloc_poolinfo and goes back
// through free_poolinfo; blocks are described by a caller-owned
// genpool_mem_spec. Failures: B_NO_MEMORY when no block fits,
// B_BAD_VALUE for an unknown pool or block.
#pragma once

#include "KernelExport.h"

#define B_GENPOOL_MODULE_NAME "generic/genpool/v1"

typedef struct genpool_pool_info {
  uint32 pi_PoolID;  // written by create_pool
  area_id pi_AreaID;
  void* pi_Addr;
  uint32 pi_Size;
  char pi_Name[32];
} genpool_pool_info;

// Eight 32-bit words, in this order.
typedef struct genpool_mem_spec {
  uint32 ms_AddrCareBits;  // unused
  uint32 ms_MR_Offset;     // resulting offset, written by alloc_mem
  uint32 ms_MR_Size;
  uint32 ms_AddrStateBits;  // set to 0 by callers
  uint32 ms_PoolID;
  uint32 ms_AllocFlags;  // alignment mask
  uint32 ms_Reserved0;
  uint32 ms_Reserved1;
} genpool_mem_spec;

typedef struct genpool_module {
  module_info gpm_ModuleInfo;
  genpool_pool_info* (*gpm_AllocPoolInfo)(void);
  void (*gpm_FreePoolInfo)(genpool_pool_info* info);
  status_t (*gpm_CreatePool)(genpool_pool_info* info, uint32 maxAllocs, uint32 flags);
  status_t (*gpm_DeletePool)(uint32 poolID);
  status_t (*gpm_AllocMem)(genpool_mem_spec* spec);
  status_t (*gpm_FreeMem)(genpool_mem_spec* spec);
} genpool_module;
