/* The handler forms of the fast loop: macros that expand, for every instruction and operand
   kind, into the labelled handlers of executeFast (regcpu.cpp), with the dispatch they end in.
   Included only inside that function, whose locals (m, ops, e, pc, left, flag, R, data,
   dataSize, codeSize) and labels (slow, partial, out) they name; it undefines them after its
   body. No state of their own; the loop runs on the machine's thread. */
/* The position at pc stands for e->steps instructions; when fewer may still start, the first
   goes the slow way alone. pc is in the code or just past it, where the run ends. */
#define DISPATCH()                                          \
  do {                                                      \
    e = &ops[pc];                                           \
    if (__builtin_expect(left < e->steps, 0)) goto partial; \
    left -= e->steps;                                       \
    goto * e->target;                                       \
  } while (0)
#define NEXT()    \
  do {            \
    pc += e->len; \
    DISPATCH();   \
  } while (0)
/* The instruction at pc goes the slow way, a pair's second instruction then on its own. */
#define SLOW()            \
  do {                    \
    left += e->steps - 1; \
    goto slow;            \
  } while (0)
/* The data word at register r plus offset; out of range goes the slow way. */
#define CELL(ptr, reg, off)                     \
  do {                                          \
    int32_t cellAdr_ = wrapAdd(R[reg], off);    \
    if ((uint32_t)cellAdr_ >= dataSize) SLOW(); \
    ptr = &data[cellAdr_];                      \
  } while (0)
/* The array element whose address is the data word at register r plus offset; either address
   out of range goes the slow way. */
#define ELEMENT(ptr, reg, off)                     \
  do {                                             \
    int32_t holder_ = wrapAdd(R[reg], off);        \
    if ((uint32_t)holder_ >= dataSize) SLOW();     \
    int32_t elementAdr_ = data[holder_];           \
    if ((uint32_t)elementAdr_ >= dataSize) SLOW(); \
    ptr = &data[elementAdr_];                      \
  } while (0)
/* The result of a two-operand instruction goes to its destination or to the flag; refused
   operands go the slow way, which reports them. */
#define DST_RESULT(v) *dp = (v)
#define FLAG_RESULT(v) flag = (uint32_t)(v)
#define TWO_BODY(NAME, RESULT)                                 \
  {                                                            \
    int32_t d = *dp;                                           \
    if (__builtin_expect(NAME##Refusal(d, s) != 0, 0)) SLOW(); \
    RESULT##_RESULT(NAME##Value(d, s));                        \
    NEXT();                                                    \
  }
/* The forms of a two-operand instruction: dp its destination, s its source. */
#define TWO_FORMS(P, BODY)       \
  h_##P##rr : {                  \
    int32_t *dp = &R[e->a];      \
    int32_t s = R[e->b];         \
    BODY                         \
  }                              \
  h_##P##rm : {                  \
    int32_t *dp = &R[e->a], *sp; \
    CELL(sp, e->b, e->y);        \
    int32_t s = *sp;             \
    BODY                         \
  }                              \
  h_##P##ri : {                  \
    int32_t *dp = &R[e->a];      \
    int32_t s = e->y;            \
    BODY                         \
  }                              \
  h_##P##mr : {                  \
    int32_t *dp;                 \
    CELL(dp, e->a, e->x);        \
    int32_t s = R[e->b];         \
    BODY                         \
  }                              \
  h_##P##mm : {                  \
    int32_t *dp, *sp;            \
    CELL(dp, e->a, e->x);        \
    CELL(sp, e->b, e->y);        \
    int32_t s = *sp;             \
    BODY                         \
  }                              \
  h_##P##mi : {                  \
    int32_t *dp;                 \
    CELL(dp, e->a, e->x);        \
    int32_t s = e->y;            \
    BODY                         \
  }
/* The forms with an array element: as source, then as destination. */
#define ELEMENT_FORMS(P, BODY)   \
  h_##P##rn : {                  \
    int32_t *dp = &R[e->a], *sp; \
    ELEMENT(sp, e->b, e->y);     \
    int32_t s = *sp;             \
    BODY                         \
  }                              \
  h_##P##mn : {                  \
    int32_t *dp, *sp;            \
    CELL(dp, e->a, e->x);        \
    ELEMENT(sp, e->b, e->y);     \
    int32_t s = *sp;             \
    BODY                         \
  }                              \
  h_##P##nr : {                  \
    int32_t *dp;                 \
    ELEMENT(dp, e->a, e->x);     \
    int32_t s = R[e->b];         \
    BODY                         \
  }                              \
  h_##P##nm : {                  \
    int32_t *dp, *sp;            \
    ELEMENT(dp, e->a, e->x);     \
    CELL(sp, e->b, e->y);        \
    int32_t s = *sp;             \
    BODY                         \
  }                              \
  h_##P##ni : {                  \
    int32_t *dp;                 \
    ELEMENT(dp, e->a, e->x);     \
    int32_t s = e->y;            \
    BODY                         \
  }
#define TWO_OPERAND_FORMS(OP, NAME, RESULT, REFUSAL, VALUE) \
  TWO_FORMS(NAME##_, TWO_BODY(NAME, RESULT)) ELEMENT_FORMS(NAME##_, TWO_BODY(NAME, RESULT))
/* A copy [a + x] = [b + y], then the operation on [a + x] with the source s. A refusal goes the
   slow way before anything is written. */
#define COPY_BODY(NAME, STORE)                                 \
  {                                                            \
    if (__builtin_expect(NAME##Refusal(d, s) != 0, 0)) SLOW(); \
    int32_t v = NAME##Value(d, s);                             \
    *dp = v;                                                   \
    STORE;                                                     \
    NEXT();                                                    \
  }
/* The copy of the result to [v + u]: its address is checked before anything is written. */
#define COPY_CELL(ptr) \
  int32_t *ptr;        \
  CELL(ptr, e->v, e->u)
#define COPY_FORMS(P, NAME, CHECK, STORE) \
  h_##P##mm : {                           \
    int32_t *dp, *cp, *sp;                \
    CELL(dp, e->a, e->x);                 \
    CELL(cp, e->b, e->y);                 \
    CELL(sp, e->c, e->z);                 \
    CHECK;                                \
    int32_t d = *cp;                      \
    int32_t s = sp == dp ? d : *sp;       \
    COPY_BODY(NAME, STORE)                \
  }                                       \
  h_##P##mi : {                           \
    int32_t *dp, *cp;                     \
    CELL(dp, e->a, e->x);                 \
    CELL(cp, e->b, e->y);                 \
    CHECK;                                \
    int32_t d = *cp;                      \
    int32_t s = e->z;                     \
    COPY_BODY(NAME, STORE)                \
  }                                       \
  h_##P##mn : {                           \
    int32_t *dp, *cp;                     \
    CELL(dp, e->a, e->x);                 \
    CELL(cp, e->b, e->y);                 \
    CHECK;                                \
    int32_t d = *cp;                      \
    int32_t s;                            \
    COPIED_ELEMENT(s, e->c, e->z);        \
    COPY_BODY(NAME, STORE)                \
  }
/* The array element after the copy of d to dp: the element and the word holding its address
   may be the copied word itself. */
#define COPIED_ELEMENT(v, reg, off)                                 \
  do {                                                              \
    int32_t holder_ = wrapAdd(R[reg], off);                         \
    if ((uint32_t)holder_ >= dataSize) SLOW();                      \
    int32_t elementAdr_ = &data[holder_] == dp ? d : data[holder_]; \
    if ((uint32_t)elementAdr_ >= dataSize) SLOW();                  \
    v = &data[elementAdr_] == dp ? d : data[elementAdr_];           \
  } while (0)
/* Words at R[a] plus offsets in [low, low + span]: when those ends are not both in the data,
   some instruction of the sequence faults and it goes the slow way from its start. */
#define SPAN_BASE(base)                                         \
  int32_t base = R[e->a];                                       \
  do {                                                          \
    uint32_t low_ = (uint32_t)wrapAdd(base, e->low);            \
    if (low_ >= dataSize || low_ + e->span >= dataSize) SLOW(); \
  } while (0)
#define SPAN_WORD(base, off) data[(uint32_t)wrapAdd(base, off)]
/* An S whose four words lie at one register: checked once. */
#define ONE_REGISTER_FORM(NAME)                           \
  h_##NAME##_omm : {                                      \
    SPAN_BASE(base);                                      \
    int32_t d = SPAN_WORD(base, e->y);                    \
    int32_t s = e->z == e->x ? d : SPAN_WORD(base, e->z); \
    int32_t *dp = &SPAN_WORD(base, e->x);                 \
    COPY_BODY(NAME, SPAN_WORD(base, e->u) = v)            \
  }
/* A vector's word read in place, then the O that copies that word and operates on the copy
   (G), as in c = get(a, i) - x: the O's words at the read's register a (neither R0 nor R15,
   which the read changes) from e->low, their offsets from it in o (x, z, u), checked before
   anything is written. The word read into is the O's copy source, among the words that check
   covers. The O's d is the word read; a refusal goes the slow way from the O's position, o[3]
   words on, the read done. */
#define OPERATION_WORD(i) SPAN_WORD(base, wrapAdd(e->low, e->o[i]))
#define VECTOR_OPERATION_FORM(NAME)                             \
  h_##NAME##_g : {                                              \
    SPAN_BASE(base);                                            \
    VECTOR_READ(dp = &SPAN_WORD(base, e->x), (void)0, (void)0); \
    R[15] = wrapAdd(top - 2, e->w);                             \
    int32_t d = word_;                                          \
    int32_t s = e->o[1] == e->o[0] ? d : OPERATION_WORD(1);     \
    if (__builtin_expect(NAME##Refusal(d, s) != 0, 0)) {        \
      pc += e->o[3];                                            \
      e = &ops[pc];                                             \
      SLOW();                                                   \
    }                                                           \
    int32_t v = NAME##Value(d, s);                              \
    OPERATION_WORD(0) = v;                                      \
    OPERATION_WORD(2) = v;                                      \
    NEXT();                                                     \
  }
#define DST_PAIR_FORMS(NAME)                         \
  COPY_FORMS(NAME##_f, NAME, (void)0, (void)0)       \
  COPY_FORMS(NAME##_s, NAME, COPY_CELL(op), *op = v) \
  ONE_REGISTER_FORM(NAME)                            \
  VECTOR_OPERATION_FORM(NAME)
/* A comparison that sets the flag, then the jump to z when the flag is e->taken. */
#define BRANCH_BODY(NAME)                 \
  {                                       \
    flag = (uint32_t)NAME##Value(*dp, s); \
    if (flag == e->taken) {               \
      pc = e->z;                          \
      DISPATCH();                         \
    }                                     \
    NEXT();                               \
  }
/* A loop's step: the counter [v + u] moves by e->step, then the comparison and its jump. Every
   address is checked before the counter is written. */
#define LOOP_FORMS(NAME)         \
  h_##NAME##_lmm : {             \
    int32_t *ip, *dp, *sp;       \
    CELL(ip, e->v, e->u);        \
    CELL(dp, e->a, e->x);        \
    CELL(sp, e->b, e->y);        \
    *ip = wrapAdd(*ip, e->step); \
    int32_t s = *sp;             \
    BRANCH_BODY(NAME)            \
  }                              \
  h_##NAME##_lmi : {             \
    int32_t *ip, *dp;            \
    CELL(ip, e->v, e->u);        \
    CELL(dp, e->a, e->x);        \
    *ip = wrapAdd(*ip, e->step); \
    int32_t s = e->y;            \
    BRANCH_BODY(NAME)            \
  }
/* An L whose three words lie at one register: checked once. */
#define ONE_REGISTER_LOOP_FORM(NAME)      \
  h_##NAME##_kmm : {                      \
    SPAN_BASE(base);                      \
    int32_t *ip = &SPAN_WORD(base, e->u); \
    *ip = wrapAdd(*ip, e->step);          \
    int32_t *dp = &SPAN_WORD(base, e->x); \
    int32_t s = SPAN_WORD(base, e->y);    \
    BRANCH_BODY(NAME)                     \
  }
/* A host function's read of a vector's word done in place of its call (H_VECTOR_GET): PUSH
   [b + y], PUSH [c + z], then the word into R0 and [a + x]. Every address and push is checked
   first, CHECK with them; then STEP, and the words are written in the instructions' order, the
   handle read after the index's push. top is R15 before the pushes. */
#define VECTOR_GET(CHECK, STEP) VECTOR_READ(CELL(dp, e->a, e->x), CHECK, STEP)
/* The same with dp, the word read into, found by DESTINATION. */
#define VECTOR_READ(DESTINATION, CHECK, STEP)                                             \
  int32_t *ip, *hp, *dp;                                                                  \
  CELL(ip, e->b, e->y);                                                                   \
  CELL(hp, e->c, e->z);                                                                   \
  DESTINATION;                                                                            \
  CHECK;                                                                                  \
  int32_t top = R[15];                                                                    \
  if (!canPushTwo(top, m->stackLimit, dataSize) || m->abortRun) SLOW();                   \
  STEP;                                                                                   \
  int32_t index_ = *ip;                                                                   \
  data[top] = index_;                                                                     \
  int32_t handle_ = *hp;                                                                  \
  data[top - 1] = handle_;                                                                \
  int32_t word_ = vectorRead(m, e->u, &m->decodedVectors[pc], (uint32_t)handle_, index_); \
  R[0] = word_;                                                                           \
  *dp = word_
/* That read, its two arguments dropped, then a comparison of the word read with [v + low] or
   the immediate low, and the jump to w when the flag is e->taken. */
#define VECTOR_BRANCH_BODY(NAME)          \
  {                                       \
    R[15] = top;                          \
    flag = (uint32_t)NAME##Value(*dp, s); \
    if (flag == e->taken) {               \
      pc = e->w;                          \
      DISPATCH();                         \
    }                                     \
    NEXT();                               \
  }
/* The read and its comparison (V), after an INC or DEC of the index's word by e->step when
   the V stands for that too, as in a loop's step and its test: while (get(a, i) < p) i++. */
#define VECTOR_BRANCH_FORMS(NAME)                                    \
  h_##NAME##_vm : {                                                  \
    int32_t *sp;                                                     \
    VECTOR_GET(CELL(sp, e->v, e->low), *ip = wrapAdd(*ip, e->step)); \
    int32_t s = *sp;                                                 \
    VECTOR_BRANCH_BODY(NAME)                                         \
  }                                                                  \
  h_##NAME##_vi : {                                                  \
    VECTOR_GET((void)0, *ip = wrapAdd(*ip, e->step));                \
    int32_t s = e->low;                                              \
    VECTOR_BRANCH_BODY(NAME)                                         \
  }
/* The read, then a comparison of [v + low] with the word read (W), as in
   while (x < get(a, i)): the word is the comparison's source. */
#define VECTOR_SOURCE_BRANCH_FORM(NAME)           \
  h_##NAME##_w : {                                \
    int32_t *dp_;                                 \
    VECTOR_GET(CELL(dp_, e->v, e->low), (void)0); \
    R[15] = top;                                  \
    flag = (uint32_t)NAME##Value(*dp_, word_);    \
    if (flag == e->taken) {                       \
      pc = e->w;                                  \
      DISPATCH();                                 \
    }                                             \
    NEXT();                                       \
  }
/* A copy of [b + y] plus the immediate low into [a + x] (A), then the comparison of that word
   with [v + u] and the jump to w when the flag is e->taken: every address checked before the
   copy is written, the source read after it. */
#define ADD_BRANCH_FORM(NAME)               \
  h_##NAME##_amm : {                        \
    int32_t *dp, *cp, *sp;                  \
    CELL(dp, e->a, e->x);                   \
    CELL(cp, e->b, e->y);                   \
    CELL(sp, e->v, e->u);                   \
    *dp = wrapAdd(*cp, e->low);             \
    flag = (uint32_t)NAME##Value(*dp, *sp); \
    if (flag == e->taken) {                 \
      pc = e->w;                            \
      DISPATCH();                           \
    }                                       \
    NEXT();                                 \
  }
/* A counter stepped by e->step (B), then a copy of a data word plus the immediate z into the
   bound, then the comparison of another data word with the bound and the jump to w when the
   flag is e->taken: every word at R[a] from the one check, by its offset in o (the bound, its
   source, the counter, the comparison's destination), each read after the writes before it. */
#define BOUND_BRANCH_FORM(NAME)                          \
  h_##NAME##_bmm : {                                     \
    SPAN_BASE(base);                                     \
    int32_t *p = &data[(uint32_t)wrapAdd(base, e->low)]; \
    p[e->o[2]] = wrapAdd(p[e->o[2]], e->step);           \
    int32_t bound = wrapAdd(p[e->o[1]], e->z);           \
    p[e->o[0]] = bound;                                  \
    flag = (uint32_t)NAME##Value(p[e->o[3]], bound);     \
    if (flag == e->taken) {                              \
      pc = e->w;                                         \
      DISPATCH();                                        \
    }                                                    \
    NEXT();                                              \
  }
#define FLAG_PAIR_FORMS(NAME)            \
  TWO_FORMS(NAME##_j, BRANCH_BODY(NAME)) \
  LOOP_FORMS(NAME)                       \
  ONE_REGISTER_LOOP_FORM(NAME)           \
  VECTOR_BRANCH_FORMS(NAME) VECTOR_SOURCE_BRANCH_FORM(NAME) ADD_BRANCH_FORM(NAME) BOUND_BRANCH_FORM(NAME)
/* A float chain: the F at pc, then the S n after it, whose copy source is the F's destination
   and holds v; every word at one register. */
#define CHAIN_WORD(off) SPAN_WORD(base, off)
#define CHAIN_BODY(FIRST, SECOND)                               \
  {                                                             \
    const regOpDef *n = &ops[pc + e->len];                      \
    int32_t d = CHAIN_WORD(e->y);                               \
    int32_t s = e->z == e->x ? d : CHAIN_WORD(e->z);            \
    if (__builtin_expect(FIRST##Refusal(d, s) != 0, 0)) SLOW(); \
    int32_t v = FIRST##Value(d, s);                             \
    CHAIN_WORD(e->x) = v;                                       \
    int32_t s2 = n->z == n->x ? v : CHAIN_WORD(n->z);           \
    if (__builtin_expect(SECOND##Refusal(v, s2) != 0, 0)) {     \
      pc += e->len;                                             \
      e = n;                                                    \
      SLOW();                                                   \
    }                                                           \
    int32_t w = SECOND##Value(v, s2);                           \
    CHAIN_WORD(n->x) = w;                                       \
    CHAIN_WORD(n->u) = w;                                       \
    pc += e->len;                                               \
    e = n;                                                      \
    NEXT();                                                     \
  }
#define CHAIN_FORM(FIRST, SECOND) \
  h_##FIRST##_##SECOND##_c : {    \
    SPAN_BASE(base);              \
    CHAIN_BODY(FIRST, SECOND)     \
  }
/* An O, then the C after it: every word at p from the one check, by its offset in o. A refusal
   in the C goes the slow way from the C's position, or its second's, the O done. */
#define LINE_WORD(i) p[e->o[i]]
#define LINE_FORM(BEFORE, FIRST, SECOND)                           \
  h_##BEFORE##_##FIRST##_##SECOND##_t : {                          \
    SPAN_BASE(base);                                               \
    int32_t *p = &data[(uint32_t)wrapAdd(base, e->low)];           \
    int32_t d0 = LINE_WORD(1), s0 = LINE_WORD(2);                  \
    if (__builtin_expect(BEFORE##Refusal(d0, s0) != 0, 0)) SLOW(); \
    int32_t v0 = BEFORE##Value(d0, s0);                            \
    LINE_WORD(0) = v0;                                             \
    LINE_WORD(3) = v0;                                             \
    int32_t d = LINE_WORD(5), s = LINE_WORD(6);                    \
    if (__builtin_expect(FIRST##Refusal(d, s) != 0, 0)) {          \
      pc += e->len;                                                \
      e = &ops[pc];                                                \
      SLOW();                                                      \
    }                                                              \
    int32_t v = FIRST##Value(d, s);                                \
    LINE_WORD(4) = v;                                              \
    int32_t s2 = LINE_WORD(8);                                     \
    if (__builtin_expect(SECOND##Refusal(v, s2) != 0, 0)) {        \
      pc += e->len;                                                \
      pc += ops[pc].len;                                           \
      e = &ops[pc];                                                \
      SLOW();                                                      \
    }                                                              \
    int32_t w = SECOND##Value(v, s2);                              \
    LINE_WORD(7) = w;                                              \
    LINE_WORD(9) = w;                                              \
    pc += e->w;                                                    \
    DISPATCH();                                                    \
  }
/* An F with an immediate, then the F or S n with an immediate whose copy source is the F's
   destination (I), as in 2 * i + 1: n lies o[0] words on, taken says whether it copies its
   result on. Every address is checked before anything is written; neither operation refuses. */
#define INTEGER_CHAIN_FORM(FIRST, SECOND)   \
  h_##FIRST##_##SECOND##_i : {              \
    const regOpDef *n = &ops[pc + e->o[0]]; \
    int32_t *dp, *cp, *dp2, *op;            \
    CELL(dp, e->a, e->x);                   \
    CELL(cp, e->b, e->y);                   \
    CELL(dp2, n->a, n->x);                  \
    if (e->taken)                           \
      CELL(op, n->v, n->u);                 \
    else                                    \
      op = dp2;                             \
    int32_t v = FIRST##Value(*cp, e->z);    \
    *dp = v;                                \
    int32_t w = SECOND##Value(v, n->z);     \
    *dp2 = w;                               \
    *op = w;                                \
    NEXT();                                 \
  }
#define PAIR_FORMS(OP, NAME, RESULT, REFUSAL, VALUE) RESULT##_PAIR_FORMS(NAME)
#define ONE_OPERAND_FORMS(OP, NAME, VALUE) \
  h_##NAME##_r : {                         \
    R[e->a] = NAME##Value(R[e->a]);        \
    NEXT();                                \
  }                                        \
  h_##NAME##_m : {                         \
    int32_t *dp;                           \
    CELL(dp, e->a, e->x);                  \
    *dp = NAME##Value(*dp);                \
    NEXT();                                \
  }                                        \
  h_##NAME##_n : {                         \
    int32_t *dp;                           \
    ELEMENT(dp, e->a, e->x);               \
    *dp = NAME##Value(*dp);                \
    NEXT();                                \
  }
#define JUMP_FORM(OP, NAME, TAKEN, MESSAGE) \
  h_##NAME : {                              \
    if (NAME##Taken(flag)) {                \
      pc = e->x;                            \
      DISPATCH();                           \
    }                                       \
    NEXT();                                 \
  }
