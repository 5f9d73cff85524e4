// The players' token lists, the part counters with their flashes, and the
// busy-wait pacing of the GUI thread.
#include "app/VarnixU.h"

#include "engine/rules/Grid.h"

namespace {

// The scratch value of Delay's loop. Being volatile, every store is a real
// write that the optimiser must keep, so the loop cannot be dropped.
volatile std::int32_t DelayScratch = 0;

}  // namespace

void TForm1::Delay(std::int32_t n) {
    // The wait is measured in iterations, not in time: no clock is read and
    // no message is handled while it runs.
    const std::int32_t iterations = n / 100;
    for (std::int32_t i = 0; i < iterations; ++i) {
        // i * i in unsigned arithmetic: the square wraps instead of
        // overflowing for large i.
        const auto u = static_cast<std::uint32_t>(i);
        DelayScratch = static_cast<std::int32_t>(u * u);
    }
    if (iterations > 0) {
        DelayIterations += static_cast<std::uint64_t>(iterations);
    }
}

void TForm1::AddResource(int p, std::int32_t kind) {
    // A token that does not fit into a full list is not stored; the labels
    // and the pause follow all the same.
    varnix::AppendToken(GameState, p, kind);
    UpdateResourceLabels();
    Delay(AddDelay);
}

bool TForm1::RemoveResource(int p, std::int32_t kind) {
    const bool removed = varnix::RemoveToken(GameState, p, kind);
    UpdateResourceLabels();
    Delay(RemoveDelay);
    return removed;
}

template <class Condition>
std::int32_t TForm1::CountParts(int p, bool flash, bool flashes, Condition condition) {
    std::int32_t n = 0;
    const varnix::Part* parts = GameState.Parts[varnix::PlayerIndex(p)];
    const std::int32_t used = varnix::UsedParts(GameState, p);
    for (std::int32_t i = 0; i < used; ++i) {
        const varnix::Part& part = parts[i];
        if (!condition(part)) {
            continue;
        }
        ++n;
        if (flash && flashes) {
            FlashCol = part.EndCol;
            FlashRow = part.EndRow;
            DrawBoard();
            if (SoundOn) BloopWav->Play();
            Delay(FlashDelay);
            FlashCol = -1;
            FlashRow = -1;
            DrawBoard();
            Delay(FlashDelay / 2);
        }
    }
    return n;
}

std::int32_t TForm1::CountLeaves(int p, bool flash) {
    return CountParts(p, flash, true,
                      [](const varnix::Part& part) { return part.Kind == varnix::LEAF; });
}

std::int32_t TForm1::CountStems(int p, bool flash) {
    return CountParts(p, flash, true,
                      [](const varnix::Part& part) { return part.Kind == varnix::STEM; });
}

std::int32_t TForm1::CountOpenStems(int p, bool flash) {
    return CountParts(p, flash, true, [](const varnix::Part& part) {
        return part.Kind == varnix::STEM && part.OpenEnd;
    });
}

std::int32_t TForm1::CountFreeOpenStems(int p, bool flash) {
    return CountParts(p, flash, true, [this, p](const varnix::Part& part) {
        return part.Kind == varnix::STEM && part.OpenEnd &&
               !varnix::HasFruitAt(GameState, p, part.EndCol, part.EndRow);
    });
}

std::int32_t TForm1::CountStems2(int p, bool flash) {
    return CountParts(p, flash, true,
                      [](const varnix::Part& part) { return part.Kind == varnix::STEM; });
}

std::int32_t TForm1::CountOpenRoots(int p, bool flash) {
    return CountParts(p, flash, true, [](const varnix::Part& part) {
        return part.Kind == varnix::ROOT && part.OpenEnd;
    });
}

std::int32_t TForm1::CountOpenShoots(int p, bool flash) {
    return CountParts(p, flash, true, [](const varnix::Part& part) {
        return part.Kind != varnix::ROOT && part.OpenEnd;
    });
}

std::int32_t TForm1::CountMineralRoots(int p, bool flash) {
    // Takes the flash option and never flashes.
    return CountParts(p, flash, false, [](const varnix::Part& part) {
        return part.Kind == varnix::ROOT && part.MineralFound;
    });
}

std::int32_t TForm1::CountFruit(int p, bool flash) {
    return CountParts(p, flash, true,
                      [](const varnix::Part& part) { return part.Kind == varnix::FRUIT; });
}
