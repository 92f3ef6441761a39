/* The fast loop's handlers of calls, returns, the stack, host calls and array elements: the
   labelled code of executeFast (regcpu.cpp) that is not one instruction form. Included only
   inside that function after the instruction forms, with its locals and regfastforms.h's
   macros; a refused check goes the slow way (SLOW), which reports the fault. */
/* Labels and statements outside a function body are not what the formatter expects: kept in the
   form they have inside the loop. */
// clang-format off
h_end:
  goto out;
h_halt:
  m->stopReason = RM_STOP_HALT;
  goto out;
h_nop:
  NEXT();
h_call:
  if (pushCheck(R[15], m->stackLimit, dataSize) != STACK_OK) SLOW();
  stackPush(data, R, pc + 2);
  pc = e->x;
  DISPATCH();
h_ret:
  if (!canPopAt(R[15], dataSize) || (uint32_t)data[R[15] + 1] >= codeSize) SLOW();
  pc = stackPop(data, R);
  DISPATCH();
h_stack:
  if (!canReserve(R[15], e->x, m->stackLimit, dataSize)) SLOW();
  stackReserve(data, R, e->x);
  NEXT();
h_push_i:
  if (pushCheck(R[15], m->stackLimit, dataSize) != STACK_OK) SLOW();
  stackPush(data, R, e->y);
  NEXT();
h_push_r:
  if (pushCheck(R[15], m->stackLimit, dataSize) != STACK_OK) SLOW();
  stackPush(data, R, R[e->b]);
  NEXT();
h_push_m : {
  int32_t *sp;
  CELL(sp, e->b, e->y);
  if (pushCheck(R[15], m->stackLimit, dataSize) != STACK_OK) SLOW();
  stackPush(data, R, *sp);
  NEXT();
}
/* PUSH [b + y], PUSH [c + z] after their checks, the two words pushed also into FIRST and
   SECOND; the slow way when either address or push is refused or REFUSED holds. */
#define PUSH_TWO(FIRST, SECOND, REFUSED)                                                \
  {                                                                                     \
    int32_t *sp, *tp;                                                                   \
    CELL(sp, e->b, e->y);                                                               \
    CELL(tp, e->c, e->z);                                                               \
    if (pushCheck(R[15], m->stackLimit, dataSize) != STACK_OK ||                        \
        pushCheck(wrapSub(R[15], 1), m->stackLimit, dataSize) != STACK_OK || (REFUSED)) \
      SLOW();                                                                           \
    stackPush(data, R, FIRST = *sp);                                                    \
    stackPush(data, R, SECOND = *tp);                                                   \
  }
h_push_mm : {
  int32_t pushed[2];
  PUSH_TWO(pushed[0], pushed[1], 0)
  NEXT();
}
h_call_m : {
  /* The argument, then the address after the CALL. */
  int32_t *sp;
  CELL(sp, e->b, e->y);
  if (pushCheck(R[15], m->stackLimit, dataSize) != STACK_OK ||
      pushCheck(wrapSub(R[15], 1), m->stackLimit, dataSize) != STACK_OK)
    SLOW();
  stackPush(data, R, *sp);
  stackPush(data, R, pc + e->len);
  pc = e->x;
  DISPATCH();
}
h_push_n : {
  int32_t *sp;
  ELEMENT(sp, e->b, e->y);
  if (pushCheck(R[15], m->stackLimit, dataSize) != STACK_OK) SLOW();
  stackPush(data, R, *sp);
  NEXT();
}
h_pushes : {
  /* The words from the one check of their lowest and highest, pushed in their order. */
  uint32_t low = (uint32_t)wrapAdd(R[e->b], e->low);
  int32_t top = R[15];
  if (low >= dataSize || low + e->span >= dataSize || pushCheck(top, m->stackLimit, dataSize) != STACK_OK ||
      pushCheck(wrapSub(top, e->c - 1), m->stackLimit, dataSize) != STACK_OK)
    SLOW();
  const int32_t *p = &data[low];
  for (int i = 0; i < e->c; i++) data[top - i] = p[e->o[i]];
  R[15] = top - e->c;
  NEXT();
}
h_call_enter : {
  /* The argument, the address after the CALL, then the callee's PUSH R14, MOV R14 R15 and
     STACK z; every push and the locals checked first. */
  int32_t *sp;
  CELL(sp, e->b, e->y);
  if (pushCheck(R[15], m->stackLimit, dataSize) != STACK_OK ||
      pushCheck(wrapSub(R[15], 2), m->stackLimit, dataSize) != STACK_OK ||
      !canReserve(wrapSub(R[15], 3), e->z, m->stackLimit, dataSize))
    SLOW();
  stackPush(data, R, *sp);
  stackPush(data, R, pc + e->len);
  stackPush(data, R, R[14]);
  R[14] = R[15];
  stackReserve(data, R, e->z);
  pc = e->u;
  DISPATCH();
}
h_address : {
  int32_t *dp, *sp;
  CELL(dp, e->a, e->x);
  CELL(sp, e->c, e->z);
  *dp = wrapAdd(e->y, sp == dp ? e->y : *sp);
  NEXT();
}
/* The address into [a + x], then the element copied; each word is read after the writes before
   it, as the instructions would, and nothing is written before every address is checked. */
h_address_load : {
  int32_t *pp, *ip, *dp;
  CELL(pp, e->a, e->x);
  CELL(ip, e->c, e->z);
  CELL(dp, e->v, e->u);
  int32_t adr = wrapAdd(e->y, ip == pp ? e->y : *ip);
  if ((uint32_t)adr >= dataSize) SLOW();
  *pp = adr;
  *dp = data[adr];
  NEXT();
}
h_address_store : {
  int32_t *pp, *ip, *sp;
  CELL(pp, e->a, e->x);
  CELL(ip, e->c, e->z);
  CELL(sp, e->v, e->u);
  int32_t adr = wrapAdd(e->y, ip == pp ? e->y : *ip);
  if ((uint32_t)adr >= dataSize) SLOW();
  *pp = adr;
  data[adr] = *sp;
  NEXT();
}
/* A row-major element's address from the one check of its words: the product, the sum and the
   address computed from the words read before anything is written (the decoding keeps the
   words read apart from those written before them), then written in the instructions' order,
   which the element's copy follows. An element outside the data goes the slow way from the
   start, nothing written. */
#define ROW_INDEX                                                  \
  SPAN_BASE(base);                                                 \
  int32_t *p = &data[(uint32_t)wrapAdd(base, e->low)];             \
  int32_t product = wrapMul(p[e->o[1]], e->y);                     \
  int32_t sum = wrapAdd(product, p[e->o[3]]);                      \
  int32_t adr = wrapAdd(e->z, sum)
#define ROW_INDEX_WRITE \
  p[e->o[0]] = product; \
  p[e->o[2]] = sum;     \
  p[e->o[4]] = adr
h_index : {
  ROW_INDEX;
  ROW_INDEX_WRITE;
  NEXT();
}
h_index_load : {
  ROW_INDEX;
  if ((uint32_t)adr >= dataSize) SLOW();
  ROW_INDEX_WRITE;
  p[e->o[5]] = data[adr];
  NEXT();
}
h_index_store : {
  ROW_INDEX;
  if ((uint32_t)adr >= dataSize) SLOW();
  ROW_INDEX_WRITE;
  data[adr] = p[e->o[5]];
  NEXT();
}
#undef ROW_INDEX_WRITE
#undef ROW_INDEX
h_pop_r:
  if (!canPopAt(R[15], dataSize)) SLOW();
  R[e->a] = stackPop(data, R);
  NEXT();
h_pop_m : {
  int32_t *dp;
  CELL(dp, e->a, e->x);
  if (!canPopAt(R[15], dataSize)) SLOW();
  *dp = stackPop(data, R);
  NEXT();
}
h_enter:
  /* PUSH R14, then R14 = R15, then STACK x below it. */
  if (pushCheck(R[15], m->stackLimit, dataSize) != STACK_OK ||
      !canReserve(wrapSub(R[15], 1), e->x, m->stackLimit, dataSize))
    SLOW();
  stackPush(data, R, R[14]);
  R[14] = R[15];
  stackReserve(data, R, e->x);
  NEXT();
h_leave : {
  /* R15 += y, POP R14, RET. */
  int32_t sp = wrapAdd(R[15], e->y);
  if (!canPopAt(sp, dataSize) || !canPopAt(sp + 1, dataSize) || (uint32_t)data[sp + 2] >= codeSize) SLOW();
  R[15] = sp;
  R[14] = stackPop(data, R);
  pc = stackPop(data, R);
  DISPATCH();
}
h_take : {
  int32_t *dp;
  CELL(dp, e->a, e->x);
  *dp = R[e->b];
  R[15] = wrapAdd(R[15], e->z);
  NEXT();
}
h_return_m : {
  int32_t *sp;
  CELL(sp, e->b, e->y);
  R[0] = *sp;
  goto exitFrame;
}
h_return_i:
  R[0] = e->y;
exitFrame : {
  /* R15 += z, POP R14, RET after the move into R0; a failing check goes the slow way from the
     move, which R0 already has. */
  int32_t sp = wrapAdd(R[15], e->z);
  if (!canPopAt(sp, dataSize) || !canPopAt(sp + 1, dataSize) || (uint32_t)data[sp + 2] >= codeSize) SLOW();
  R[15] = sp;
  R[14] = stackPop(data, R);
  pc = stackPop(data, R);
  DISPATCH();
}
/* After the SYSCALL at AFTER - 2, the rest of the sequence inline unless the host function
   stopped the run, changed the code or ran the machine elsewhere: then that rest (REST
   instructions) goes on by itself. e stays valid while the decoded code does; e - pc is the
   table it was taken from. */
#define HOST_RESUME(AFTER, REST, KEEP, DROP)                                       \
  {                                                                                \
    if (m->stopReason != RM_RUNNING || m->decoded != e - pc || m->pc != (AFTER)) { \
      left += REST;                                                                \
      goto reload;                                                                 \
    }                                                                              \
    flag = m->flag;                                                                \
    codeSize = (uint32_t)m->codeSize;                                              \
    data = m->data;                                                                \
    dataSize = (uint32_t)m->dataSize;                                              \
    int32_t start_ = pc;                                                           \
    pc = (AFTER);                                                                  \
    KEEP;                                                                          \
    R[15] = wrapAdd(R[15], DROP);                                                  \
    pc = start_ + e->len;                                                          \
    DISPATCH();                                                                    \
  }
#define HOST_SEQUENCE(FUNCTION, REST, KEEP) \
  {                                         \
    R[0] = e->y;                            \
    m->flag = flag;                         \
    m->pc = pc + 4;                         \
    sysCallAt(m, FUNCTION);                 \
    HOST_RESUME(pc + 4, REST, KEEP, e->z)   \
  }
/* The copy of R0 to [a + x]; an address outside the data goes the slow way from the copy. */
#define KEEP_RESULT                      \
  int32_t adr_ = wrapAdd(R[e->a], e->x); \
  if ((uint32_t)adr_ >= dataSize) {      \
    left += 1;                           \
    goto slow;                           \
  }                                      \
  data[adr_] = R[0]
h_host_take:
  HOST_SEQUENCE(e->u, 2, KEEP_RESULT)
h_host_drop:
  HOST_SEQUENCE(e->x, 1, (void)0)
h_host2_take : {
  /* The pushes as PUSH_MM makes them, then the call with those two words as its arguments (the
     last pushed first); an unknown function goes the slow way from the first push, which
     reports it in its turn. The words beyond the two as separate stores: an initialiser
     becomes a string store, which costs as much as the host function. */
  int32_t args[7];
  PUSH_TWO(args[1], args[0], (uint32_t)e->u >= (uint32_t)m->nbHostFuncs)
  args[2] = args[3] = args[4] = args[5] = args[6] = 0;
  R[0] = 2;
  m->flag = flag;
  m->pc = pc + e->o[0] + 4;
  hostCall(m, e->u, args);
  HOST_RESUME(pc + e->o[0] + 4, 2, KEEP_RESULT, e->w)
}
#undef KEEP_RESULT
#undef PUSH_TWO
#undef HOST_SEQUENCE
#undef HOST_RESUME
h_vector_get : {
  VECTOR_GET((void)0, (void)0);
  R[15] = wrapAdd(top - 2, e->w);
  NEXT();
}
/* The read, then the copy of the word read to [v + low] (MOV [v + low] [a + x]), as in
   c = get(a, i): that word checked with the others, written last. */
h_vector_copy : {
  int32_t *cp;
  VECTOR_GET(CELL(cp, e->v, e->low), (void)0);
  R[15] = wrapAdd(top - 2, e->w);
  *cp = word_;
  NEXT();
}
/* The F of an index or an argument (taken: 0 adds the immediate z, 1 adds [c + z], 2 subtracts
   it), written, then the position after it, whose checks follow; that position going the slow
   way starts there, the F done. */
#define OFFSET_INDEX                                          \
  {                                                           \
    int32_t *dp, *cp;                                         \
    CELL(dp, e->a, e->x);                                     \
    CELL(cp, e->b, e->y);                                     \
    int32_t d = *cp, s = e->z;                                \
    if (e->taken) {                                           \
      int32_t *sp;                                            \
      CELL(sp, e->c, e->z);                                   \
      s = sp == dp ? d : *sp;                                 \
    }                                                         \
    *dp = e->taken == 2 ? wrapSub(d, s) : wrapAdd(d, s);      \
    pc += e->len;                                             \
    e = &ops[pc];                                             \
  }
h_offset_get:
  OFFSET_INDEX
  goto h_vector_get;
h_offset_copy:
  OFFSET_INDEX
  goto h_vector_copy;
h_offset_call:
  OFFSET_INDEX
  goto h_call_enter;
#undef OFFSET_INDEX
/* PUSH [b + y], PUSH [c + z], PUSH [a + x] of the write at s pushed one by one, each word read
   after the pushes before it, then the word written in place and the arguments dropped; a
   refused check runs REFUSED, nothing written. */
#define VECTOR_SET(s, site, REFUSED)                                                                          \
  {                                                                                                     \
    uint32_t wordAdr = (uint32_t)wrapAdd(R[s->b], s->y), indexAdr = (uint32_t)wrapAdd(R[s->c], s->z), \
             handleAdr = (uint32_t)wrapAdd(R[s->a], s->x);                                            \
    int32_t top = R[15];                                                                                \
    if (wordAdr >= dataSize || indexAdr >= dataSize || handleAdr >= dataSize ||                         \
        pushCheck(top, m->stackLimit, dataSize) != STACK_OK ||                                          \
        pushCheck(wrapSub(top, 2), m->stackLimit, dataSize) != STACK_OK || m->abortRun)                 \
      REFUSED;                                                                                          \
    int32_t value = data[wordAdr];                                                                      \
    data[top] = value;                                                                                  \
    int32_t index = data[indexAdr];                                                                     \
    data[top - 1] = index;                                                                              \
    int32_t handle = data[handleAdr];                                                                   \
    data[top - 2] = handle;                                                                             \
    int32_t *word = vectorWord(m, s->u, &m->decodedVectors[site], (uint32_t)handle, index);                                       \
    R[0] = 0;                                                                                           \
    if (word) *word = value;                                                                            \
    R[15] = wrapAdd(top - 3, s->w);                                                                     \
  }
h_vector_set:
  VECTOR_SET(e, pc, SLOW())
  NEXT();
/* A read, then the write at its position o[3] words on (as in a swap: set(a, i, get(a, j))); a
   refused check of the write goes the slow way from there, the read done. */
h_vector_move : {
  VECTOR_GET((void)0, (void)0);
  R[15] = wrapAdd(top - 2, e->w);
  const regOpDef *n = &ops[pc + e->o[3]];
  VECTOR_SET(n, pc + e->o[3], {
    pc += e->o[3];
    e = n;
    SLOW();
  })
  NEXT();
}
#undef VECTOR_SET
h_host:
  R[0] = e->y;
h_syscall:
  m->flag = flag;
  m->pc = pc + e->len;
  sysCallAt(m, e->x);
  goto reload;
// clang-format on
