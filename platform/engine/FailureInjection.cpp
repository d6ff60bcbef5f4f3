// The failure plan of the tests and the hooks the engine's writes pass through.
#include "platform/engine/FailureInjection.h"

#include "platform/engine/EngineInternal.h"

#include <stdexcept>

namespace engine {

namespace impl {

std::atomic<bool> gFailurePlanArmed{false};

namespace {

struct PlanState {
    int writes = 0;
    int failAt = 0;  // 0: no write fails
    bool failCommit = false;
    bool fired = false;
};
PlanState gPlan;

[[noreturn]] void injected(const char* source) {
    gPlan.fired = true;
    fail(engine_error::IoError, source, QStringLiteral("Injected failure: disk I/O error"));
}

}  // namespace

void plannedWrite(const char* source) {
    // The count goes up before it is compared, so writes number from 1 and a failAt of 0 never
    // matches. With failAt 3, writes 1 and 2 pass, the third throws and the fourth passes.
    if (++gPlan.writes == gPlan.failAt)
        injected(source);
}

void plannedCommit(const char* source) {
    if (gPlan.failCommit) {
        // Cleared before the throw, so a second try at the commit passes.
        gPlan.failCommit = false;
        injected(source);
    }
}

}  // namespace impl

FailurePlan::FailurePlan() {
    // One atomic step tests and sets the flag, so a second plan throws before it can reset the
    // counts of the first.
    if (impl::gFailurePlanArmed.exchange(true))
        throw std::logic_error("a failure plan is already armed");
    impl::gPlan = {};
}

FailurePlan::~FailurePlan() {
    // Reset while still armed, since a new plan may start once the flag drops.
    impl::gPlan = {};
    impl::gFailurePlanArmed.store(false);
}

void FailurePlan::failWrite(int n) {
    impl::gPlan = {};
    impl::gPlan.failAt = n;
}

void FailurePlan::failCommit() {
    impl::gPlan = {};
    impl::gPlan.failCommit = true;
}

int FailurePlan::writesSeen() const { return impl::gPlan.writes; }
bool FailurePlan::fired() const { return impl::gPlan.fired; }

}  // namespace engine
