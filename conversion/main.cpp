#include <string_view>

#include "conversion/conversion_run.h"
#include "conversion/information_request.h"
#include "filesafety/run_end.h"
#include "platform/console.h"
#include "support/screen_writer.h"

int main(int argc, char** argv) {
  const std::string_view argument = argc > 1 ? argv[1] : "";
  descfix::StartRunTime();
  if (descfix::AnswerInformationRequest(argument)) {
    descfix::EndRun(0);
  }
  descfix::platform::StartConsole();
  descfix::InitScreenWriter();
  descfix::RunConversion(argument);
}
