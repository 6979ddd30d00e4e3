#pragma once

#include <cstddef>
#include <cstdint>

#include "filesafety/run_end.h"
#include "support/growing_array.h"
#include "support/text.h"

namespace descfix {

// How each list of a run ended, told once the run is over: "2 of 5 lists converted." (or
// checked, as `done` says) and a line for each list that was not, with its name as its screen
// shows it and the message it got.
class RunSummary final : public Epilogue {
 public:
  explicit RunSummary(const char* done) : done_(done) {}

  // `refusal` is empty for a list that was converted, or checked.
  void Add(const Text& ListName, const Text& refusal);
  std::size_t Lists() const { return lists_; }
  bool AllDone() const { return refused_.Size() == 0; }
  void Write() const override;

 private:
  struct Refused {
    char name[Text::kCapacity];
    char message[Text::kCapacity];
    std::uint8_t nameLength;
    std::uint8_t messageLength;
  };

  const char* done_;
  GrowingArray<Refused> refused_;
  std::size_t lists_ = 0;
};

}  // namespace descfix
