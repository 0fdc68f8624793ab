// The dispatch: op codes to the handlers of the pages and the samples.
#pragma once

struct Request;

// Calls the handler of the request's op code, or makes message 5 with target "content".
void dispatchOperation(Request& request);
