// The "extract" operation: serving a documentation page of the archive into the frames.
#pragma once

#include "platform/shared_string.h"

struct Request;

// What one "extract" request decides about its page; made by handleExtract, read and completed
// by the rewriting step (pages/rewrite.h). One record per call.
struct ExtractState {
  SharedString anchorParam;  // text after "m=" in the file when the read was retried without it
  SharedString refererUrl;   // URL of the referring page
  SharedString refererFile;  // file of the referring extract request, lower case, "/" as blanks
  SharedString pageWords;    // the request's file, lower case, "/" and "\" as blanks
  char refererType = 'o';    // information-type letter of refererFile
  char pageType = 'o';       // information-type letter of pageWords
  int reframeWanted = 1;     // answer with the frameset page of the page's type
  int syncWanted = 1;        // give the page a synchronisation refresh or sync icon
  int bannerWanted = 1;      // let the synchronisation also switch the banner frame
  int notMsieMode = 0;       // 1: forms for browsers other than Internet Explorer
  int noFrameMode = 0;       // the page is shown outside the frames and gets a base reference
  int isFrameset = 0;        // the page is a frameset

  // Set by the rewriting step.
  int isHeaderFile = 0;     // the file ends in ".h" or ".hpp"
  int hasNode = 0;          // the node word, read as a number, is above 0
  int linkDepth = 0;        // path levels from the page's URL up to the op word, plus one
  SharedString bannerName;  // relative op word of the synchronisation link
  SharedString syncText;    // refresh or icon text to insert; empty when none
  SharedString syncRules;   // insertion rules for syncText
};

// The information-type letter (t c r u b s g o) of a document path. Lower-cases the path and
// turns its "/" and "\" into blanks in place; callers pass a copy.
char infoTypeOf(SharedString& path);

// Whether the letter is one of the six types that have a frameset and a banner page.
bool isTypedLetter(char letter);

// Decides from the two information types whether the page is reframed, synchronised and
// switches the banner; clears the flags of the state accordingly.
void decideReframe(ExtractState& state);

// The op-word variants: "ExtractN" and "ExtractNF" show the page outside the frames, "ExtractS"
// gives browsers other than Internet Explorer the Internet Explorer forms. May zero the
// request's backslashCount.
void applyOpWordVariants(Request& request, ExtractState& state);

// The "extract" operation: answers with a message page, hands over to the project-file page,
// the image operation or the frameset page, or writes the page itself to standard output and
// leaves the request with target "noframe" and an empty body. Reads globalConfig's docRoot,
// zipName, navName, tchName, notMsie and programFile, and the request's referer and fetchDest.
void handleExtract(Request& request);
