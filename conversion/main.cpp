#include "conversion/conversion_run.h"
#include "filesafety/run_end.h"
#include "platform/console.h"
#include "support/screen_writer.h"

int main(int argc, char** argv) {
  descfix::StartRunTime();
  descfix::platform::StartConsole();
  descfix::InitScreenWriter();
  descfix::RunConversion(argc > 1 ? argv[1] : "");
}
