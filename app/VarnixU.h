// The main window of Varnix: its components, the game state it owns and
// every game operation and event handler, written against the toolkit.
//
// The members are defined across the subsystem folders:
//   app/VarnixU.cpp        construction of the window, FormResize
//   app/Startup.cpp        FormActivate (the one-time set-up), destructor
//   engine/Tokens.cpp      Delay, AddResource, RemoveResource, part counters
//   engine/Dice.cpp        RollButtonClick, DiceAnimTimerTimer
//   engine/Turns.cpp       NextTimerTimer, StartBuyPhase, EndButtonClick
//   engine/Buying.cpp      the five part-image handlers, CancelPurchase,
//                          EmptyHand
//   engine/Laying.cpp      FormMouseDown
//   engine/NewGame.cpp     NewGame, StopPlay
//   display/Panels.cpp     prompts, big messages, die faces, side panels
//   display/Board.cpp      DimColour, DrawHexagon, DrawBoard, FormPaint
//   display/WinFade.cpp    WinFadeTimerTimer, NewButtonClick
//   display/WebLinks.cpp   the link panels, OpenWebPage
//   computer/Computer.cpp  the computer player's timers, FruitWorthBuying
//   files/FileMenu.cpp     New, Open, Save, Save As
//   dialogs/Options.cpp    Preferences1Click (with dialogs/OptionsU.*)
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/rules/GameState.h"
#include "engine/rules/Grid.h"
#include "toolkit/Vcl.h"

class TForm1 : public TForm {
public:
    explicit TForm1(TComponent* Owner);
    ~TForm1() override;

    // ---- Components: directly on the window
    TImage* TrunkImage = nullptr;
    TLabel* Info1Label = nullptr;
    TLabel* Info2Label = nullptr;
    TPanel* InfoPanel = nullptr;
    TPanel* PlayerPanel = nullptr;
    TPanel* InstructionPanel = nullptr;
    TPanel* BigPanel2 = nullptr;
    TPanel* BigPanel1 = nullptr;
    TPanel* AdvertPanel = nullptr;
    TButton* NewButton = nullptr;
    // The hidden TRUNK price icons, on the window itself.
    TImage* Image19 = nullptr;
    TImage* Image20 = nullptr;
    TImage* Image21 = nullptr;
    TImage* Image22 = nullptr;
    TImage* Image23 = nullptr;
    TImage* Image24 = nullptr;
    TImage* Image25 = nullptr;
    TImage* Image26 = nullptr;
    TImage* Image27 = nullptr;

    // ---- Children of InfoPanel
    TPanel* PricePanel = nullptr;
    TPanel* DicePanel = nullptr;
    TPanel* Player1Panel = nullptr;
    TPanel* Player2Panel = nullptr;
    TPanel* RollPanel = nullptr;

    // Part images and price icons (PricePanel)
    TImage* LeafImage = nullptr;
    TImage* StemImage = nullptr;
    TImage* RootImage = nullptr;
    TImage* FruitImage = nullptr;
    TImage* Image9 = nullptr;
    TImage* Image10 = nullptr;
    TImage* Image6 = nullptr;
    TImage* Image15 = nullptr;
    TImage* Image16 = nullptr;
    TImage* Image17 = nullptr;
    TImage* Image18 = nullptr;
    TImage* Image31 = nullptr;
    TImage* Image29 = nullptr;
    TImage* Image30 = nullptr;
    TImage* Image33 = nullptr;
    TImage* Image34 = nullptr;
    TImage* Image35 = nullptr;
    TImage* Image36 = nullptr;
    TImage* Image38 = nullptr;
    TImage* Image37 = nullptr;

    // Die images and face numbers (DicePanel)
    TImage* Dice1Image = nullptr;
    TImage* Dice2Image = nullptr;
    TImage* Dice3Image = nullptr;
    TImage* Dice4Image = nullptr;
    TImage* Dice5Image = nullptr;
    TImage* Dice6Image = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label5 = nullptr;
    TLabel* Label6 = nullptr;

    // Player panels
    TLabel* Label7 = nullptr;
    TImage* Image2 = nullptr;
    TImage* Image3 = nullptr;
    TImage* Image4 = nullptr;
    TImage* Image5 = nullptr;
    TLabel* Sun1Label = nullptr;
    TLabel* Rain1Label = nullptr;
    TLabel* CO21Label = nullptr;
    TLabel* Mineral1Label = nullptr;
    TLabel* Label8 = nullptr;
    TImage* Image32 = nullptr;
    TImage* Image39 = nullptr;
    TImage* Image40 = nullptr;
    TImage* Image41 = nullptr;
    TLabel* Sun2Label = nullptr;
    TLabel* Rain2Label = nullptr;
    TLabel* CO22Label = nullptr;
    TLabel* Mineral2Label = nullptr;

    // Roll controls (RollPanel)
    TLabel* DiceLabel = nullptr;
    TButton* RollButton = nullptr;
    TButton* EndButton = nullptr;

    // Link panels (AdvertPanel)
    TPanel* AdvertPanel1 = nullptr;
    TPanel* AdvertPanel3 = nullptr;
    TPanel* AdvertPanel4 = nullptr;

    // Menu
    TMainMenu* MainMenu1 = nullptr;
    TMenuItem* File1 = nullptr;
    TMenuItem* New1 = nullptr;
    TMenuItem* N1 = nullptr;
    TMenuItem* Open1 = nullptr;
    TMenuItem* Save1 = nullptr;
    TMenuItem* SaveAs1 = nullptr;
    TMenuItem* N2 = nullptr;
    TMenuItem* Exit1 = nullptr;
    TMenuItem* Options1 = nullptr;
    TMenuItem* Preferences1 = nullptr;

    // File dialogs
    TSaveDialog* SaveDlg = nullptr;
    TOpenDialog* OpenDlg = nullptr;

    // Timers
    TTimer* NextTimer = nullptr;
    TTimer* DiceAnimTimer = nullptr;
    TTimer* ComputerRollTimer = nullptr;
    TTimer* ComputerBuyTimer = nullptr;
    TTimer* ComputerLayTimer = nullptr;
    TTimer* ComputerEndTurnTimer = nullptr;
    TTimer* ComputerUnbuyTimer = nullptr;
    TTimer* ComputerUnbuy2Timer = nullptr;
    TTimer* WinFadeTimer = nullptr;
    TTimer* DisappearTimer = nullptr;

    // Sounds
    TabfWav* BloopWav = nullptr;
    TabfWav* BuyWav = nullptr;
    TabfWav* BuyFruitWav = nullptr;
    TabfWav* UnBuyWav = nullptr;
    TabfWav* CantBuyWav = nullptr;
    TabfWav* Lay1Wav = nullptr;
    TabfWav* Lay2Wav = nullptr;
    TabfWav* FruitLayWav = nullptr;
    TabfWav* SunWav = nullptr;
    TabfWav* RainWav = nullptr;
    TabfWav* WindWav = nullptr;
    TabfWav* SunRainWav = nullptr;
    TabfWav* ClickWav = nullptr;

    // ---- Pictures, created and loaded at the first activation, owned by
    // the window for the run. Weather arrays by Weather, part arrays by
    // PartKind - 1.
    std::unique_ptr<TBitmap> BoardBitmap;
    std::unique_ptr<TBitmap> TokenBitmaps[4];
    std::unique_ptr<TBitmap> MineralBitmap;
    std::unique_ptr<TBitmap> DiceBitmaps[4];
    std::unique_ptr<TBitmap> DiceGlowBitmaps[4];
    std::unique_ptr<TBitmap> PartBitmaps[5];
    std::unique_ptr<TBitmap> PartGlowBitmaps[5];
    std::unique_ptr<TBitmap> PartGreenBitmaps[5];

    // ---- The saved game (held on the heap: it is 139 KB)
    std::unique_ptr<varnix::GameState> GameStatePtr;
    varnix::GameState& GameState;

    // ---- Play state, not saved
    std::int32_t PartInHand = 0;
    // The tokens that the purchase of the part in hand took, in the order
    // taken (a token the player did not hold was not taken): what its
    // give-back returns. Emptied with the hand.
    std::vector<std::int32_t> PaidForPartInHand;
    bool FirstCellSelected = false;
    std::int32_t FirstCol = 0;
    std::int32_t FirstRow = 0;
    bool BuyingAllowed = false;
    bool FruitLaid = false;
    std::int32_t FlashCol = -1;  // no cell flashes, even before the first game
    std::int32_t FlashRow = -1;
    std::int32_t FirstClickX = 0;
    std::int32_t FirstClickY = 0;
    bool Rolling = false;
    std::int32_t DiceFace = 0;
    std::int32_t DiceFrame = 0;
    bool ComputerPaused = false;
    bool SoundOn = false;
    bool WeatherSoundOn = false;
    String FileName;
    std::int32_t DimLevel = 0;

    // The grid constants (CellWidth, CellHeight, ColCount, RowCount,
    // GroundRow), set once at the first activation.
    varnix::GridConstants Grid;

    // Pacing
    std::int32_t FlashDelay = 0;
    std::int32_t AddDelay = 0;
    std::int32_t RemoveDelay = 0;
    // Iterations made by Delay since the window was created.
    std::uint64_t DelayIterations = 0;

    // Prompts and big messages
    String RollPrompt;
    String BuyPrompt;
    String CannotBuyPrompt;
    String FirstClickPrompts[5];
    String SecondClickPrompts[5];
    std::int32_t MessageTicks = 0;
    std::int32_t MessageTicksLimit = 0;

    bool Activated = false;
    std::int32_t AreaGrowth = 0;

    // ---- Window
    void FormResize(TObject* Sender);

    // ---- Start-up
    void FormActivate(TObject* Sender);

    // ---- Token lists, part counters and pacing
    void Delay(std::int32_t n);
    void AddResource(int p, std::int32_t kind);
    // Whether a token of the kind was there to be removed.
    bool RemoveResource(int p, std::int32_t kind);
    std::int32_t CountLeaves(int p, bool flash);
    std::int32_t CountStems(int p, bool flash);
    std::int32_t CountOpenStems(int p, bool flash);
    std::int32_t CountFreeOpenStems(int p, bool flash);
    std::int32_t CountStems2(int p, bool flash);
    std::int32_t CountOpenRoots(int p, bool flash);
    std::int32_t CountOpenShoots(int p, bool flash);
    std::int32_t CountMineralRoots(int p, bool flash);
    std::int32_t CountFruit(int p, bool flash);

    // ---- Die
    void RollButtonClick(TObject* Sender);
    void DiceAnimTimerTimer(TObject* Sender);

    // ---- Turn machine
    void NextTimerTimer(TObject* Sender);
    void StartBuyPhase();
    void EndButtonClick(TObject* Sender);

    // ---- Buying
    void LeafImageClick(TObject* Sender);
    void StemImageClick(TObject* Sender);
    void RootImageClick(TObject* Sender);
    void TrunkImageClick(TObject* Sender);
    void FruitImageClick(TObject* Sender);
    void CancelPurchase(int p);
    // Nothing in hand: no part, no first cell selected, nothing paid.
    void EmptyHand();

    // ---- Laying
    void FormMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    // ---- New game
    void NewGame();
    // The game in play stops where it stands: a roll in progress, the
    // computer, the turn machine's pending step, buying and the part in
    // hand; "Roll!" disabled, "End Turn" and "New Game!" hidden.
    void StopPlay();

    // ---- Display
    void SetInstruction(const String& text);
    void SetPlayerInstruction(int player, const String& text);
    void ShowBigMessage(const String& text);
    void DisappearTimerTimer(TObject* Sender);
    void ShowDiceFace(std::int32_t face);
    void ShowRollControls();
    void ShowPlayerTurn(int player);
    void RefreshPartImages(int player);
    void UpdateResourceLabels();

    // ---- Board
    static TColor DimColour(std::int32_t red, std::int32_t green, std::int32_t blue,
                            std::int32_t d);
    void DrawHexagon(std::int32_t x, std::int32_t y, TColor pen, TColor brush);
    void DrawBoard();
    void FormPaint(TObject* Sender);

    // ---- Win announcement
    void WinFadeTimerTimer(TObject* Sender);
    void NewButtonClick(TObject* Sender);

    // ---- Web links
    void AdvertPanel1Click(TObject* Sender);
    void AdvertPanel3Click(TObject* Sender);
    void AdvertPanel4Click(TObject* Sender);
    void OpenWebPage(const String& address);

    // ---- Computer player
    void ComputerRollTimerTimer(TObject* Sender);
    void ComputerBuyTimerTimer(TObject* Sender);
    void ComputerLayTimerTimer(TObject* Sender);
    void ComputerEndTurnTimerTimer(TObject* Sender);
    void ComputerUnbuyTimerTimer(TObject* Sender);
    bool FruitWorthBuying(int p);
    // The six computer timers off, from the roll timer to the second
    // give-back timer.
    void SwitchOffComputerTimers();

    // ---- File menu
    void New1Click(TObject* Sender);
    void Open1Click(TObject* Sender);
    void Save1Click(TObject* Sender);
    void SaveAs1Click(TObject* Sender);

    // ---- Options
    void Preferences1Click(TObject* Sender);

private:
    // The window's components, made by the constructor.
    void CreateComponents();
    void BindEvents();
    // The common routine of the nine part counters.
    template <class Condition>
    std::int32_t CountParts(int p, bool flash, bool flashes, Condition condition);
    // One member of the part-image family, by kind.
    void PartImageClick(std::int32_t kind);
    // The computer buys nothing more this turn: its purchase timer off,
    // its end-turn timer on.
    void StopBuying();
    // The steps of the turn machine.
    void RollStep(int p);
    void WeatherStep(int p);
    void BuyStep(int p);
};

extern TForm1* Form1;

// The address of the maker's web site: the window's caption ends with it
// and the link pages lie under it.
extern const char* const SiteAddress;
