/*
 * Each pass-on call runs the next stage by index; after the last stage, the line goes to the wire.
 */
#include "input/command_pipeline.h"

void command_pipeline::run(size_t at, std::string_view line) const {
  if (at == stages_.size()) {
    if (wire_) wire_(line);
    return;
  }
  stages_[at](line, [this, at](std::string_view next) { run(at + 1, next); });
}
