// The project-file page ("qcf").
#pragma once

struct Request;

// Fills the request's body with catalog message 22 for the project file the request names
// (file words "name$directory" or a bare name), with a refresh or sync icon that brings the
// tree to the project's node; the target becomes "content". Cuts the request's file at "$".
// The form of the synchronisation follows globalConfig.notMsie.
void handleProjectFile(Request& request);
