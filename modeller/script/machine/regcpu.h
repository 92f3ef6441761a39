/* The script register machine: sixteen 32-bit registers, a flag, word-
   addressed code and data memories, a handle table of heap blocks and host
   records, a table of host functions, breakpoints and the disassembler. */
#ifndef REGCPU_H
#define REGCPU_H

#include <stdint.h>
#include <stdio.h>

/* Opcodes: bits 16-31 of an instruction word (the word shifted right
   arithmetically by 16). 0x2b, 0x2c, 0x2f, 0x34 and up, and negative values
   are no instructions; RM_END ends a program and is not executable. */
enum {
  RM_HALT = 0x00,
  RM_MOV = 0x01,
  RM_MOVC = 0x02,
  RM_ADD = 0x03,
  RM_ADDF = 0x04,
  RM_SUB = 0x05,
  RM_SUBF = 0x06,
  RM_MULT = 0x07,
  RM_MULTF = 0x08,
  RM_DIV = 0x09,
  RM_DIVF = 0x0a,
  RM_MOD = 0x0b,
  RM_NEG = 0x0c,
  RM_NEGF = 0x0d,
  RM_AND = 0x0e,
  RM_OR = 0x0f,
  RM_XOR = 0x10,
  RM_NOT = 0x11,
  RM_DEC = 0x12,
  RM_INC = 0x13,
  RM_RSHIFT = 0x14,
  RM_LSHIFT = 0x15,
  RM_ISG = 0x16,
  RM_ISGF = 0x17,
  RM_ISGE = 0x18,
  RM_ISGEF = 0x19,
  RM_ISE = 0x1a,
  RM_ISEF = 0x1b,
  RM_ISLE = 0x1c,
  RM_ISLEF = 0x1d,
  RM_ISL = 0x1e,
  RM_ISLF = 0x1f,
  RM_ISNE = 0x20,
  RM_ISNEF = 0x21,
  RM_JMP = 0x22,
  RM_JT = 0x23,
  RM_JF = 0x24,
  RM_CALL = 0x25,
  RM_RET = 0x26,
  RM_NOP = 0x27,
  RM_PUSH = 0x28,
  RM_POP = 0x29,
  RM_FLAG = 0x2a,
  RM_MOVR = 0x2d,
  RM_NOTB = 0x2e,
  RM_NEW = 0x30,
  RM_FREE = 0x31,
  RM_SYSCALL = 0x32,
  RM_STACK = 0x33,
  RM_END = 0xff
};

/* Destination modes (bits 0-3); 5, 6 and 8-15 are invalid. */
enum {
  RM_DST_REG = 0,    /* Rd */
  RM_DST_ABS = 1,    /* data[imm] */
  RM_DST_IND = 2,    /* data[Rd] */
  RM_DST_IDX = 3,    /* data[Rd + imm] */
  RM_DST_IDXIND = 4, /* data[data[Rd + imm]] */
  RM_DST_FLAG = 7    /* the flag register */
};

/* Source modes (bits 4-7); 6 and 8-15 are invalid. */
enum {
  RM_SRC_IMM = 0,    /* the extension word itself */
  RM_SRC_REG = 1,    /* Rs */
  RM_SRC_ABS = 2,    /* data[imm] */
  RM_SRC_IND = 3,    /* data[Rs] */
  RM_SRC_IDX = 4,    /* data[Rs + imm] */
  RM_SRC_IDXIND = 5, /* data[data[Rs + imm]] */
  RM_SRC_FLAG = 7    /* the flag register */
};

/* An instruction word: opcode, destination and source modes and registers.
   Extension words follow it, the destination's first. */
#define RM_WORD(op, dmode, smode, rd, rs) \
  ((uint32_t)(op) << 16 | (uint32_t)(rs) << 12 | (uint32_t)(rd) << 8 | (uint32_t)(smode) << 4 | (uint32_t)(dmode))

/* The fixed words of the calling convention. */
constexpr uint32_t RM_W_PUSH_R14 = 0x0028E010u;    /* PUSH R14 */
constexpr uint32_t RM_W_MOV_R14_R15 = 0x0001FE10u; /* MOV R14, R15 */
constexpr uint32_t RM_W_STACK = 0x00330F00u;       /* STACK n (extension: local words) */
constexpr uint32_t RM_W_ADD_R15_IMM = 0x00030F00u; /* ADD R15, imm (extension: words) */
constexpr uint32_t RM_W_POP_R14 = 0x00290E00u;     /* POP R14 */
constexpr uint32_t RM_W_RET = 0x00260000u;         /* RET */
constexpr uint32_t RM_W_CALL = 0x00250000u;        /* CALL (extension: code address) */
constexpr uint32_t RM_W_MOV_R0_IMM = 0x00010000u;  /* MOV R0, imm (extension: argument count) */
constexpr uint32_t RM_W_SYSCALL = 0x00320000u;     /* SYSCALL (extension: host function index) */
constexpr uint32_t RM_W_PUSH_IMM = 0x00280000u;    /* PUSH imm (extension: the value) */
constexpr uint32_t RM_W_END = 0x00FF0000u;         /* END after the last instruction */

/* One row of the opcode table: opcode, mnemonic padded with blanks to eight
   characters, operand count. */
typedef struct {
  int32_t opcode;
  char name[9];
  int32_t nbOperands;
} regOpcodeDef;

/* The opcode table in the machine's order, ended by a row whose name is "". */
extern const regOpcodeDef regOpcodeTable[];

/* Handles. Scripts never see host addresses: every heap block and every
   host record handed to a script is a 32-bit handle of its machine, made of
   a slot index (bits 0-17), the slot's generation (bits 18-25) and the kind
   of the object (bits 26-31). 0 is null. A handle whose kind differs from
   the one asked for, whose slot was freed since (stale) or that names no
   slot (forged) resolves to null. */
#define RM_HANDLE_INDEX_BITS 18
#define RM_HANDLE_GEN_BITS 8
#define RM_MAX_OBJECTS ((1 << RM_HANDLE_INDEX_BITS) - 1) /* live objects per machine */
#define RM_MAX_HEAP_BYTES (256 << 20)                    /* bytes of heap blocks per machine */

/* Kinds of objects. Every kind the script libraries hand out is listed here,
   one table for the system. */
enum {
  RM_KIND_NONE = 0,
  RM_KIND_BLOCK = 1,            /* a block of the NEW instruction (FREE frees it) */
  RM_KIND_STRING = 2,           /* scriptStringDef */
  RM_KIND_LIST = 3,             /* scriptListDef */
  RM_KIND_ARRAY = 4,            /* scriptArrayDef */
  RM_KIND_ITERATOR = 5,         /* scriptIteratorDef */
  RM_KIND_READFILE = 6,         /* readFile */
  RM_KIND_WRITEFILE = 7,        /* writeFile */
  RM_KIND_HOST = 8,             /* a host record the machine does not own */
  RM_KIND_BUFFER = 9,           /* a block of regMachineMalloc / zksMalloc: host memory
                                   that only the host frees, by its address */
  RM_KIND_ZKG_WINDOW = 10,      /* a script window of the GUI library */
  RM_KIND_ZKG_WIDGET = 11,      /* a widget of the GUI library, any of its kinds */
  RM_KIND_ZKG_RASTER = 12,      /* zkgRaster: a rasterDef the GUI library tracks */
  RM_KIND_ZKG_IMAGE = 13,       /* zkgImage: a port image the GUI library tracks */
  RM_KIND_ZKG_STATE = 14,       /* the GUI library's per-machine record (never handed out) */
  RM_KIND_ZKM_CAMERA = 15,      /* zkmCamera: a scene camera (modelerCameraDef) */
  RM_KIND_ZKM_LIGHT = 16,       /* zkmLight: a scene light (modelerLightDef) */
  RM_KIND_ZKM_MATERIAL = 17,    /* zkmMaterial: a scene material (rawMaterialDef) */
  RM_KIND_ZKM_TEXTURE = 18,     /* zkmTexture: a scene texture element (textureElemDef) */
  RM_KIND_ZKM_BONE = 19,        /* zkmBone: a bone of an object's skeleton (bone3dDef) */
  RM_KIND_ZKM_JOINT = 20,       /* zkmJoint: one bone's values in a keyframe (joint3dDef) */
  RM_KIND_ZKM_KEYFRAME = 21,    /* zkmKeyframe: a keyframe of a sequence (keyframeDef) */
  RM_KIND_ZKM_SEQUENCE = 22,    /* zkmSequence: an animation sequence (sequence3dDef) */
  RM_KIND_ZKM_VECTOR = 23,      /* vector3d, point3d made by a script: a point record on its heap */
  RM_KIND_ZKM_MATRIX = 24,      /* matrix3d made by a script: twelve floats on its heap */
  RM_KIND_ZKM_POINTREF = 25,    /* vector3d, point3d inside a host record (vertex, centre, normal) */
  RM_KIND_ZKM_OBJECT = 26,      /* zkmObject: an object of the scene (editObj3dDef) */
  RM_KIND_ZKM_FACE = 27,        /* zkmFace: a face of a scene object's mesh (face3dDef) */
  RM_KIND_ZKM_NEWFACE = 28,     /* zkmFace made by a script: a face3dDef on its heap */
  RM_KIND_ZKM_EDGE = 29,        /* zkmEdge: an edge of a scene object's mesh (segmentDef) */
  RM_KIND_ZKM_PALETTE = 30,     /* zkmPalette made by zkmPaletteNew: a paletteObjDef on its heap */
  RM_KIND_ZKM_MPALETTE = 31,    /* zkmMonoPalette made by zkmMonoPaletteNew: an mPaletteObjDef */
  RM_KIND_ZKM_PALCOLOR = 32,    /* zkmPaletteColor: a palette handle and a reference index */
  RM_KIND_ZKM_PALLEVEL = 33,    /* zkmPaletteLevel: a mono palette handle and a reference index */
  RM_KIND_ZKG_LENT_RASTER = 34, /* zkgRaster a host library lends (a texture's image) */
  RM_KIND_COUNT = 64
};

struct regMachineDef;
struct regOpDef;

/* A host function: the machine, then the argument words in declaration order
   (the words beyond the declared count are 0). Returns one word: a float as
   its bit pattern, an object as its handle. The embedding interface makes
   these from typed C++ functions (ZKS_HOST in zkscript.h). */
typedef int32_t (*regHostFunc)(struct regMachineDef *m, const int32_t *args);

/* What a host function does when it is one a run may do in place of calling it: a word read
   (RM_HOST_VECTOR_GET: arguments the object and an index, the result the word) or written
   (RM_HOST_VECTOR_SET: the object, the index and the word; the result 0) in an object's
   vector of words. A null, stale or forged handle, one of another kind and an index outside
   the vector read 0 and write nothing. */
enum { RM_HOST_VECTOR_GET = 1, RM_HOST_VECTOR_SET = 2 };

/* Where such an object keeps its vector: the object is of the kind; at countOffset it holds
   the number of words (an int32_t), at wordsOffset the address of the first (an int32_t *).
   Only host code may change the count and the address, and no vector's words may hold them: a run
   finds an object's vector again only after a host call or a change of the heap. */
typedef struct {
  int32_t kind;
  int32_t countOffset, wordsOffset;
} regWordVectorDef;

#define RM_MAX_HOST_FORMS 8

/* A host function declared to be one of those forms, with its object's vector. */
typedef struct {
  regHostFunc func;
  int32_t form; /* RM_HOST_VECTOR_... */
  regWordVectorDef vector;
} regHostFormDef;

/* Receives each run-time error message with the data given at installation. */
typedef void (*regErrorFunc)(const char *text, void *data);

/* Releases what an object holds outside its heap block (an open file, say)
   when the object is freed or its machine is; must not free the block nor
   resolve other handles. */
typedef void (*regFinalizeFunc)(struct regMachineDef *m, void *object);

/* Polled every RM_CHECK_STEPS instructions; non-zero asks the run to stop. */
typedef int (*regStopFunc)(void *data);

#define RM_CHECK_STEPS 65536
#define RM_DEFAULT_BUDGET (1LL << 30) /* instructions of one outermost run */
#define RM_STACK_WORDS 65536          /* the stack reserve above the globals */

/* Why the last run ended. */
enum {
  RM_RUNNING = 0,
  RM_STOP_HALT,       /* a HALT: the normal end */
  RM_STOP_BREAKPOINT, /* the program counter reached a breakpoint */
  RM_STOP_UNKNOWN,    /* an unknown instruction ("Unknow instruction") */
  RM_STOP_FAULT,      /* "Stack Overflow", "Illegal Address": the run cannot go on */
  RM_STOP_BUDGET,     /* the instruction budget was spent */
  RM_STOP_REQUEST,    /* the host's stop function asked */
  RM_STOP_NESTING     /* too many nested runs */
};

/* A slot of the handle table. */
typedef struct {
  void *ptr;                /* the object; null when the slot is free */
  int32_t size;             /* usable bytes of an owned block (multiple of 4) */
  uint16_t gen;             /* generation, advanced when the slot is freed */
  uint8_t kind;             /* RM_KIND_... */
  uint8_t owned;            /* 1: a guarded heap block the machine frees */
  regFinalizeFunc finalize; /* or null */
  int32_t nextFree;         /* the next free slot, -1 at the end */
} regSlotDef;

/* The heap: the handle table and an index from addresses to slots. */
typedef struct {
  int32_t nbSlots, maxSlots;
  regSlotDef *slots;
  int32_t freeHead, freeTail; /* free slots, reused oldest first */
  int32_t nbLive;
  int64_t bytes;     /* usable bytes of the live owned blocks */
  int64_t made;      /* usable bytes of every block made or resized so far: what growth cost */
  int32_t indexSize; /* power of 2 */
  int32_t indexUsed; /* filled and deleted cells */
  int32_t *index;    /* open addressing: slot + 1, 0 empty, -1 deleted */
  uint64_t epoch;    /* advanced whenever an object's block may have moved or changed under a
                        run: a freed or resized block, a host call, a new run */
} regHeapDef;

/* The vector of an object as a run last found it: valid while the heap's epoch is the one it
   was found at. A run keeps one per code position that reads or writes a vector's word in
   place, so that such a read finds the vector it found last without first working out where
   to look. */
typedef struct {
  uint64_t epoch;
  int32_t *words;
  uint32_t handle;
  int32_t count;
} regVectorCacheDef;

/* The machine. The script machine record (zksprog.h) starts with it. */
typedef struct regMachineDef {
  int32_t pc;       /* word index of the next instruction */
  uint32_t flag;    /* set to 1 or 0 by comparisons */
  int32_t r[17];    /* R0 result and argument count, R14 frame, R15 stack; r[16]
                       is always 0, the base of absolute addresses */
  int32_t codeSize; /* words */
  uint32_t *code;
  int32_t dataSize; /* words */
  int32_t *data;    /* globals from word 0, the stack from the top down */
  regErrorFunc errorFunc;
  void *errorData;
  int32_t nbBreakpoints;
  int32_t *breakpoints; /* code addresses */
  regHeapDef heap;
  int32_t nbHostFuncs, maxHostFuncs;
  regHostFunc *hostFuncs; /* SYSCALL's extension word indexes it */
  int32_t stackLimit;     /* lowest data word the stack may take: the globals lie below */
  int32_t stackBase;      /* where the current host level's pushes start (empty: dataSize - 1) */
  int64_t budget;         /* instructions allowed to one outermost run; 0: no limit */
  int64_t heapLimit;      /* bytes of heap blocks allowed, below RM_MAX_HEAP_BYTES; 0: that */
  int64_t steps;          /* instructions of the current outermost run */
  regStopFunc stopFunc;
  void *stopData;
  int32_t stopReason;       /* RM_RUNNING or why the last run ended */
  int32_t abortRun;         /* a budget or stop request ends every run in progress */
  int32_t runDepth;         /* runs in progress (nested through host functions) */
  char disasm[64];          /* the disassembler's text */
  struct regOpDef *decoded; /* the interpreter's decoded code, made from the code words when a
                               run first needs it; regMachineCodeChanged drops it */
  int32_t decodedSize;
  /* The vectors the decoded code's positions found last, one per position, in decoded's
     block. */
  regVectorCacheDef *decodedVectors;
  /* The host functions regMachineSetHostForm declared. */
  int32_t nbHostForms;
  regHostFormDef hostForms[RM_MAX_HOST_FORMS];
} regMachineDef;

/* Clears the machine and gives it zeroed code and data memories of
   (bytes + 3) / 4 words each; pc 0, R15 = data size - 1, no globals below the
   stack, the default budget. Returns m. */
regMachineDef *initRegMachine(regMachineDef *m, int32_t codeBytes, int32_t dataBytes);

/* Frees the heap objects (finalizers run, guards not checked), the memories,
   breakpoints and host-function table. Null does nothing. */
void freeRegMachine(regMachineDef *m);

/* The compiler's sizing. regMachineResizeCode keeps the words below the new
   size and zeroes the rest. regMachineLayoutData makes the data memory the
   globals plus RM_STACK_WORDS of stack: zeroed, the stack empty. Each gives
   0, the machine as it was, when the memory cannot be made (a negative
   size, more than one block, the system refusing the room). */
int regMachineResizeCode(regMachineDef *m, int32_t words);
int regMachineLayoutData(regMachineDef *m, int32_t globalWords);

/* Whoever stores into the code memory calls this before the next run: runs
   without breakpoints execute the code as decoded when they first met it.
   regMachineResizeCode does it itself. Never during a run of m, except from a
   host function, after which the run picks the new code up. */
void regMachineCodeChanged(regMachineDef *m);

/* The index of a host function in the machine's table (added when new). */
int32_t regMachineAddHostFunc(regMachineDef *m, regHostFunc f);

/* Declares that the host function f does exactly what the form says (RM_HOST_VECTOR_...) with
   objects keeping their vector as the vector says, whether it was added yet or not: runs
   without breakpoints may then do its calls themselves, which costs a fraction of a call. The
   single step and the debugger still call f. A later declaration of f replaces the earlier.
   Not during a run of m. 0, nothing declared, for an unknown form, a kind that names no
   objects (RM_KIND_NONE or beyond the kinds) or when RM_MAX_HOST_FORMS functions are declared
   already. */
int regMachineSetHostForm(regMachineDef *m, regHostFunc f, int form, const regWordVectorDef *vector);

/* One instruction: 1 when execution can go on, 0 when the machine stopped
   (HALT, an unknown instruction, a fault; stopReason tells). */
int regMachineSingleStep(regMachineDef *m);

/* Steps until a stop or, after a step, a breakpoint. The budget and the stop
   function are checked every RM_CHECK_STEPS instructions. */
void regMachineRun(regMachineDef *m);
/* As regMachineRun without breakpoints; returns 0. */
int regMachineRunNoBreak(regMachineDef *m);

/* Reports a run-time error to the error function. */
void regMachineError(regMachineDef *m, const char *text);

/* The guarded heap. Blocks are 4-byte multiples with guard words before and
   after. All return null or 0 beyond RM_MAX_OBJECTS or the machine's heap
   limit (heapLimit, else RM_MAX_HEAP_BYTES), for negative sizes and for
   memory exhaustion. */

/* Memory a host library holds for a script outside heap blocks (the nodes
   of its lists), counted against the heap limit as blocks are: 1 when bytes
   more fit, and they are counted; 0, nothing counted, when they would pass
   the limit. A negative count gives bytes back. */
int regMachineCharge(regMachineDef *m, int64_t bytes);

/* A host address of a new zeroed block of kind RM_KIND_BUFFER. */
void *regMachineMalloc(regMachineDef *m, int32_t bytes);
/* As regMachineMalloc, its bytes left as they come: for a caller that writes
   every byte before it reads it (a buffer about to take a copy). */
void *regMachineMallocUncleared(regMachineDef *m, int32_t bytes);
/* Frees a block given by its address: "Free non allocated block" for an
   address that is no live block (nothing else happens), "Block overwrited at
   the beginning" / "... at the end" for damaged guards (the block is freed). */
void regMachineFree(regMachineDef *m, void *p);
/* 1 when p is the address of a live heap block. */
int regMachineIsAllocated(regMachineDef *m, const void *p);

/* A new zeroed block of the kind, with an optional finalizer; its handle
   through *handle (0 on failure). Returns the block or null. */
void *regMachineNewObject(regMachineDef *m, int32_t bytes, int kind, regFinalizeFunc finalize, uint32_t *handle);
/* Gives the block of a handle a new size (contents kept up to the smaller
   size, the rest zeroed); the handle stays valid. The new address, or null
   (the block unchanged) on failure or for a handle that is not a live block. */
void *regMachineResizeObject(regMachineDef *m, uint32_t handle, int32_t bytes);
/* The object of a handle when it is live and of the kind; else null. */
static inline void *regMachineResolve(const regMachineDef *m, uint32_t handle, int kind) {
  uint32_t index = handle & ((1u << RM_HANDLE_INDEX_BITS) - 1);
  if (handle == 0 || index >= (uint32_t)m->heap.nbSlots) return 0;
  const regSlotDef *s = &m->heap.slots[index];
  uint32_t expected = index | (uint32_t)(s->gen & ((1u << RM_HANDLE_GEN_BITS) - 1)) << RM_HANDLE_INDEX_BITS |
                      (uint32_t)kind << (RM_HANDLE_INDEX_BITS + RM_HANDLE_GEN_BITS);
  return s->ptr && s->kind == kind && handle == expected ? s->ptr : 0;
}
/* The kind of a live handle, RM_KIND_NONE for null, stale or forged. */
int regMachineHandleKind(regMachineDef *m, uint32_t handle);
/* Frees the object of a live handle of the kind (finalizer, guard checks);
   1 when freed, 0 (and "Free non allocated block") otherwise. */
int regMachineFreeObject(regMachineDef *m, uint32_t handle, int kind);
/* The handle of a live heap block or host record at p, 0 when none. */
uint32_t regMachineHandleOf(regMachineDef *m, const void *p);
/* The handle of a host record the machine does not own: the same handle
   for the same record while it lives; 0 for null or beyond the caps. */
uint32_t regMachineHostHandle(regMachineDef *m, void *p, int kind);
/* The host record at p is gone: its handle goes stale. */
void regMachineForgetHost(regMachineDef *m, void *p);

/* Breakpoints by code address; duplicates are kept. */
regMachineDef *regMachineAddBreakpoint(regMachineDef *m, int32_t adr);
int regMachineRmBreakpoint(regMachineDef *m, int32_t adr);

/* The text of the instruction at adr, valid until the next call on m; its
   length in words through *len. An address outside the code gives "" and 1. */
const char *regMachineDesassembleInstr(regMachineDef *m, int32_t adr, int *len);
/* The listing of the program, one "0x%08x   %s\n" line per instruction,
   up to the END word. */
void regMachineDesassemble(regMachineDef *m, FILE *file);

#endif
