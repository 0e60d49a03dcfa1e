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

const MechanicalSystemWindowMaker::Maker& MechanicalSystemWindowMaker::maker() {
    return windowMaker();
}
