#pragma once

/// Window sizes are kept in the designer's twips and shown at 15 twips a pixel.
constexpr int twips(int value) {
    return value / 15;
}
