// The summary of how each list of a run over several lists ended.
#pragma once

#include <cstddef>
#include <cstdint>

#include "run_end/list_end.h"
#include "run_end/refusal.h"
#include "run_end/run_end.h"
#include "support/growing_array.h"
#include "support/text.h"

namespace descfix {

// How each list of a run over two lists or more ended, told once the run is over: "3 converted,
// 294 left as they were, 2 refused." (for the check "1 would change, 2 would not, 1 could not be
// checked.") and, for a run told on the screen, a line for each list that was not converted, with
// its name whole and the message it got; a run told off the screen has told those already, and a
// quiet one that changed no list and refused none says nothing (refusal.h). A single list's
// screen tells how it ended; below the screen of one that was refused, its line gives the reason
// too. A verbose run gets a line for each list as it ends.
class RunSummary final : public Epilogue {
 public:
  enum class Kind { kConversion, kCheck };
  explicit RunSummary(Kind kind) : kind_(kind) {}

  // `listName` is the argument that named the list, which lives as long as the run.
  void Add(const char* listName, const ListEnd& end);
  // Whether the argument names a list to take next (an empty one names none); each list after
  // the first begins on a screen of its own.
  bool BeginList(const char* argument) const;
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

  void PutCount(ErrorLines& out) const;

  Kind kind_;
  GrowingArray<Refused> refused_;
  std::size_t lists_ = 0;
  std::size_t changed_ = 0;
};

}  // namespace descfix
