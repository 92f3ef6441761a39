/* The compiler's symbol tables: type layout, declaration of types,
   variables and functions, lookups and the pending lists of the grammar. */
#include "zkparser.h"

#include <string.h>

#include <string>
#include <unordered_map>

#include "zkabscod.h"
#include "zkmem.h"
#include "zkscan.h"
#include "zkserror.h"

/* The largest type: keeps every size and data address far inside 32 bits. */
#define MAX_TYPE_SIZE (1 << 26)

// A member waiting for its struct or union to be closed. The name is handed on from nameList to
// the pair and then to the finished type without being copied, so it has one owner at a time.
typedef struct {
  char *name;
  scriptTypeDef *type;
} memberPairDef;

static listDef *typeList;      /* newest first */
static listDef *globalList;    /* latest declaration first */
static listDef *functionList;  /* newest first */
static listDef *pendingLocals; /* newest first */
// Members, enumeration values and variables all collect their names here, so whoever uses the list
// must also empty it, or the names would turn up in the next declaration.
static listDef *nameList;      /* owned texts, newest first */
static listDef *subTypeList;   /* memberPairDef, newest first */
static listDef *parameterList; /* kind-2 variables, newest first */

/* Indexes by name of the tables and pending lists: each gives the element
   that a walk from the front of its list meets first, so lookups cost the
   same however long the tables grow. */
typedef std::unordered_map<std::string, void *> nameIndexDef;
// The indexes own nothing: they point to records held by the lists and must be cleared whenever
// the matching list is freed or handed over.
static nameIndexDef typeIndex, globalIndex, functionIndex, pendingLocalIndex, parameterIndex;
typedef struct {
  scriptTypeDef *type;
  int value;
} enumValueDef;
// All enumerations share this one table, so a name used in two of them gives the type and value of
// the later one.
static std::unordered_map<std::string, enumValueDef> enumIndex;
/* The parameters and declared locals of the function looked into last. */
static const scriptFunctionDef *indexedFunction;
// Its entries are valid only for the function in indexedFunction; getLocalVariable rebuilds it for
// any other.
static nameIndexDef localIndex;

// The name must not be null, because a std::string is built from it for the search. Callers that
// may get a null name have to check first.
static void *lookup(const nameIndexDef &index, const char *name) {
  auto found = index.find(name);
  return found == index.end() ? NULL : found->second;
}

/* ------------------------------------------------------------------------
   Records
   ------------------------------------------------------------------------ */

scriptVariableDef *zksNewVariable(const char *name, scriptTypeDef *type, int kind, int line) {
  scriptVariableDef *variable = (scriptVariableDef *)gMalloc(sizeof(scriptVariableDef));
  memset(variable, 0, sizeof *variable);
  // The record has its own copy of the name, so callers may free theirs directly afterwards, as
  // defineVariables does.
  variable->name = gStrdup(name);
  variable->type = type;
  variable->kind = kind;
  variable->line = line;
  // These three start at -1 instead of the 0 that memset gives the other fields. A variable whose
  // range was never set is printed by fprintFunction with the scope [-1, -1].
  variable->firstUse = -1;
  variable->lastUse = -1;
  variable->placement = -1;
  return variable;
}

// The function takes over the variable and frees it later. An empty array starts with room for 8
// and then doubles; a function declared with 3 locals has a full array of 3 and grows to 6 on the
// first addition.
void zksAddLocal(scriptFunctionDef *function, scriptVariableDef *variable) {
  if (function->nbLocals == function->localCapacity) {
    int capacity = function->localCapacity ? 2 * function->localCapacity : 8;
    function->locals = (scriptVariableDef **)gReallocArray(function->locals, capacity, sizeof(scriptVariableDef *));
    function->localCapacity = capacity;
  }
  function->locals[function->nbLocals++] = variable;
}

// The type is not yet in the table: callers fill it in and then call addToTypeTable. The zeroed
// counts and null arrays are what zksFreeType expects for parts that are not used.
static scriptTypeDef *newType(const char *name, int kind, int size) {
  scriptTypeDef *type = (scriptTypeDef *)gMalloc(sizeof(scriptTypeDef));
  memset(type, 0, sizeof *type);
  type->name = gStrdup(name);
  type->kind = kind;
  type->size = size;
  return type;
}

static void freeTexts(char **texts, int count) {
  if (!texts) return;
  for (int i = 0; i < count; i++) gFree(texts[i]);
  gFree(texts);
}

// Frees the names and the arrays but not the types they refer to, since members, elements,
// parameters and results are types with their own place in the table.
void zksFreeType(scriptTypeDef *type) {
  if (!type) return;
  gFree(type->name);
  freeTexts(type->memberNames, type->nbMembers);
  if (type->memberTypes) gFree(type->memberTypes);
  freeTexts(type->valueNames, type->nbValues);
  if (type->paramTypes) gFree(type->paramTypes);
  gFree(type);
}

void zksFreeVariable(scriptVariableDef *variable) {
  if (!variable) return;
  gFree(variable->name);
  gFree(variable);
}

// The locals include those the code generator appended, as they share the array. Types are left
// alone because the type table owns them.
void zksFreeFunction(scriptFunctionDef *function) {
  if (!function) return;
  gFree(function->name);
  for (int i = 0; i < function->nbParams; i++) zksFreeVariable(function->params[i]);
  if (function->params) gFree(function->params);
  for (int i = 0; i < function->nbLocals; i++) zksFreeVariable(function->locals[i]);
  if (function->locals) gFree(function->locals);
  gFree(function);
}

void freeType(void *type) { zksFreeType((scriptTypeDef *)type); }
static void freeVariable(void *variable) { zksFreeVariable((scriptVariableDef *)variable); }
static void freeFunction(void *function) { zksFreeFunction((scriptFunctionDef *)function); }

static void freePair(void *element) {
  memberPairDef *pair = (memberPairDef *)element;
  gFree(pair->name);
  gFree(pair);
}

// Lists and indexes are emptied together, so no index keeps a pointer to a freed record.
// indexedFunction is reset too: a later function could be allocated at the same address and would
// then be taken for the one already indexed.
static void freeAll(void) {
  freeListAndElems(&typeList, freeType);
  freeListAndElems(&globalList, freeVariable);
  freeListAndElems(&functionList, freeFunction);
  freeListAndElems(&pendingLocals, freeVariable);
  freeListAndElems(&nameList, simpleFree);
  freeListAndElems(&subTypeList, freePair);
  freeListAndElems(&parameterList, freeVariable);
  typeIndex.clear();
  globalIndex.clear();
  functionIndex.clear();
  pendingLocalIndex.clear();
  parameterIndex.clear();
  enumIndex.clear();
  localIndex.clear();
  indexedFunction = NULL;
}

// The tables are emptied first, so this can be called again for a new compilation. Each basic type
// takes 4 bytes, bool and char included, so a value of any of them fills one word.
void parserInit(void) {
  freeAll();
  addBasicType("bool", 4, ZKS_BOOL);
  addBasicType("char", 4, ZKS_CHAR);
  addBasicType("int", 4, ZKS_INT);
  addBasicType("float", 4, ZKS_FLOAT);
}

void zksParserClose(void) { freeAll(); }

/* ------------------------------------------------------------------------
   Types
   ------------------------------------------------------------------------ */

scriptTypeDef *getType(const char *name) { return name ? (scriptTypeDef *)lookup(typeIndex, name) : NULL; }

/* Puts a new type in front of the type table. */
static void addToTypeTable(scriptTypeDef *type) {
  // The list owns the type and the index makes it findable; both must be updated together.
  addElem(&typeList, type);
  typeIndex[type->name] = type;
}

/* The existing type of that name, reported; null when the name is free. */
static scriptTypeDef *alreadyDefined(const char *name) {
  scriptTypeDef *type = getType(name);
  // This is only a warning. Callers go on with the existing record, so a second definition changes
  // nothing.
  if (type) zksWarningf(nuLine, "Type %s is already defined.", name);
  return type;
}

// There is no check for an existing name here; the extern variants make it before they call.
scriptTypeDef *addBasicType(const char *name, int size, int kind) {
  scriptTypeDef *type = newType(name, kind, size);
  addToTypeTable(type);
  return type;
}

scriptTypeDef *addExternType(const char *name) {
  scriptTypeDef *type = alreadyDefined(name);
  return type ? type : addBasicType(name, 4, ZKS_EXTERN);
}

scriptTypeDef *addExternSubtype(const char *name, scriptTypeDef *parent) {
  scriptTypeDef *type = alreadyDefined(name);
  // An existing type is returned unchanged, and the parent passed in is then ignored.
  if (type) return type;
  type = addBasicType(name, 4, ZKS_EXTERN);
  type->subtype = 1;
  type->parent = parent;
  return type;
}

void addToStructList(const char *name) { addElem(&nameList, gStrdup(name)); }

void structDefineNameListType(scriptTypeDef *type) {
  /* nameList reads newest first: pairing from its back keeps written order. */
  invertList(&nameList);
  // For "a, b" the list is turned to a, b and the pairs are put in front one by one, giving b, a.
  // That is again newest first, the order addMemberType relies on.
  for (listDef *node = nameList; node; node = node->next) {
    memberPairDef *pair = (memberPairDef *)gMalloc(sizeof(memberPairDef));
    pair->name = (char *)node->element;
    pair->type = type;
    addElem(&subTypeList, pair);
  }
  // Only the list nodes are freed, because the texts now belong to the pairs.
  freeList(&nameList);
}

/* Rounds a member size up to whole words, refusing sizes past the limit. */
static int memberSize(const scriptTypeDef *type) { return type ? (type->size + 3) / 4 * 4 : 0; }

/* Reports a type whose size passed the limit and gives it the limit. */
static int limitSize(const char *name, long long size) {
  // The size arrives as a long long, so a sum or product beyond 32 bits is still seen as too large
  // and not wrapped into a small number.
  if (size <= MAX_TYPE_SIZE) return (int)size;
  zksErrorf(nuLine, "Type %s is too large.", name);
  return MAX_TYPE_SIZE;
}

// Builds a struct or union from the members collected so far and leaves that list empty on both
// paths. When the name is already taken, the members are thrown away, so they cannot slip into the
// next type.
static scriptTypeDef *addMemberType(const char *name, int kind) {
  scriptTypeDef *type = alreadyDefined(name);
  if (type) {
    freeListAndElems(&subTypeList, freePair);
    return type;
  }
  int count = nbElem(subTypeList);
  type = newType(name, kind, 0);
  type->nbMembers = count;
  if (count) {
    type->memberNames = (char **)gMallocArray(count, sizeof(char *));
    type->memberTypes = (scriptTypeDef **)gMallocArray(count, sizeof(scriptTypeDef *));
  }
  long long size = 0;
  int i = count;
  /* The list reads newest first: fill from the back for written order. */
  for (listDef *node = subTypeList; node; node = node->next) {
    memberPairDef *pair = (memberPairDef *)node->element;
    i--;
    type->memberNames[i] = pair->name;
    type->memberTypes[i] = pair->type;
    int m = memberSize(pair->type);
    // A struct adds up its members, a union takes the largest: members of 4, 8 and 12 bytes give
    // 24 or 12.
    if (kind == ZKS_STRUCT)
      size += m;
    else if (m > size)
      size = m;
    // The pair goes but its name stays, since it now belongs to the type.
    gFree(pair);
  }
  freeList(&subTypeList);
  type->size = limitSize(name, size);
  addToTypeTable(type);
  return type;
}

scriptTypeDef *addStructType(const char *name) { return addMemberType(name, ZKS_STRUCT); }
scriptTypeDef *addUnionType(const char *name) { return addMemberType(name, ZKS_UNION); }

void addToNameList(const char *name) { addElem(&nameList, gStrdup(name)); }

scriptTypeDef *addEnumType(const char *name) {
  scriptTypeDef *type = alreadyDefined(name);
  if (type) {
    freeListAndElems(&nameList, simpleFree);
    return type;
  }
  type = newType(name, ZKS_ENUM, 4);
  int count = nbElem(nameList);
  type->nbValues = count;
  if (count) type->valueNames = (char **)gMallocArray(count, sizeof(char *));
  int i = count;
  // The list starts with the newest name, so filling from the back restores written order: for
  // red, green, blue, the first node is blue and goes to position 2.
  for (listDef *node = nameList; node; node = node->next) type->valueNames[--i] = (char *)node->element;
  // The texts were moved into the type, so only the nodes are freed.
  freeList(&nameList);
  addToTypeTable(type);
  /* A name's value is its first position in the newest enumeration. */
  for (i = count - 1; i >= 0; i--) enumIndex[type->valueNames[i]] = {type, i};
  return type;
}

scriptTypeDef *addArrayType(const char *name, scriptTypeDef *elemType, int count) {
  scriptTypeDef *type = alreadyDefined(name);
  if (type) return type;
  // A count of -1 means an array without a stated length, which takes one word. Anything below
  // that is reported and treated as a length of 0.
  long long size = 4;
  if (count < -1) {
    zksErrorf(nuLine, "Type %s has a negative size.", name);
    count = 0;
  }
  // The product is formed in 64 bits: 10 elements of 4 bytes give 40, and a huge count reaches
  // limitSize without overflowing.
  if (count >= 0) size = (long long)count * (elemType ? elemType->size : 0);
  type = newType(name, ZKS_ARRAY, limitSize(name, size));
  type->elemCount = count;
  type->elemType = elemType;
  addToTypeTable(type);
  return type;
}

scriptTypeDef *checkAndAddArrayType(const char *name, scriptTypeDef *elemType, int count) {
  scriptTypeDef *type = getType(name);
  // An identical array type is reused without a message. Any other type under that name goes on to
  // addArrayType, which warns and returns the existing one.
  if (type && type->kind == ZKS_ARRAY && type->elemType == elemType && type->elemCount == count) return type;
  return addArrayType(name, elemType, count);
}

scriptTypeDef *arrayTypeOf(scriptTypeDef *elemType, int count) {
  // The name is derived from the shape, such as int[10] or int[], so equal shapes lead to the same
  // record and can be compared by pointer. The element type must not be null.
  char *name = count < 0 ? zksFormat("%s[]", elemType->name) : zksFormat("%s[%d]", elemType->name, count);
  scriptTypeDef *type = checkAndAddArrayType(name, elemType, count);
  gFree(name);
  return type;
}

scriptTypeDef *addFunctionType(const char *name, scriptTypeDef *returnType) {
  scriptTypeDef *type = alreadyDefined(name);
  if (!type) {
    /* A value of a function type is a code address: one word. */
    type = newType(name, ZKS_FUNCTION, 4);
    // Only the types of the parameters are kept, in written order, along with the result type.
    type->returnType = returnType;
    int count = nbElem(parameterList);
    type->nbParams = count;
    if (count) type->paramTypes = (scriptTypeDef **)gMallocArray(count, sizeof(scriptTypeDef *));
    int i = count;
    for (listDef *node = parameterList; node; node = node->next)
      type->paramTypes[--i] = ((scriptVariableDef *)node->element)->type;
    addToTypeTable(type);
  }
  // The parameters are used up even when the type already existed; otherwise they would be added
  // to those of the next function.
  freeListAndElems(&parameterList, freeVariable);
  parameterIndex.clear();
  return type;
}

// Drops names and members left over from an earlier declaration, so that a new one starts with
// empty lists.
void initTypeDef(void) {
  freeListAndElems(&nameList, simpleFree);
  freeListAndElems(&subTypeList, freePair);
}

// Gives -1 for a null argument, a type that is not a struct or an unknown member. When a name
// occurs twice, the first one counts.
static int memberIndex(const scriptTypeDef *type, const char *member) {
  if (!type || !member || type->kind != ZKS_STRUCT) return -1;
  for (int i = 0; i < type->nbMembers; i++)
    if (strcmp(type->memberNames[i], member) == 0) return i;
  return -1;
}

int getFieldPos(const scriptTypeDef *type, const char *member) {
  int index = memberIndex(type, member);
  if (index < 0) return -1;
  int offset = 0;
  // The offset adds up the same rounded sizes that addMemberType used for the whole struct, and
  // the two must agree. With members of 4, 12 and 4 bytes, the third lies at 16.
  for (int i = 0; i < index; i++) offset += memberSize(type->memberTypes[i]);
  return offset;
}

scriptTypeDef *getFieldType(const scriptTypeDef *type, const char *member) {
  int index = memberIndex(type, member);
  return index < 0 ? NULL : type->memberTypes[index];
}

int getTypesNumber(void) { return nbElem(typeList); }

// Positions follow the list, so they count from the newest type and shift whenever another is
// added.
scriptTypeDef *getNthGlobalType(int n) { return (scriptTypeDef *)getNthElem(&typeList, n); }

// Ownership of the types passes to the caller, and freeAll no longer sees them. Variables and
// functions still point to these types, so they must outlive any use of those records.
listDef *getAndFreeTypeList(void) {
  listDef *types = typeList;
  typeList = NULL;
  typeIndex.clear();
  enumIndex.clear();
  return types;
}

// The order of the names must follow the kinds from ZKS_BOOL to ZKS_FUNCTION, since the kind is
// used as an index; anything outside that range gets the fallback text.
const char *typeToString(int kind) {
  static const char *const names[] = {"bool",   "char",  "int",  "float",  "array",
                                      "struct", "union", "enum", "extern", "function"};
  return kind >= ZKS_BOOL && kind <= ZKS_FUNCTION ? names[kind - ZKS_BOOL] : "unknown type";
}

// The value is written only when the name is found, so a caller must check the returned type
// before using it.
scriptTypeDef *findEnumValue(const char *name, int *value) {
  auto found = enumIndex.find(name);
  if (found == enumIndex.end()) return NULL;
  *value = found->second.value;
  return found->second.type;
}

/* ------------------------------------------------------------------------
   Variables and functions
   ------------------------------------------------------------------------ */

void addToVarList(const char *name) { addElem(&nameList, gStrdup(name)); }

/* Puts a variable in front of a list and its index. */
static void addVariable(listDef **list, nameIndexDef &index, scriptVariableDef *variable) {
  addElem(list, variable);
  // Of two variables with one name, the newer replaces the older in the index, while both stay in
  // the list and are freed with it.
  index[variable->name] = variable;
}

void defineVariables(scriptTypeDef *type, int line) {
  /* nameList is newest first; putting each in front in that order leaves
     the declaration's names in written order at the front of the table. */
  for (listDef *node = nameList; node; node = node->next)
    addVariable(&globalList, globalIndex, zksNewVariable((const char *)node->element, type, ZKS_VAR_GLOBAL, line));
  // The names were copied into the variables, so here the texts are freed together with the nodes.
  freeListAndElems(&nameList, simpleFree);
}

void defineArrayVariable(const char *name, scriptTypeDef *type, int line) {
  // The array's name is passed in directly; names still waiting in nameList are dropped
  // afterwards.
  addVariable(&globalList, globalIndex, zksNewVariable(name, type, ZKS_VAR_GLOBAL, line));
  freeListAndElems(&nameList, simpleFree);
}

void defineLocalVariables(scriptTypeDef *type, int line) {
  for (listDef *node = nameList; node; node = node->next) {
    const char *name = (const char *)node->element;
    // Each accepted name enters the index at once, so "a, a" within one declaration is caught as
    // well. A rejected name is reported and creates no variable.
    if (lookup(pendingLocalIndex, name))
      zksErrorf(nuLine, "Local variable %s is already defined.", name);
    else if (lookup(parameterIndex, name))
      zksErrorf(nuLine, "Local variable %s is already defined as a parameter.", name);
    else
      addVariable(&pendingLocals, pendingLocalIndex, zksNewVariable(name, type, ZKS_VAR_LOCAL, line));
  }
  freeListAndElems(&nameList, simpleFree);
}

void defineLocalArrayVariable(const char *name, scriptTypeDef *type, int line) {
  addVariable(&pendingLocals, pendingLocalIndex, zksNewVariable(name, type, ZKS_VAR_LOCAL, line));
  freeListAndElems(&nameList, simpleFree);
}

scriptVariableDef *addToParameterList(scriptTypeDef *type, const char *name, int reference) {
  // A repeated name is reported but the parameter is still added, so the number of parameters
  // stays as written.
  if (lookup(parameterIndex, name)) zksErrorf(nuLine, "Parameter %s is already defined.", name);
  scriptVariableDef *parameter = zksNewVariable(name, type, ZKS_VAR_PARAM, nuLine);
  parameter->reference = reference;
  // The list owns the parameter until addFunction moves it into the function or addFunctionType
  // frees it.
  addVariable(&parameterList, parameterIndex, parameter);
  return parameter;
}

scriptFunctionDef *getFunction(const char *name) { return (scriptFunctionDef *)lookup(functionIndex, name); }

/* Moves a newest-first list of variables into a new array in written order. */
static scriptVariableDef **takeVariables(listDef **list, int *count) {
  *count = nbElem(*list);
  scriptVariableDef **array = NULL;
  if (*count) array = (scriptVariableDef **)gMallocArray(*count, sizeof(scriptVariableDef *));
  int i = *count;
  for (listDef *node = *list; node; node = node->next) array[--i] = (scriptVariableDef *)node->element;
  // Only the nodes are freed: the variables live on in the array, whose owner is now responsible
  // for them. An empty list gives a null array and a count of 0.
  freeList(list);
  return array;
}

// Turns the collected parameters and locals into a function, so both must have been declared
// before this call. A function whose name is taken is reported but still created, and later
// lookups find the new one.
scriptFunctionDef *addFunction(const char *name, scriptTypeDef *returnType, int external) {
  if (getFunction(name)) zksErrorf(nuLine, "Function %s is already defined.", name);
  scriptFunctionDef *function = (scriptFunctionDef *)gMalloc(sizeof(scriptFunctionDef));
  memset(function, 0, sizeof *function);
  function->name = gStrdup(name);
  function->returnType = returnType;
  function->external = external;
  function->params = takeVariables(&parameterList, &function->nbParams);
  function->locals = takeVariables(&pendingLocals, &function->nbLocals);
  // The lists have been emptied, so their indexes must be too, or the next function would see
  // these names as already defined.
  parameterIndex.clear();
  pendingLocalIndex.clear();
  // The array was allocated for exactly these locals, so it counts as full and the first
  // zksAddLocal enlarges it.
  function->localCapacity = function->nbLocals;
  /* Names left by a declaration the parser gave up on belong to nobody. */
  freeListAndElems(&nameList, simpleFree);
  if (external) zksSetExtFunction(function);
  addElem(&functionList, function);
  functionIndex[function->name] = function;
  return function;
}

scriptVariableDef *getGlobalVariable(const char *name, int line) {
  // The check must come before lookup, which cannot take a null name.
  if (!name) {
    zksWarningf(line, "getGlobalVariable with NULL name at line %d", line);
    return NULL;
  }
  return (scriptVariableDef *)lookup(globalIndex, name);
}

scriptVariableDef *getLocalVariable(scriptFunctionDef *function, const char *name, int line) {
  if (!name) {
    zksWarningf(line, "getLocalVariable for func %s with NULL name at line %d", function ? function->name : "", line);
    return NULL;
  }
  if (!function) return NULL;
  // The index is rebuilt only when another function is asked about, so repeated lookups while one
  // function is compiled stay cheap.
  if (function != indexedFunction) {
    /* Parameters first, then the declared locals, which lead the locals
       array (the generator appends its own after them). */
    localIndex.clear();
    // emplace keeps the first entry for a name, so a parameter takes precedence over a local with
    // the same name.
    for (int i = 0; i < function->nbParams; i++) localIndex.emplace(function->params[i]->name, function->params[i]);
    for (int i = 0; i < function->nbLocals && function->locals[i]->kind == ZKS_VAR_LOCAL; i++)
      localIndex.emplace(function->locals[i]->name, function->locals[i]);
    // This is set only after the index is complete, as it marks the entries as belonging to this
    // function.
    indexedFunction = function;
  }
  return (scriptVariableDef *)lookup(localIndex, name);
}

int getGlobalVariablesNumber(void) { return nbElem(globalList); }

scriptVariableDef *getNthGlobalVariable(int n) { return (scriptVariableDef *)getNthElem(&globalList, n); }

// This is the table itself and not a copy, so the caller may walk it but must not free it.
listDef *getGlobalVariableList(void) { return globalList; }

/* ------------------------------------------------------------------------
   Debug output
   ------------------------------------------------------------------------ */

void fprintFunction(FILE *file, const scriptFunctionDef *function, int indent) {
  // The width argument applied to an empty text prints the indentation as that many spaces.
  fprintf(file, "%*s%s %s(", indent, "", function->external ? "extern" : "script", function->name);
  for (int i = 0; i < function->nbParams; i++) {
    const scriptVariableDef *p = function->params[i];
    // The format is chosen by the flag: a reference parameter gets a leading ampersand. Both
    // formats take the same single argument.
    fprintf(file, p->reference ? "&%s, " : "%s, ", p->type ? p->type->name : "null");
  }
  if (function->nbParams == 0) fprintf(file, "null");
  fprintf(file, ") -> %s\n", function->returnType ? function->returnType->name : "void");
  for (int i = 0; i < function->nbLocals; i++) {
    const scriptVariableDef *v = function->locals[i];
    // The plus sign marks the variable that holds the function's result among the other locals.
    fprintf(file, "%*s%s", indent, "", v->kind == ZKS_VAR_RETURN ? "    +" : "    ");
    fprintf(file, v->reference ? "var:%s of type *%s, scope=[%d, %d]\n" : "var:%s of type %s, scope=[%d, %d]\n",
            v->name, v->type ? v->type->name : "null", v->firstUse, v->lastUse);
  }
}
