// The turn machine: one step per NextTimer tick (roll, weather, buy for
// each player), the buy phase and the end of a turn.
#include "app/VarnixU.h"

#include <span>

#include "engine/rules/Prices.h"

namespace {

using varnix::CO2;
using varnix::MINERAL;
using varnix::SUN;
using varnix::WATER;

// ---- The weather table

// The part counters that size the income.
enum class Counter { Leaves, OpenRoots, MineralRoots, OpenShoots };

// One kind of income of a weather: the counter that sizes it and the token
// it pays per counted part.
struct Income {
    Counter Count = Counter::Leaves;
    std::int32_t Token = 0;
};

struct WeatherRow {
    const char* Message = nullptr;
    TabfWav* TForm1::*Sound = nullptr;
    Income Incomes[3];
    int IncomeCount = 0;
};

constexpr WeatherRow SunshineRow{"Sunshine!", &TForm1::SunWav, {{Counter::Leaves, SUN}}, 1};
constexpr WeatherRow RainRow{"Rain!",
                             &TForm1::RainWav,
                             {{Counter::OpenRoots, WATER}, {Counter::MineralRoots, MINERAL}},
                             2};
constexpr WeatherRow WindRow{"Wind!", &TForm1::WindWav, {{Counter::OpenShoots, CO2}}, 1};
constexpr WeatherRow SunAndRainRow{"Sun and Rain!",
                                   &TForm1::SunRainWav,
                                   {{Counter::Leaves, SUN},
                                    {Counter::OpenRoots, WATER},
                                    {Counter::MineralRoots, MINERAL}},
                                   3};

// The count of a counter for player p, each counted part flashed.
std::int32_t CountWithFlash(TForm1& form, Counter counter, int p) {
    switch (counter) {
    case Counter::Leaves: return form.CountLeaves(p, true);
    case Counter::OpenRoots: return form.CountOpenRoots(p, true);
    case Counter::MineralRoots: return form.CountMineralRoots(p, true);
    case Counter::OpenShoots: return form.CountOpenShoots(p, true);
    }
    return 0;
}

// The row of a die face, or null for a face outside 1..6.
const WeatherRow* WeatherOf(std::int32_t face) {
    switch (face) {
    case 1: return &SunshineRow;
    case 2: return &RainRow;
    case 3: return &WindRow;
    case 4: return &WindRow;
    case 5: return &SunAndRainRow;
    case 6: return &RainRow;
    default: return nullptr;
    }
}

// The pause at the end of each weather step (30,000 iterations).
constexpr std::int32_t AfterWeatherDelay = 3000000;

const char* const FirstStemPrompt = "CLICK on the YELLOW STEM (on the left-hand side) to BUY it.";

// ---- The computer's timers at the moments the turn machine switches them

struct TimerSwitch {
    TTimer* TForm1::*Timer;
    bool On;
};
using TimerMoment = std::span<const TimerSwitch>;

// In the order in which they are switched.
constexpr TimerSwitch RollStepForComputer[] = {{&TForm1::ComputerRollTimer, true}};
constexpr TimerSwitch RollStepForPerson[] = {{&TForm1::ComputerRollTimer, false}};
constexpr TimerSwitch ThirdWeatherStep[] = {{&TForm1::ComputerRollTimer, false}};
constexpr TimerSwitch BuyStepForComputer[] = {
    {&TForm1::ComputerBuyTimer, true},     {&TForm1::ComputerLayTimer, false},
    {&TForm1::ComputerEndTurnTimer, false}, {&TForm1::ComputerUnbuyTimer, false},
    {&TForm1::ComputerUnbuy2Timer, false},
};
constexpr TimerSwitch BuyStepForPerson[] = {
    {&TForm1::ComputerBuyTimer, false},    {&TForm1::ComputerLayTimer, false},
    {&TForm1::ComputerEndTurnTimer, false}, {&TForm1::ComputerUnbuyTimer, false},
    {&TForm1::ComputerUnbuy2Timer, false},
};
constexpr TimerSwitch EndOfTurn[] = {
    {&TForm1::ComputerEndTurnTimer, false},
    {&TForm1::ComputerLayTimer, false},
};

void SwitchTimers(TForm1& form, TimerMoment moment) {
    for (const TimerSwitch& s : moment) {
        (form.*s.Timer)->Enabled = s.On;
    }
}

void MarkActivePanel(TPanel* active, TPanel* other) {
    active->BorderStyle = bsSingle;
    active->BorderWidth = 4;
    other->BorderStyle = bsNone;
    other->BorderWidth = 0;
}

}  // namespace

void TForm1::NextTimerTimer(TObject*) {
    // A one-shot trigger: whatever needs the next step switches it on again.
    NextTimer->Enabled = false;
    const bool opening = GameState.OpeningRound;
    switch (GameState.Phase) {
    case varnix::Player1Roll:
        if (!Rolling && !opening) RollStep(1);
        break;
    case varnix::Player1Weather:
        if (!opening) WeatherStep(1);
        break;
    case varnix::Player1Buy:
        BuyStep(1);
        break;
    case varnix::Player2Roll:
        if (!Rolling && !opening) RollStep(2);
        break;
    case varnix::Player2Weather:
        if (!opening) WeatherStep(2);
        break;
    case varnix::Player2Buy:
        BuyStep(2);
        break;
    default:
        // A won game, or a phase that only a damaged saved game brings.
        break;
    }
}

void TForm1::RollStep(int p) {
    if (GameState.RollNumber == 1) {
        ShowPlayerTurn(p);
    } else {
        ShowBigMessage("");
    }
    SetPlayerInstruction(p, RollPrompt);
    ShowRollControls();
    // Only a computer roller's timer rolls: a side just handed to a person
    // is not rolled for once more.
    SwitchTimers(*this, GameState.IsComputer[p - 1] ? RollStepForComputer : RollStepForPerson);
    // The roll goes on with RollButtonClick; its last frame switches
    // NextTimer on again.
}

void TForm1::WeatherStep(int p) {
    if (p == 1) SetInstruction("");
    ShowDiceFace(DiceFace);

    if (const WeatherRow* row = WeatherOf(DiceFace)) {
        ShowBigMessage(row->Message);
        if (WeatherSoundOn) (this->*row->Sound)->Play();
        // Every count, with its flashes, before the first token.
        std::int32_t counts[3] = {0, 0, 0};
        for (int i = 0; i < row->IncomeCount; ++i) {
            counts[i] = CountWithFlash(*this, row->Incomes[i].Count, p);
        }
        for (int i = 0; i < row->IncomeCount; ++i) {
            for (std::int32_t n = 0; n < counts[i]; ++n) {
                AddResource(p, row->Incomes[i].Token);
            }
        }
    }
    Delay(AfterWeatherDelay);

    if (GameState.RollNumber >= 3) {
        GameState.RollNumber = 1;
        GameState.Phase = p == 1 ? varnix::Player1Buy : varnix::Player2Buy;
        SwitchTimers(*this, ThirdWeatherStep);
    } else {
        GameState.RollNumber = GameState.RollNumber + 1;
        GameState.Phase = p == 1 ? varnix::Player1Roll : varnix::Player2Roll;
    }
    NextTimer->Enabled = true;
}

void TForm1::BuyStep(int p) {
    if (!GameState.HasStem[p - 1]) {
        SetPlayerInstruction(p, FirstStemPrompt);
    } else if (varnix::CanBuyAny(GameState, p)) {
        SetPlayerInstruction(p, BuyPrompt);
    } else {
        SetPlayerInstruction(p, CannotBuyPrompt);
    }
    RefreshPartImages(p);
    StartBuyPhase();
    if (GameState.IsComputer[p - 1]) {
        SwitchTimers(*this, BuyStepForComputer);
    } else {
        SwitchTimers(*this, BuyStepForPerson);
    }
    // The buy phase lasts until EndButtonClick.
}

void TForm1::StartBuyPhase() {
    BuyingAllowed = true;
    EmptyHand();
    const std::int32_t phase = GameState.Phase;
    const bool computerBuys = (phase == varnix::Player1Buy && GameState.IsComputer[0]) ||
                              (phase == varnix::Player2Buy && GameState.IsComputer[1]);
    // The computer ends its turn by itself: "End Turn" is not offered, as
    // the roll controls leave it, also when a person's buy phase was just
    // handed to the computer.
    DiceLabel->Visible = computerBuys;
    EndButton->Visible = !computerBuys;
    EndButton->Enabled = !computerBuys;
}

void TForm1::EndButtonClick(TObject*) {
    if (SoundOn) ClickWav->Play();
    EndButton->Enabled = false;
    SwitchTimers(*this, EndOfTurn);

    // A part in hand and a selected first cell stay as they are; the next
    // buy phase drops them.
    if (GameState.OpeningRound && GameState.Phase == varnix::Player1Buy) {
        GameState.Phase = varnix::Player2Buy;
        ShowPlayerTurn(2);
        NextTimer->Enabled = true;
    } else if (GameState.Phase == varnix::Player1Buy) {
        GameState.Phase = varnix::Player2Roll;
        BuyingAllowed = false;
        NextTimer->Enabled = true;
        MarkActivePanel(Player2Panel, Player1Panel);
    } else if (GameState.Phase == varnix::Player2Buy) {
        GameState.Phase = varnix::Player1Roll;
        GameState.OpeningRound = false;
        BuyingAllowed = false;
        NextTimer->Enabled = true;
        MarkActivePanel(Player1Panel, Player2Panel);
    }
}
