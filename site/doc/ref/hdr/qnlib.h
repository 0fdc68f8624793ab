/* qnlib.h: common declarations of the Quenterra class libraries. */
#ifndef QNLIB_H
#define QNLIB_H

#define QNLIB_VERSION 400

typedef unsigned long QnSize;

/* Answers the library version, QNLIB_VERSION of the library that is linked in. */
int qnLibraryVersion(void);

#endif
