// The i810 graphics driver's records and the functions its files share:
// the driver-wide record, the per-device record, the two records shared
// with the accelerant, the mode register image and the benaphore.
//
// Ownership: the driver-wide record `gdd` lives from init_driver to
// uninit_driver; a device's areas, locks, pool and mode list exist only
// between its first open and its last close. Every function reports
// failure by a platform status; nothing aborts.
#pragma once

#include <Accelerant.h>
#include <Drivers.h>
#include <KernelExport.h>
#include <PCI.h>
#include <genpool_module.h>

// Benaphore: count is -1 when free.
typedef struct {
  vint32 count;
  sem_id sem;
} Bena4;

#define MAXDEVS 4

// The register image of one display mode.
typedef struct {
  uint32 mr_BufferSize;
  uint32 mr_StartOffset;
  uint16 mr_BytesPerRow;
  uint16 mr_BitsPerPixel;
  uint32 mr_PLLDivisors;  // N << 16 | M
  uint32 mr_PipeConfig;   // register 0x70008
  uint32 mr_PipeConfig2;  // register 0x7000C
  uint32 mr_Watermark;    // register 0x20D8
  uint8 mr_ATTR[21];
  uint8 mr_CRTC[131];
  uint8 mr_Misc;         // port 0x3C2
  uint8 mr_PostDivider;  // P << 4, byte 0x6012
} mode_regs;

typedef struct {
  uint32 version;
  char name[32];
  char chipset[32];
  char serial_no[32];
  uint32 memory;
  uint32 dac_speed;
} accelerant_device_info;

// Read-mostly record shared with the accelerant.
typedef struct {
  accelerant_device_info ci_ADI;
  char ci_DevName[32];
  void* ci_BaseAddr0;      // frame-buffer aperture
  void* ci_BaseAddr0_DMA;  // its PCI address
  void* ci_BaseAddr1;      // registers
  void* ci_ExtraFB;
  void* ci_HWStatusPage;
  uint32 ci_CursorBase_DMA;
  uint32 ci_TakenDMABase;
  sem_id ci_CRTCLock;
  sem_id ci_CLUTLock;
  sem_id ci_VBlankLock;
  uint32 ci_MemSize;
  uint32 ci_DisplayCache;
  uint32 ci_IRQEnabled;
  float ci_RefClock;
  genpool_mem_spec ci_FBMemSpec;
  uint32 ci_FBBase;
  uint32 ci_PoolID;
  display_mode ci_CurDispMode;
  uint16 ci_BytesPerRow;
  uint16 ci_Depth;
  uint32 ci_CmdBase;
  uint32 ci_CmdSize;
  void* ci_Regs;
} gfx_card_info;

// Pending flags of gfx_card_ctl.
#define IRQF_SETFBBASE 0x1
#define IRQF_MOVECURSOR 0x2

// Read/write record shared with the accelerant.
typedef struct {
  Bena4 cc_EngineLock;
  uint8 cc_Reserved[16];
  uint32 cc_RingTail;
  vint32 cc_IRQFlags;
  int16 cc_MousePosX;
  int16 cc_MousePosY;
  int16 cc_MouseHotX;
  int16 cc_MouseHotY;
  mode_regs cc_ModeRegs;
} gfx_card_ctl;

typedef struct devinfo {
  pci_info di_PCI;
  area_id di_BaseAddr0ID;
  area_id di_BaseAddr1ID;
  area_id di_CursorUCAreaID;
  area_id di_HWStatusUCAreaID;
  area_id di_gfxcardinfo_AreaID;
  area_id di_gfxcardctl_AreaID;
  area_id di_HWStatusAreaID;
  area_id di_GTTAreaID;
  area_id di_CursorAreaID;
  area_id di_ExtraFBAreaID;
  gfx_card_info* di_gfxcardinfo;
  gfx_card_ctl* di_gfxcardctl;
  void* di_HWStatusPage;
  uint8* di_CursorBase;
  uint32* di_GTT;
  uint32 di_HWStatusPage_DMA;
  uint32 di_MemTaken;
  uint32 di_MemExtra;
  uint16 di_GTTEntries;
  uint16 di_MemClock;
  display_mode* di_DispModes;
  int32 di_NDispModes;
  int32 di_Opened;
  int32 di_NInterrupts;
  int32 di_NVBlanks;
  uint32 di_LastIrqMask;
  char di_Name[32];
} devinfo;

typedef struct {
  Bena4 dd_DriverLock;
  uint32 dd_NDevs;
  int32 dd_NInterrupts;
  const char* dd_DevNames[MAXDEVS + 1];
  devinfo dd_DI[MAXDEVS];
} driverdata;

// Control codes.
enum {
  I810_GET_ACCELERANT_SIGNATURE = 8300,
  I810_GET_PRIVATE_DATA = 10000,
  I810_GET_PCI = 10001,
  I810_SET_PCI = 10002,
  I810_GET_MODE_COUNT = 10259,
  I810_GET_MODE_LIST = 10260,
  I810_PROPOSE_DISPLAY_MODE = 10261,
  I810_SET_DISPLAY_MODE = 10262,
  I810_GET_FRAME_BUFFER_CONFIG = 10264,
  I810_GET_PIXEL_CLOCK_LIMITS = 10265,
  I810_SET_INDEXED_COLORS = 10268,
  I810_DPMS_MODE = 10270,
  I810_SET_DPMS_MODE = 10271,
  I810_MOVE_CURSOR = 10515,
  I810_SET_CURSOR_SHAPE = 10516,
  I810_SHOW_CURSOR = 10517
};

#define I810_PRIVATE_DATA_MAGIC 3
#define I810_SIGNATURE "i810.accelerant"

// Argument records of the control codes (little-endian, 32-bit slots;
// pointers are the caller's own).
typedef struct {
  uint32 magic;
  area_id shared_ro;
  area_id shared_rw;
} i810_get_private_data;

typedef struct {
  uint32 offset;
  uint32 size;
  uint32 value;
} i810_get_set_pci;

typedef struct {
  display_mode* target;
  display_mode* low;
  display_mode* high;
} i810_propose_mode;

typedef struct {
  void* frame_buffer;
  void* frame_buffer_dma;
  uint32 bytes_per_row;
} i810_frame_buffer_config;

typedef struct {
  display_mode* mode;
  uint32 low;
  uint32 high;
} i810_pixel_clock_limits;

typedef struct {
  uint32 count;
  uint32 first;  // uint8 in a 32-bit slot
  const uint8* colors;
} i810_set_indexed_colors;

typedef struct {
  uint16 width;
  uint16 height;
  uint16 hot_x;
  uint16 hot_y;
  const uint8* and_mask;
  const uint8* xor_mask;
} i810_set_cursor_shape;

#define MAXCURSORSIZE 32

// Globals.
extern pci_module_info* gpci_bus;
extern genpool_module* ggpm;
extern genpool_pool_info* gfbpi;
extern driverdata* gdd;
extern int32 dbg_ncalls;

extern "C" {
extern int32 api_version;
extern device_hooks graphics_device_hooks;
status_t init_hardware(void);
status_t init_driver(void);
const char** publish_devices(void);
device_hooks* find_device(const char* name);
void uninit_driver(void);
}

// Entry points and probes.
void probehost(devinfo* di);
status_t getextramem(devinfo* di);
uint32 parse_mem_size(const char* text);
void make_base_name(const devinfo* di, char* buffer, size_t size);

// Hooks.
status_t firstopen(devinfo* di);
void lastclose(devinfo* di);

// Display engine.
status_t vid_init(devinfo* di);
void vid_uninit(devinfo* di);
status_t propose_video_mode(devinfo* di, display_mode* target, const display_mode* low,
                            const display_mode* high);
status_t vid_selectmode(devinfo* di, gfx_card_info* ci, const display_mode* mode);
status_t setcursorshape(devinfo* di, const uint8* xormask, const uint8* andmask, uint32 width,
                        uint32 height, uint32 hot_x, uint32 hot_y);
void movecursor(devinfo* di, int16 x, int16 y);
void showcursor(gfx_card_info* ci, bool on);
void setpaletteentry(void* regs, int32 index, uint8 r, uint8 g, uint8 b);
void screen_on(void* regs);
void screen_off(void* regs);
bool ClockSelect(float ref, float target, float* actual, int32* m, int32* n, int32* p);
int32 calcmoderegs(mode_regs* mr, const display_mode* dm, const devinfo* di);
int32 colorspacebits(uint32 space);
status_t calcmodes(devinfo* di);
int32 testbuildmodes(devinfo* di, display_mode* list);

// The base timings and colour spaces of the mode list, and the watermarks.
#define NUM_BASE_MODES 31
extern const display_mode mode_list[NUM_BASE_MODES];
extern const uint32 spaces[3];
#define NUM_WATERMARKS 41
typedef struct {
  float clock;
  uint32 words[6];
} waterentry;
extern const waterentry watertable[NUM_WATERMARKS];

// Interrupts, locks and debugger commands.
status_t BInitBena4(Bena4* b, const char* name);
status_t BInitOwnedBena4(Bena4* b, const char* name, team_id team);
status_t BLockBena4(Bena4* b);
void BUnlockBena4(Bena4* b);
void BDisposeBena4(Bena4* b);
status_t init_locks(devinfo* di, team_id team);
void dispose_locks(devinfo* di);
void clearinterrupts(gfx_card_info* ci);
void enableinterrupts(gfx_card_info* ci, bool on);
int32 i810_interrupt(void* data);
void init_debug(void);
void uninit_debug(void);

// Retrace waits give up after this long.
#define RETRACE_TIMEOUT 100000
