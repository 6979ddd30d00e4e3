#include "conversion/program.h"

int main(int argc, char** argv) {
  descfix::RunProgram(argc > 1 ? argv[1] : "");
}
