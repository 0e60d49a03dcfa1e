#include "mechanical/MechanicalSystemWindow.h"

namespace {
MechanicalSystemWindowMaker::Maker& windowMaker() {
    static MechanicalSystemWindowMaker::Maker maker;
    return maker;
}
} // namespace

void MechanicalSystemWindowMaker::set(Maker maker) {
    windowMaker() = std::move(maker);
}

std::unique_ptr<MechanicalSystemWindow> MechanicalSystemWindowMaker::make(clsPL2MechanicalSystem& owner) {
    return windowMaker() ? windowMaker()(owner) : nullptr;
}
