#include "conversion/program.h"

#include "conversion/conversion_run.h"
#include "conversion/information_request.h"
#include "filesafety/run_end.h"
#include "platform/console.h"
#include "support/screen_writer.h"

namespace descfix {

void RunProgram(std::string_view argument) {
  StartRunTime();
  if (AnswerInformationRequest(argument)) {
    EndRun(0);
  }
  platform::StartConsole();
  InitScreenWriter();
  RunConversion(argument);
}

}  // namespace descfix
