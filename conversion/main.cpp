/*
 * Hands the command line to RunProgram, which never returns, so main sets no exit status.
 */
#include "conversion/program.h"
#include "system/process.h"

int main(int argc, char** argv) {
  descfix::RunProgram(descfix::platform::ProgramArguments(argc, argv));
}
