/* Work shared among short-lived threads in equal parts of a range: how many
   parts a job of n items is worth on the processors this thread may run on,
   where each part starts, and running them all. The parts must write
   disjoint places and allocate nothing (the tracked allocator is not shared
   between threads), so that what they make does not depend on how many
   there are or how they run. A thread that cannot be started is never a
   failure: its part runs on the calling thread. */
#ifndef WORKPARTS_H
#define WORKPARTS_H

/* The most parts a job is cut into. */
#define WORK_PARTS_MAX 8

/* One part per processor this thread may run on, as many as n items make
   worth it at perPart items each at the least, from 1 to WORK_PARTS_MAX. */
int workParts(long long n, long long perPart);

/* The start of part `part` of `parts` equal parts of n items. */
int workPartStart(int n, int part, int parts);

/* Runs work(context, part, parts) for every part (1 to WORK_PARTS_MAX),
   part 0 on the calling thread and each other on a thread of its own, and
   returns when all are done. */
void runWorkParts(int parts, void (*work)(void *context, int part, int parts), void *context);

#endif
