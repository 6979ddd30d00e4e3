#include <cstddef>

#include "conversion/program.h"

int main(int argc, char** argv) {
  const std::size_t count = argc > 1 ? static_cast<std::size_t>(argc - 1) : 0;
  descfix::RunProgram({count != 0 ? argv + 1 : argv, count});
}
