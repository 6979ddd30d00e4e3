// The summary of how each list of a run over several lists ended.
#pragma once

#include <cstddef>
#include <cstdint>

#include "run_end/refusal.h"
#include "run_end/run_end.h"
#include "support/growing_array.h"
#include "support/text.h"

namespace descfix {

// How each list of a run over two lists or more ended, told once the run is over: "2 of 5 lists
// converted." (or checked, as `done` says) and, for a run told on the screen, a line for each list
// that was not, with its name whole and the message it got; a run told off the screen has told
// those already, and a quiet one that refused none says nothing (refusal.h). A single list's
// screen tells how it ended.
class RunSummary final : public Epilogue {
 public:
  explicit RunSummary(const char* done) : done_(done) {}

  // `refusal` is empty for a list that was converted, or checked. `ListName` is the argument
  // that named it, which lives as long as the run.
  void Add(const char* ListName, const Refusal& refusal);
  // Whether the argument names a list to take next (an empty one names none); each list after
  // the first begins on a screen of its own.
  bool BeginList(const char* argument) const;
  std::size_t Lists() const { return lists_; }
  bool AllDone() const { return refused_.Size() == 0; }
  void Write() const override;

 private:
  // A refusal's message is a text, which is copied as a text copies itself, not as bytes.
  struct Refused {
    const char* name;
    char message[Text::kCapacity];
    std::uint8_t messageLength;
    bool aboutTheList;
    int reason;
  };

  const char* done_;
  GrowingArray<Refused> refused_;
  std::size_t lists_ = 0;
};

}  // namespace descfix
