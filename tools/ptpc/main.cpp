// ptpc: prints the records that the library reads from Print Schema
// documents, and says whether a document loads.
#include <unistd.h>

#include <cstdio>

#include "output.h"
#include "tool.h"

int main(int argc, char** argv) {
  static ptpc::Output out(STDOUT_FILENO);
  int status = ptpc::RunTool(argc, argv, out, stderr);
  return ptpc::Finish(out, status, stderr);
}
