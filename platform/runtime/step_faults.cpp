// SPDX-License-Identifier: GPL-3.0-or-later
// The test seam that fails the k-th file step of one kind.
#include "platform/runtime/step_faults.h"

#include <utility>

namespace belvora::runtime {

// Holds planned failures in static state shared by the whole process: a test sets them, and the
// file code asks the on... methods for an error number before it acts. Step faults, torn writes
// and flush failures are independent, so arming one leaves the others in force until disarm().
bool StepFaults::armed_ = false;
FileStep StepFaults::step_ = FileStep::Bind;
int StepFaults::nth_ = 0;
int StepFaults::number_ = 0;
int StepFaults::seen_ = 0;
std::size_t StepFaults::tearBytes_ = 0;
int StepFaults::tearNumber_ = 0;
int StepFaults::tears_ = 0;
int StepFaults::flushNumber_ = 0;
std::function<void()> StepFaults::before_;

void StepFaults::arm(FileStep step, int nth, int number)
{
    armed_ = true;
    step_ = step;
    nth_ = nth;
    number_ = number;
    seen_ = 0;
}

void StepFaults::tearWrites(std::size_t bytes, int number, int count)
{
    tearBytes_ = bytes;
    tearNumber_ = number;
    tears_ = count;
}

void StepFaults::disarm()
{
    // The remaining fields keep old values, which are read only once armed again.
    armed_ = false;
    seen_ = 0;
    tears_ = 0;
    flushNumber_ = 0;
    before_ = nullptr;
}

void StepFaults::beforeRecordWrite(std::function<void()> action)
{
    before_ = std::move(action);
}

void StepFaults::failFlushes(int number)
{
    flushNumber_ = number;
}

int StepFaults::onFlush()
{
    return flushNumber_;
}

int StepFaults::onRecordWrite(std::size_t& size)
{
    if (before_) {
        // Emptied before the call, so an action that itself writes a record does not run again.
        const std::function<void()> action = std::move(before_);
        before_ = nullptr;
        action();
    }
    if (tears_ == 0)
        return 0;
    --tears_;
    // With 10 bytes and a count of 2, two 64-byte writes get sizes 10 and 0.
    size = size < tearBytes_ ? size : tearBytes_;
    // The writes after the first store nothing.
    tearBytes_ = 0;
    return tearNumber_;
}

int StepFaults::onStep(FileStep step)
{
    if (!armed_ || step != step_)
        return 0;
    ++seen_;
    // Equality fails one step only: with nth 2, steps return 0, number_, 0.
    return seen_ == nth_ ? number_ : 0;
}

int StepFaults::seen()
{
    return seen_;
}

} // namespace belvora::runtime
