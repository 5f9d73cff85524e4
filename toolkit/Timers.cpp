// Timers: the model side. The back end decides when they tick.
#include "toolkit/Impl.h"

using namespace vcl_detail;

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), impl_(std::make_unique<TimerImpl>(this)) {
    Back().TimerCreated(impl_.get());
}

TTimer::~TTimer() {
    OnTimer = nullptr;
    Back().TimerDestroyed(impl_.get());
}

bool TTimer::GetEnabled() const { return impl_->enabled; }
void TTimer::SetEnabled(bool value) {
    // Switching on a timer that is on changes nothing: its interval runs on.
    if (value == impl_->enabled) return;
    impl_->enabled = value;
    Back().TimerRestart(impl_.get());
}

std::int32_t TTimer::GetInterval() const { return impl_->interval; }
void TTimer::SetInterval(std::int32_t value) {
    if (value == impl_->interval) return;
    impl_->interval = value;
    if (impl_->enabled) Back().TimerRestart(impl_.get());
}
