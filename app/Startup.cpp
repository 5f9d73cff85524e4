// The main window's one-time set-up at its first activation, and its
// destruction at the end of the run.
#include <cstdint>
#include <ctime>

#include "app/VarnixU.h"
#include "engine/rules/Random.h"

TForm1::~TForm1() {
    // Nothing of the game may run while the window and its components are
    // taken down: the form's own events go first.
    OnActivate = nullptr;
    OnPaint = nullptr;
    OnResize = nullptr;

    // The text members.
    RollPrompt.clear();
    BuyPrompt.clear();
    CannotBuyPrompt.clear();
    for (String& prompt : FirstClickPrompts) prompt.clear();
    for (String& prompt : SecondClickPrompts) prompt.clear();
    FileName.clear();
    // TForm's destructor then destroys the window and its components.
}

// Runs at every activation of the main window; only the first does
// anything. A picture that cannot be loaded throws out of here: the
// toolkit's event dispatch shows the exception, and since Activated is
// already set the set-up is never tried again: the program runs on with
// what it had reached.
void TForm1::FormActivate(TObject*) {
    if (Activated) return;
    // Set before anything else, so that the activations that come while
    // the set-up is still running (the first game's options dialog
    // closing, the box of a failed picture load) return at once.
    Activated = true;

    // One seed per run, from the clock in seconds.
    varnix::SeedRandom(static_cast<std::uint32_t>(std::time(nullptr)));

    Grid.CellWidth = 48;
    Grid.CellHeight = 48;
    Grid.ColCount = 20;
    Grid.RowCount = 40;
    Grid.GroundRow = 25;

    // The off-screen board: 4000 / 3 = 1333 by 1040 pixels.
    BoardBitmap = std::make_unique<TBitmap>();
    BoardBitmap->Width = ((Grid.CellWidth + 2) * Grid.ColCount * 4) / 3;
    BoardBitmap->Height = ((Grid.CellHeight + 4) * Grid.RowCount) / 2;

    // The pictures, in three groups: every bitmap of a group is created
    // before the first of them is loaded.
    for (auto& bitmap : TokenBitmaps) bitmap = std::make_unique<TBitmap>();
    MineralBitmap = std::make_unique<TBitmap>();
    TokenBitmaps[0]->LoadFromFile("Sun23.bmp");
    TokenBitmaps[1]->LoadFromFile("Water23.bmp");
    TokenBitmaps[2]->LoadFromFile("CO223.bmp");
    TokenBitmaps[3]->LoadFromFile("Mineral23.bmp");
    MineralBitmap->LoadFromFile("Mineral48.bmp");

    for (auto& bitmap : DiceBitmaps) bitmap = std::make_unique<TBitmap>();
    for (auto& bitmap : DiceGlowBitmaps) bitmap = std::make_unique<TBitmap>();
    DiceBitmaps[varnix::Sunshine]->LoadFromFile("dice_sun64.bmp");
    DiceBitmaps[varnix::Rain]->LoadFromFile("dice_rain64.bmp");
    DiceBitmaps[varnix::Wind]->LoadFromFile("dice_wind64.bmp");
    DiceBitmaps[varnix::SunAndRain]->LoadFromFile("dice_sunrain64.bmp");
    DiceGlowBitmaps[varnix::Sunshine]->LoadFromFile("dice_sunglow64.bmp");
    DiceGlowBitmaps[varnix::Rain]->LoadFromFile("dice_rainglow64.bmp");
    DiceGlowBitmaps[varnix::Wind]->LoadFromFile("dice_windglow64.bmp");
    DiceGlowBitmaps[varnix::SunAndRain]->LoadFromFile("dice_sunrainglow64.bmp");

    for (auto& bitmap : PartBitmaps) bitmap = std::make_unique<TBitmap>();
    for (auto& bitmap : PartGlowBitmaps) bitmap = std::make_unique<TBitmap>();
    for (auto& bitmap : PartGreenBitmaps) bitmap = std::make_unique<TBitmap>();
    PartBitmaps[varnix::LEAF - 1]->LoadFromFile("leaf49.bmp");
    PartBitmaps[varnix::STEM - 1]->LoadFromFile("stem49.bmp");
    PartBitmaps[varnix::ROOT - 1]->LoadFromFile("root49.bmp");
    PartBitmaps[varnix::TRUNK - 1]->LoadFromFile("trunk49.bmp");
    PartBitmaps[varnix::FRUIT - 1]->LoadFromFile("fruit49.bmp");
    PartGlowBitmaps[varnix::LEAF - 1]->LoadFromFile("leafglow49.bmp");
    PartGlowBitmaps[varnix::STEM - 1]->LoadFromFile("stemglow49.bmp");
    PartGlowBitmaps[varnix::ROOT - 1]->LoadFromFile("rootglow49.bmp");
    PartGlowBitmaps[varnix::TRUNK - 1]->LoadFromFile("trunkglow49.bmp");
    PartGlowBitmaps[varnix::FRUIT - 1]->LoadFromFile("fruitglow49.bmp");
    PartGreenBitmaps[varnix::LEAF - 1]->LoadFromFile("leafgreen49.bmp");
    PartGreenBitmaps[varnix::STEM - 1]->LoadFromFile("stemgreen49.bmp");
    PartGreenBitmaps[varnix::ROOT - 1]->LoadFromFile("rootgreen49.bmp");
    PartGreenBitmaps[varnix::TRUNK - 1]->LoadFromFile("trunkgreen49.bmp");
    PartGreenBitmaps[varnix::FRUIT - 1]->LoadFromFile("fruitgreen49.bmp");

    // From now on the die animation runs only while a roll is animated.
    DiceAnimTimer->Enabled = false;

    FlashDelay = 0;
    AddDelay = 50000000;
    RemoveDelay = 50000000;
    MessageTicksLimit = 20;
    SoundOn = true;
    WeatherSoundOn = true;

    RollPrompt = "Click ROLL to roll die.";
    BuyPrompt =
        "EITHER choose a YELLOW ITEM to buy (on the left-hand side) OR click END TURN to finish.";
    CannotBuyPrompt = "CANNOT buy anything.  Click END TURN to finish.";
    FirstClickPrompts[varnix::LEAF - 1] =
        "Lay the LEAF by clicking first on a STEM END or TRUNK END on the HEX GRID.  "
        "Or click LEAF again to DESELECT.";
    SecondClickPrompts[varnix::LEAF - 1] =
        "Finish laying the LEAF by clicking on an ADJACENT HEXAGON.";
    FirstClickPrompts[varnix::STEM - 1] =
        "Join the STEM to part of your tree on the HEX GRID.  Or click STEM again to DESELECT.";
    SecondClickPrompts[varnix::STEM - 1] =
        "Finish laying the STEM by clicking on an ADJACENT HEXAGON which is ABOVE THE GROUND.";
    FirstClickPrompts[varnix::ROOT - 1] =
        "Join the ROOT to your underground root network on the HEX GRID.  "
        "Or click ROOT again to DESELECT.";
    SecondClickPrompts[varnix::ROOT - 1] =
        "Finish laying the ROOT by clicking on an ADJACENT HEXAGON.";
    FirstClickPrompts[varnix::TRUNK - 1] =
        "Lay the TRUNK by clicking first on a STEM START then a STEM END on the HEX GRID.  "
        "Or click TRUNK again to DESELECT.";
    SecondClickPrompts[varnix::TRUNK - 1] =
        "Finish laying the TRUNK by clicking on an ADJACENT HEXAGON.  "
        "The TRUNK must OVERLAY an existing STEM.";
    FirstClickPrompts[varnix::FRUIT - 1] =
        "Lay the FRUIT by clicking on a STEM END or TRUNK END on the HEX GRID.  "
        "Or click FRUIT again to DESELECT.";
    // A FRUIT is laid with one click: its second-click prompt is never shown.
    SecondClickPrompts[varnix::FRUIT - 1] = "";

    // The first game: the options dialog opens, and when it closes player 1
    // is at the roll prompt.
    NewGame();

    AreaGrowth = 50;
    FirstClickX = -1;
    FirstClickY = -1;
    ComputerPaused = false;
}
