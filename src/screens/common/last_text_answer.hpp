#pragma once
// What was worked out from the last text asked about, kept while the texts
// asked about are the same stored text. Records loaded together share one
// stored text per distinct value (a date is held once for all its
// transactions), and a walk meets them in runs, so most questions are
// answered without reading the text again.
#include "ledger/store/shared_text.hpp"

#include <string_view>

namespace quavel::screens {

template <class Answer>
class LastTextAnswer {
public:
    // `work(std::string_view)` runs only for a text other than the last one.
    template <class Work>
    const Answer& of(const ledger::SharedText& text, Work&& work) {
        if (!known_ || !text.sharesWith(last_)) {
            last_ = text;
            known_ = true;
            answer_ = work(text.view());
        }
        return answer_;
    }

private:
    ledger::SharedText last_;
    bool known_ = false;
    Answer answer_{};
};

} // namespace quavel::screens
