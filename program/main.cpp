// The program's entry: the arguments handed to RunProgram.
#include "program/program.h"
#include "system/process.h"

int main(int argc, char** argv) {
  descfix::RunProgram(descfix::system::ProgramArguments(argc, argv));
}
